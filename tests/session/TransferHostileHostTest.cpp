// Hostile hosts behind a live session during X/YMODEM and Kermit transfers: names that climb out
// of the download folder, a length of 2^40, a block repeated for ever, Kermit packets longer than
// agreed, endless NAKs, and the user's cancel in the middle. Each host is a few lines here on
// loopback; nothing lands outside the download folder, nothing hangs, and each transfer ends with
// its error's text.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "QtWait.h"
#include "ScriptedHost.h"
#include "net/TelnetDataOutput.h"
#include "session/Session.h"
#include "session/TransferEngines.h"
#include "session/TransferRunner.h"
#include "xfer/KermitPacket.h"
#include "xfer/XmodemBlock.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using orv::session::Session;
using orv::session::TransferRunner;
using orv::test::HostSide;
using orv::test::ScriptedHost;
using orv::xfer::TransferProtocol;
using namespace orv::xfer::xm;

struct Folder {
    fs::path path;
    Folder() {
        char tmpl[] = "/tmp/orvanta-test-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Folder() { fs::remove_all(path); }
};

// The host's end of the connection: the client's data bytes, read as a Telnet host does, and the
// host's own data, sent as a host that does not send binary does.
class HostEnd {
  public:
    explicit HostEnd(int fd) : fd_(fd) {}
    // Waits for one of `wanted` among the client's bytes not looked at yet; 0 when the client
    // has closed or said nothing for 20 s.
    uint8_t next(std::initializer_list<uint8_t> wanted) {
        for (;;) {
            while (at_ < side_.data.size()) {
                const uint8_t b = side_.data[at_++];
                for (uint8_t w : wanted)
                    if (b == w) return b;
            }
            if (!read()) return 0;
        }
    }
    // Waits for the client's next Kermit packet (MARK to the end-of-line CR): its type, or 0.
    uint8_t packet() {
        if (next({0x01}) == 0) return 0;
        const std::size_t start = at_;  // LEN, SEQ, TYPE follow
        for (;;) {
            for (; at_ < side_.data.size(); ++at_)
                if (side_.data[at_] == '\r' && at_ > start + 2) {
                    last.assign(side_.data.begin() + long(start), side_.data.begin() + long(at_));
                    ++at_;
                    return side_.data[start + 2];
                }
            if (!read()) return 0;
        }
    }
    // Sends data every half second, as a receiver asks to start, until the client sends data.
    bool askUntilAnswered(const Bytes& data) {
        for (int i = 0; i < 40 && at_ == side_.data.size(); ++i) {
            if (!put(data)) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 500) == 1 && !read()) return false;
        }
        return at_ < side_.data.size();
    }
    // Waits until n more data bytes have come.
    bool skip(std::size_t n) {
        while (side_.data.size() - at_ < n)
            if (!read()) return false;
        at_ += n;
        return true;
    }
    Bytes last;  // the last Kermit packet from LEN on, without its CR

    // Telnet's Synch (IAC DM, the host discarded output), then the shell's prompt.
    bool discardAndPrompt() { return ScriptedHost::sendAll(fd_, {0xFF, 0xF2, '$', ' '}); }
    bool put(const Bytes& data) {
        Bytes out;
        orv::net::appendTelnetData(data, true, out);
        return ScriptedHost::sendAll(fd_, out);
    }

  private:
    bool read() {
        uint8_t buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        side_.feed(buf, static_cast<std::size_t>(n));
        return true;
    }
    int fd_;
    HostSide side_;
    std::size_t at_ = 0;
};

Bytes block(uint8_t start, uint8_t number, const Bytes& data) {
    Bytes out;
    orv::xfer::appendXmodemBlock(out, start, number, data, start == STX ? 1024 : 128,
                                 orv::xfer::XmodemCheck::Crc);
    return out;
}

// YMODEM's block 0: the name, a zero byte, the length as given.
Bytes header(const std::string& name, const std::string& length) {
    Bytes d(name.begin(), name.end());
    d.push_back(0);
    d.insert(d.end(), length.begin(), length.end());
    d.resize(128, 0);
    return block(SOH, 0, d);
}

Bytes kermitPacket(uint8_t seq, char type, const std::string& data, bool long_packet = false) {
    Bytes out;
    orv::xfer::kermit::appendPacket(out, seq, uint8_t(type), Bytes(data.begin(), data.end()), 1,
                                    long_packet);
    out.push_back('\r');
    return out;
}

const Bytes kData(1024, 'd');

// A YMODEM sender that names its one file `name` with `length`, sends one block, and ends the
// batch.
std::function<void(HostEnd&, const fs::path&)> ymodemFile(std::string name, std::string length) {
    return [name, length](HostEnd& h, const fs::path& outside) {
        const std::string n = name.empty() ? (outside / "abs.bin").string() : name;
        if (!h.next({'C'}) || !h.put(header(n, length)) || !h.next({ACK}) || !h.next({'C'})) return;
        if (!h.put(block(STX, 1, kData)) || !h.next({ACK}) || !h.put({EOT}) || !h.next({ACK}))
            return;
        if (h.next({'C'})) h.put(header("", ""));
    };
}

struct Case {
    const char* name;
    TransferProtocol protocol;
    bool send;
    std::function<void(HostEnd&, const fs::path& outside)> host;
    int result;
    const char* status;
    const char* error;                          // nullptr: not looked at
    std::map<std::string, std::size_t> stored;  // the download folder afterwards: name, size
    long long cancelAt = -1;                    // the user cancels once this many bytes went
};

const Case kCases[] = {
    {"YMODEM name ../x with a length of 2^40",
     TransferProtocol::Ymodem,
     false,
     ymodemFile("../x", "1099511627776"),
     0,
     "Done",
     nullptr,
     {{"x", 1024}}},
    {"YMODEM absolute name",
     TransferProtocol::Ymodem,
     false,
     ymodemFile("", "5"),
     0,
     "Done",
     nullptr,
     {{"abs.bin", 5}}},
    {"YMODEM block 1 repeated for ever",
     TransferProtocol::Ymodem,
     false,
     [](HostEnd& h, const fs::path&) {
         if (!h.next({'C'}) || !h.put(header("r.bin", "")) || !h.next({ACK}) || !h.next({'C'}))
             return;
         for (int i = 0; i < 50; ++i)
             if (!h.put(block(STX, 1, kData)) || h.next({ACK, CAN}) != ACK) return;
     },
     -13,
     "Transfer terminated",
     "Bad sequence error",
     {{"r.bin", 1024}}},
    {"YMODEM cancelled by the user mid-file",
     TransferProtocol::Ymodem,
     false,
     [](HostEnd& h, const fs::path&) {
         if (!h.next({'C'}) || !h.put(header("c.bin", "300000")) || !h.next({ACK}) ||
             !h.next({'C'}))
             return;
         for (int n = 1; n < 250; ++n)
             if (!h.put(block(STX, uint8_t(n), kData)) || h.next({ACK, CAN}) != ACK) return;
     },
     -11,
     "Transfer terminated",
     "user cancelled",
     {},
     20 * 1024},
    {"Kermit name ../f.bin, then data packets longer than agreed",
     TransferProtocol::Kermit,
     false,
     [](HostEnd& h, const fs::path&) {
         if (h.packet() != 'N' || !h.put(kermitPacket(0, 'S', "~* @-#N1 ")) || h.packet() != 'Y')
             return;
         if (!h.put(kermitPacket(1, 'F', "../f.bin")) || h.packet() != 'Y') return;
         for (int i = 0; i < 20; ++i)
             if (!h.put(kermitPacket(2, 'D', std::string(2000, 'x'), true)) || h.packet() != 'N')
                 return;
     },
     -8,
     "Transfer terminated",
     "bad packet",
     {{"f.bin", 0}}},
    {"Kermit send answered by NAKs only",
     TransferProtocol::Kermit,
     true,
     [](HostEnd& h, const fs::path&) {
         for (int i = 0; i < 20; ++i) {
             const uint8_t t = h.packet();
             if (t == 0 || t == 'E' || !h.put(kermitPacket(0, 'N', ""))) return;
         }
     },
     -8,
     "Error",
     "max error exceeded",
     {}},
    // A peer whose terminal is flushed as it exits loses what it wrote last: only the end.
    {"XMODEM-1K send whose EOT's ACK the host discards",
     TransferProtocol::Xmodem1k,
     true,
     [](HostEnd& h, const fs::path&) {
         if (!h.askUntilAnswered({'C'})) return;
         for (int i = 0; i < 5; ++i)
             if (!h.skip(1029) || !h.put({ACK})) return;
         if (h.next({EOT})) h.discardAndPrompt();
     },
     0,
     "Done",
     "Successful",
     {}},
    {"YMODEM-G receive whose end block the host discards",
     TransferProtocol::YmodemG,
     false,
     [](HostEnd& h, const fs::path&) {
         if (!h.next({'G'}) || !h.put(header("g.bin", "3")) || !h.next({'G'})) return;
         if (!h.put(block(STX, 1, kData)) || !h.put({EOT}) || !h.next({'G'})) return;
         h.discardAndPrompt();
     },
     0,
     "Done",
     nullptr,
     {{"g.bin", 3}}},
    // Answers where a receiver's start byte belongs.
    {"XMODEM-1K send answered by ACK before any start",
     TransferProtocol::Xmodem1k,
     true,
     [](HostEnd& h, const fs::path&) { h.askUntilAnswered({ACK}); },
     1,
     "Error",
     "Protocol Error",
     {}},
    {"YMODEM send answered by NAK where \"C\" belongs",
     TransferProtocol::Ymodem,
     true,
     [](HostEnd& h, const fs::path&) { h.askUntilAnswered({NAK}); },
     2,
     "Error",
     "NAK Received",
     {}},
    {"XMODEM-1K send answered by NAKs only",
     TransferProtocol::Xmodem1k,
     true,
     [](HostEnd& h, const fs::path&) {
         if (!h.askUntilAnswered({'C'})) return;
         for (int i = 0; i < 20; ++i)
             if (!h.skip(1029) || !h.put({NAK})) return;
     },
     -8,
     "Error",
     "max error exceeded",
     {}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One transfer on a session with the host running script: the runner's result and fields.
struct HostileRun {
    Folder outside, home, mine;
    fs::path dl = outside.path / "dl";
    int result = 1;
    orv::session::TransferFields fields;

    bool run(const std::function<void(HostEnd&, const fs::path&)>& script, TransferProtocol p,
             bool send, long long cancelAt = -1) {
        fs::create_directories(dl);
        const fs::path toSend = mine.path / "send.bin";
        std::ofstream(toSend) << std::string(5000, 'a');
        ScriptedHost host([&](int fd) {
            HostEnd h(fd);
            script(h, outside.path);
            char x;
            while (::recv(fd, &x, 1, 0) > 0) {
            }
        });
        orv::book::SessionEntry entry;
        orv::book::setText(entry.entry_name, "hostile");
        orv::book::setText(entry.host_address, "127.0.0.1");
        entry.port = host.port();
        entry.local_echo = 1;
        entry.max_errors = 2;
        orv::session::SessionConfig config;
        config.dataFolder = home.path;
        Session session(entry, config);
        session.start();
        if (!orv::test::spinUntil([&] { return session.online(); })) return false;
        orv::session::TransferRequest req;
        req.send = send;
        req.protocol = p;
        req.downloadFolder = dl;
        if (send) req.files << QString::fromStdString(toSend.string());
        TransferRunner runner(session, entry, req);
        bool ended = false, cancelled = false;
        QObject::connect(&runner, &TransferRunner::finished, [&](int r, const QByteArray&) {
            result = r;
            ended = true;
            session.setDataConsumer(nullptr);
        });
        runner.start();
        session.setDataConsumer(&runner);
        const bool done = orv::test::spinUntil(
            [&] {
                if (cancelAt >= 0 && !cancelled &&
                    runner.fields().byteCount.toLongLong() >= cancelAt) {
                    cancelled = true;
                    runner.cancel();
                }
                return ended;
            },
            30000);
        fields = runner.fields();
        session.disconnect();
        return done;
    }
};

class TransferHostileHost : public ::testing::TestWithParam<Case> {};

TEST_P(TransferHostileHost, NothingOutsideTheFolderNothingHangsAndTheErrorIsShown) {
    const Case& c = GetParam();
    HostileRun run;
    ASSERT_TRUE(run.run(c.host, c.protocol, c.send, c.cancelAt)) << "still running";
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.fields.status.toStdString(), c.status);
    if (c.error) {
        EXPECT_EQ(run.fields.error.toStdString(), c.error);
    }
    std::map<std::string, std::size_t> stored;
    for (const auto& f : fs::directory_iterator(run.dl))
        stored[f.path().filename().string()] = f.file_size();
    if (c.cancelAt >= 0) {
        // The part received stays, whole blocks of it.
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_GE(stored["c.bin"], std::size_t(c.cancelAt));
        EXPECT_LT(stored["c.bin"], 300000u);
        EXPECT_EQ(stored["c.bin"] % 1024, 0u);
    } else {
        EXPECT_EQ(stored, c.stored);
    }
    std::vector<fs::path> beside;
    for (const auto& f : fs::directory_iterator(run.outside.path)) beside.push_back(f.path());
    EXPECT_EQ(beside, std::vector<fs::path>{run.dl}) << "written outside the download folder";
}

INSTANTIATE_TEST_SUITE_P(Hosts, TransferHostileHost, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The TIME a peer sent (3 s here) is Kermit's time-out from then on: the next transfer announces
// it in its send-init and waits that long for each answer.
TEST(TransferHostileHostKermit, PeersTimeOutlivesTheTransfer) {
    HostileRun receive;
    ASSERT_TRUE(receive.run(
        [](HostEnd& h, const fs::path&) {
            if (h.packet() != 'N' || !h.put(kermitPacket(0, 'S', "~# @-#N1 ")) || h.packet() != 'Y')
                return;
            h.put(kermitPacket(1, 'B', ""));
        },
        TransferProtocol::Kermit, false));
    EXPECT_EQ(receive.result, 0);
    EXPECT_EQ(orv::session::kermitTime(), 3);

    // A host that never answers: the send-init comes again after 3 s.
    Bytes init;
    qint64 gap = 0;
    HostileRun send;
    ASSERT_TRUE(send.run(
        [&](HostEnd& h, const fs::path&) {
            if (h.packet() != 'S') return;
            init = h.last;
            QElapsedTimer t;
            t.start();
            if (h.packet() == 'S') gap = t.elapsed();
        },
        TransferProtocol::Kermit, true));
    orv::session::setKermitTime(10);
    ASSERT_GT(init.size(), 4u);
    EXPECT_EQ(init[4], '#') << "TIME of the send-init";
    EXPECT_GE(gap, 2500);
    EXPECT_LT(gap, 6000);
}

}  // namespace
