// The session's receive pipeline with a transfer's consumer, on loopback hosts that are a few
// lines here: Telnet commands during a transfer are answered and never delivered, IAC IAC arrives
// as one 255, CR NUL as CR; under a flood with the send queue backlogged the consumer gets every
// byte in order; ZMODEM auto-start is announced once, in any split of the host's stream.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "QtWait.h"
#include "ScriptedHost.h"
#include "net/TelnetDataOutput.h"
#include "session/Session.h"
#include "session/TransferLink.h"
#include "term/ScreenDump.h"
#include "xfer/ZmodemFrame.h"

using orv::book::SessionEntry;
using orv::session::Session;
using orv::test::spinUntil;
using Bytes = std::vector<uint8_t>;
using namespace std::string_literals;

namespace {

struct Folder {
    std::filesystem::path path;
    Folder() {
        char tmpl[] = "/tmp/orvanta-test-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

using orv::test::HostSide;
using orv::test::ScriptedHost;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

SessionEntry entryFor(int port) {
    SessionEntry e;
    orv::book::setText(e.entry_name, "pipe");
    orv::book::setText(e.host_address, "127.0.0.1");
    orv::book::setText(e.terminal_id, "vt100");
    e.port = port;
    e.terminal_type = 4;
    e.local_echo = 1;
    e.telnet_binary = 0;
    e.transfer_protocol = 2;
    return e;
}

// A transfer's consumer that answers every byte with four copies of it, holding them back while
// the link is backlogged, as a real transfer does.
struct EchoingConsumer : orv::session::HostDataConsumer {
    orv::session::TransferLink& link;
    Bytes got, pending;
    bool sawBacklog = false;
    int drained = 0;
    bool lost = false;
    explicit EchoingConsumer(orv::session::TransferLink& l) : link(l) {}
    void hostData(std::span<const uint8_t> d) override {
        got.insert(got.end(), d.begin(), d.end());
        for (uint8_t b : d) pending.insert(pending.end(), 4, b);
        flush();
    }
    void flush() {
        if (link.sendBacklogged()) {
            sawBacklog = true;
            return;
        }
        if (pending.empty()) return;
        link.sendData(pending);
        pending.clear();
        sawBacklog = sawBacklog || link.sendBacklogged();
    }
    void sendDrained() override {
        ++drained;
        flush();
    }
    void connectionLost() override { lost = true; }
};

TEST(SessionPipeline, TransferGetsDecodedDataInOrderUnderAFloodWithTheQueueBacklogged) {
    // Commands, IAC IAC and CR NUL first, then a flood of every byte value (encoded as a host
    // does: 255 doubled, bare CR as CR NUL).
    const Bytes opening = bytes(
        "A\xff\xfd\x18"
        "B\xff\xff"
        "C\r\0D\xff\xfb\x03"
        "E\xff\xf6"s);
    Bytes flood;
    for (std::size_t i = 0; i < 3'000'000; ++i)
        flood.push_back(static_cast<uint8_t>((i * 7 + i / 256) % 256));
    Bytes floodOnWire;
    orv::net::appendTelnetData(flood, true, floodOnWire);
    Bytes wanted = bytes(
        "A"
        "B\xff"
        "C\rDE"s);
    wanted.insert(wanted.end(), flood.begin(), flood.end());

    std::mutex m;
    HostSide host;
    std::atomic<std::size_t> hostData{0};
    const std::size_t echoTotal = wanted.size() * 4;
    ScriptedHost peer([&](int fd) {
        std::thread reader([&] {
            // A host that reads late: the client's answers pile up in its send queue first.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::vector<uint8_t> buf(1 << 16);
            while (hostData < echoTotal) {
                const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
                if (n <= 0) break;
                std::lock_guard lock(m);
                host.feed(buf.data(), static_cast<std::size_t>(n));
                hostData = host.data.size();
            }
        });
        ScriptedHost::sendAll(fd, opening);
        ScriptedHost::sendAll(fd, floodOnWire);
        reader.join();
    });

    Folder home;
    SessionEntry entry = entryFor(peer.port());
    orv::session::SessionConfig config;
    config.dataFolder = home.path;
    Session session(entry, config);
    EchoingConsumer consumer(session);
    session.setDataConsumer(&consumer);
    session.start();
    ASSERT_TRUE(spinUntil([&] { return consumer.got.size() >= wanted.size(); }, 60000))
        << consumer.got.size();
    EXPECT_TRUE(consumer.got == wanted);
    EXPECT_TRUE(consumer.sawBacklog);
    EXPECT_GT(consumer.drained, 0);
    ASSERT_TRUE(spinUntil([&] { return hostData >= echoTotal; }, 60000)) << hostData;
    std::lock_guard lock(m);
    Bytes echo;
    for (uint8_t b : wanted) echo.insert(echo.end(), 4, b);
    EXPECT_TRUE(host.data == echo);
    // Answered while the transfer ran: WILL TERMINAL-TYPE, DO SGA, and NOP for AYT.
    const auto has = [&](Bytes c) {
        return std::find(host.commands.begin(), host.commands.end(), c) != host.commands.end();
    };
    EXPECT_TRUE(has({255, 251, 24}));
    EXPECT_TRUE(has({255, 253, 3}));
    EXPECT_TRUE(has({255, 241}));
    const auto& screen = session.terminal().screen();
    EXPECT_EQ(screen.line(screen.slotOfRow(0)).length, 0) << "nothing reached the terminal";
    EXPECT_EQ(screen.cursorRow + screen.cursorCol, 0);
    session.disconnect();
}

Bytes zrqinitOnWire(Bytes& wanted) {
    Bytes header;
    orv::xfer::zm::Writer().hexHeader(header, orv::xfer::zm::ZRQINIT, orv::xfer::zm::Header{});
    Bytes onWire = bytes("rz\r\0"s);
    for (uint8_t b : header) {
        onWire.push_back(b);
        wanted.push_back(b);
        if (b == '\r') onWire.push_back(0);  // telnetd's NVT: a bare CR
    }
    const Bytes tail = bytes(
        "\x01\xff\xff"
        "after"s);
    onWire.insert(onWire.end(), tail.begin(), tail.end());
    const Bytes tailData = bytes(
        "\x01\xff"
        "after"s);
    wanted.insert(wanted.end(), tailData.begin(), tailData.end());
    return onWire;
}

struct Collector : orv::session::HostDataConsumer {
    Bytes got;
    void hostData(std::span<const uint8_t> d) override {
        got.insert(got.end(), d.begin(), d.end());
    }
};

TEST(SessionPipeline, ZmodemAutoStartIsAnnouncedOnceInEverySplit) {
    Bytes wanted;
    const Bytes onWire = zrqinitOnWire(wanted);
    for (std::size_t cut = 1; cut < onWire.size(); ++cut) {
        ScriptedHost peer([&](int fd) {
            ScriptedHost::sendAll(fd, Bytes(onWire.begin(), onWire.begin() + long(cut)));
            // Two segments: the client reads the first before the second comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            ScriptedHost::sendAll(fd, Bytes(onWire.begin() + long(cut), onWire.end()));
            char c;
            ::recv(fd, &c, 1, 0);  // until the client closes
        });
        Folder home;
        SessionEntry entry = entryFor(peer.port());
        orv::session::SessionConfig config;
        config.dataFolder = home.path;
        Session session(entry, config);
        Collector consumer;
        int starts = 0;
        Bytes first;
        QObject::connect(&session, &Session::zmodemAutoStart, [&](const QByteArray& f) {
            ++starts;
            first.assign(f.begin(), f.end());
            session.setDataConsumer(&consumer);
        });
        session.start();
        ASSERT_TRUE(spinUntil([&] { return first.size() + consumer.got.size() >= wanted.size(); }))
            << cut;
        Bytes all = first;
        all.insert(all.end(), consumer.got.begin(), consumer.got.end());
        EXPECT_EQ(starts, 1) << cut;
        EXPECT_TRUE(all == wanted) << cut;
        session.disconnect();
    }
}

// A lone asterisk before CAN starts nothing; a start nobody takes goes back to the terminal.
TEST(SessionPipeline, ZmodemAutoStartNotTriggeredOrNotTaken) {
    {
        ScriptedHost peer([&](int fd) {
            ScriptedHost::sendAll(fd, bytes("x*\x18"
                                            "B00000000000000\r\0\x8a\x11"
                                            "done"s));
            char c;
            ::recv(fd, &c, 1, 0);
        });
        Folder home;
        SessionEntry entry = entryFor(peer.port());
        orv::session::SessionConfig config;
        config.dataFolder = home.path;
        Session session(entry, config);
        int starts = 0;
        QObject::connect(&session, &Session::zmodemAutoStart, [&](const QByteArray&) { ++starts; });
        session.start();
        ASSERT_TRUE(spinUntil([&] {
            return orv::term::dumpScreen(session.terminal().screen()).find("done") !=
                   std::string::npos;
        }));
        EXPECT_EQ(starts, 0);
        session.disconnect();
    }
    {
        Bytes wanted;
        const Bytes onWire = zrqinitOnWire(wanted);
        ScriptedHost peer([&](int fd) {
            ScriptedHost::sendAll(fd, onWire);
            char c;
            ::recv(fd, &c, 1, 0);
        });
        Folder home;
        SessionEntry entry = entryFor(peer.port());
        orv::session::SessionConfig config;
        config.dataFolder = home.path;
        Session session(entry, config);
        int starts = 0;
        QObject::connect(&session, &Session::zmodemAutoStart, [&](const QByteArray&) { ++starts; });
        session.start();
        ASSERT_TRUE(spinUntil([&] {
            return orv::term::dumpScreen(session.terminal().screen()).find("after") !=
                   std::string::npos;
        }));
        EXPECT_EQ(starts, 1);
        session.disconnect();
    }
}

}  // namespace

namespace {

// Once the host has asked us to send binary, CR goes out bare (255 still doubled); when the host
// closes, the consumer hears of it and the stream is the terminal's again.
TEST(SessionPipeline, BinarySendKeepsCrAndTheConsumerHearsOfTheClose) {
    std::mutex m;
    Bytes fromClient;
    std::atomic<bool> gotAll{false};
    ScriptedHost peer([&](int fd) {
        ScriptedHost::sendAll(fd, bytes("\xff\xfd\x00"
                                        "go"s));  // DO BINARY
        uint8_t buf[256];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            std::lock_guard lock(m);
            fromClient.insert(fromClient.end(), buf, buf + n);
            const Bytes end = bytes(
                "a\rb\xff\xff"
                "c"s);
            if (std::search(fromClient.begin(), fromClient.end(), end.begin(), end.end()) !=
                fromClient.end())
                break;
        }
        gotAll = true;
        ::shutdown(fd, SHUT_RDWR);
    });
    Folder home;
    SessionEntry entry = entryFor(peer.port());
    orv::session::SessionConfig config;
    config.dataFolder = home.path;
    Session session(entry, config);
    EchoingConsumer consumer(session);
    session.setDataConsumer(&consumer);
    session.start();
    ASSERT_TRUE(spinUntil([&] { return consumer.got.size() >= 2; })) << consumer.got.size();
    // "go" and the echo of it went first; then the test's own data.
    EXPECT_TRUE(session.terminal().telnet().weSendBinary());
    session.sendData(
        bytes("a\rb\xff"
              "c"s));
    ASSERT_TRUE(spinUntil([&] { return consumer.lost; }));
    EXPECT_TRUE(gotAll);
    EXPECT_EQ(session.dataConsumer(), nullptr);
    std::lock_guard lock(m);
    HostSide host;
    host.feed(fromClient.data(), fromClient.size());
    const Bytes wanted = bytes(
        "ggggoooo"
        "a\rb\xff"
        "c"s);
    EXPECT_TRUE(std::equal(wanted.rbegin(), wanted.rend(), host.data.rbegin()));
}

}  // namespace
