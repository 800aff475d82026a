// Hosts that try to break a session: floods of requests whose answers are never read, endless
// Telnet negotiation, option bytes that look like commands, and hosts that never answer a
// connection attempt. Each host is a few lines on loopback, bounded in time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "CliProcess.h"
#include "QtWait.h"
#include "UnansweredPort.h"
#include "book/EntryFile.h"
#include "session/Session.h"
#include "term/ScreenDump.h"

using orv::book::SessionEntry;
using orv::session::Session;
using orv::test::spinUntil;

namespace {

struct Folder {
    std::filesystem::path path;
    Folder() {
        char tmpl[] = "/tmp/orvanta-test-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// The peak resident memory of a process in KiB (VmHWM in /proc/PID/status).
long peakKiB(const std::string& pid = "self") {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Runs the event loop until measure() has not changed for quietMs (true), or limitMs passed.
template <class F>
bool settles(F measure, int quietMs, int limitMs) {
    auto last = measure();
    QElapsedTimer quiet;
    quiet.start();
    return spinUntil(
        [&] {
            const auto now = measure();
            if (now != last) {
                last = now;
                quiet.restart();
            }
            return quiet.elapsed() >= quietMs;
        },
        limitMs);
}

// Listens on a loopback port and accepts one connection (within 20 s).
class LoopbackHost {
  public:
    LoopbackHost() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackHost() {
        if (conn_ >= 0) ::close(conn_);
        ::close(listener_);
    }
    int port() const { return port_; }

  protected:
    bool accept() {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) return false;
        conn_ = ::accept(listener_, nullptr, nullptr);
        timeval limit{30, 0};  // no blocking call of the host lasts for ever
        ::setsockopt(conn_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(conn_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        return conn_ >= 0;
    }
    bool sendAll(const std::string& s) {
        for (std::size_t at = 0; at < s.size();) {
            const ssize_t n = ::send(conn_, s.data() + at, s.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    int listener_ = -1;
    int conn_ = -1;
    int port_ = 0;
};

// Sends cursor-position requests from all over the screen (ESC [ r ; c H ESC [ 6 n) without reading
// a byte until told to; then reads and checks every answer in order, and sends "DONE" once all
// have arrived. Our Telnet negotiation bytes (IAC verb option) are passed over.
class FloodingHost : public LoopbackHost {
  public:
    explicit FloodingHost(int requests) : requests_(requests) {
        writer_ = std::thread([this] { run(); });
    }
    ~FloodingHost() {
        stop_ = true;
        reading_ = true;
        if (writer_.joinable()) writer_.join();
        if (reader_.joinable()) reader_.join();
    }
    void startReading() { reading_ = true; }
    std::size_t sentBytes() const { return sent_; }
    bool allSent() const { return allSent_; }
    int answersRight() const { return answersRight_; }
    bool wrongAnswer() const { return wrong_; }
    bool doneSent() const { return doneSent_; }

  private:
    static std::string position(int i) {
        return std::to_string(i % 24 + 1) + ";" + std::to_string(i / 24 % 80 + 1);
    }
    void run() {
        if (!accept()) return;
        reader_ = std::thread([this] { readAnswers(); });
        std::string piece;
        for (int i = 0; i < requests_ && !stop_; ++i) {
            piece += "\x1b[" + position(i) + "H\x1b[6n";
            if (piece.size() >= 16384 || i + 1 == requests_) {
                if (!sendAll(piece)) return;
                sent_ += piece.size();
                piece.clear();
            }
        }
        allSent_ = true;
        while (!stop_ && answersRight_ < requests_ && !wrong_)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (answersRight_ == requests_) doneSent_ = sendAll("\r\nDONE\r\n");
    }
    void readAnswers() {
        while (!reading_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string expected, got;
        int next = 0;
        char buf[65536];
        int skip = 0;
        while (!stop_ && next < requests_) {
            const ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buf[i];
                if (skip > 0) {
                    --skip;
                    continue;
                }
                if (static_cast<unsigned char>(c) == 255) {
                    skip = 2;
                    continue;
                }
                got += c;
            }
            // Compare every complete answer.
            std::size_t at = 0;
            while (next < requests_) {
                const std::string want = "\x1b[" + position(next) + "R";
                if (got.size() - at < want.size()) break;
                if (got.compare(at, want.size(), want) != 0) {
                    wrong_ = true;
                    return;
                }
                at += want.size();
                answersRight_ = ++next;
            }
            got.erase(0, at);
        }
    }
    const int requests_;
    std::thread writer_, reader_;
    std::atomic<bool> stop_{false}, reading_{false}, allSent_{false}, wrong_{false},
        doneSent_{false};
    std::atomic<std::size_t> sent_{0};
    std::atomic<int> answersRight_{0};
};

// About 24 MB of requests and 17 MB of answers: a session that queues every answer grows by
// some 16 MB beyond what the kernel's buffers hold; one that stops reading by well under 1 MB.
constexpr int kFloodRequests = 2'000'000;
constexpr long kBoundKiB = 8 * 1024;

TEST(HostileHost, FloodOfRequestsNeverReadIsHeldBackAndEveryAnswerArrivesLater) {
    FloodingHost host(kFloodRequests);
    Folder home;
    SessionEntry entry;
    orv::book::setText(entry.entry_name, "flood");
    orv::book::setText(entry.host_address, "127.0.0.1");
    entry.port = host.port();
    entry.terminal_type = 6;  // VT220
    entry.local_echo = 1;
    orv::session::SessionConfig config;
    config.dataFolder = home.path;
    Session session(entry, config);
    session.start();
    ASSERT_TRUE(spinUntil([&] { return session.online(); }));
    const long before = peakKiB();

    // The host reads nothing: the session stops reading once its queue is full, and the host's
    // own sending stalls.
    ASSERT_TRUE(spinUntil([&] { return session.readingPaused(); }, 60000));
    ASSERT_TRUE(settles([&] { return host.sentBytes(); }, 300, 30000));
    EXPECT_FALSE(host.allSent()) << "the flood was absorbed whole";
    EXPECT_TRUE(session.readingPaused());
    const long grown = peakKiB() - before;
    EXPECT_LT(grown, kBoundKiB) << "peak memory grew by " << grown << " KiB";

    // The host starts reading: every answer arrives, in order.
    host.startReading();
    ASSERT_TRUE(spinUntil([&] { return host.doneSent() || host.wrongAnswer(); }, 120000))
        << host.answersRight() << " answers of " << kFloodRequests;
    EXPECT_FALSE(host.wrongAnswer()) << "after " << host.answersRight() << " right answers";
    EXPECT_EQ(host.answersRight(), kFloodRequests);
    EXPECT_TRUE(spinUntil([&] {
        return orv::term::dumpScreen(session.terminal().screen()).find("DONE") != std::string::npos;
    }));
    EXPECT_LT(peakKiB() - before, kBoundKiB);
}

// The same flood against orvanta-cli, whose peak memory is read from /proc/PID/status.
TEST(HostileHost, CliHoldsAFloodBackToo) {
    FloodingHost host(kFloodRequests);
    QTemporaryDir home;
    QProcess cli;
    orv::test::prepareCliProcess(cli);
    cli.start(ORVANTA_CLI_PATH,
              {"--home", home.path(), "--term", "6", "127.0.0.1", QString::number(host.port()),
               "--timeout", "120", "--expect", "DONE"});
    ASSERT_TRUE(cli.waitForStarted());
    const std::string pid = std::to_string(cli.processId());
    ASSERT_TRUE(spinUntil([&] { return host.sentBytes() > 0; }, 20000));
    const long before = peakKiB(pid);
    ASSERT_TRUE(settles([&] { return host.sentBytes(); }, 300, 60000));
    EXPECT_FALSE(host.allSent()) << "the flood was absorbed whole";
    const long grown = peakKiB(pid) - before;
    EXPECT_LT(grown, kBoundKiB) << "peak memory grew by " << grown << " KiB";

    host.startReading();
    ASSERT_TRUE(cli.waitForFinished(180000))
        << host.answersRight() << " answers of " << kFloodRequests;
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_FALSE(host.wrongAnswer()) << "after " << host.answersRight() << " right answers";
    EXPECT_EQ(host.answersRight(), kFloodRequests);
}

// A host that never answers the connection attempt: --timeout limits the wait, and the failure
// says why.
TEST(HostileHost, CliGivesUpOnAHostThatNeverAnswers) {
    orv::test::UnansweredPort silent;
    ASSERT_TRUE(silent.ok()) << "a connect to a full backlog was answered on this system";
    QTemporaryDir home;
    QElapsedTimer t;
    t.start();
    const auto r = orv::test::runOrvantaCli(
        {"--home", home.path(), "127.0.0.1", QString::number(silent.port()), "--timeout", "1",
         "--expect", "$ "},
        {}, 20000);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.toStdString().find("orvanta-cli: Failed to connect:110 (Connection timed out)"),
              std::string::npos)
        << r.err.toStdString();
    EXPECT_LT(t.elapsed(), 10000);
}

// Sends its opening bytes, then confirms every negotiation it receives (DO for WILL, WILL for
// DO, DONT for WONT, WONT for DONT) and records everything, for at most ten seconds.
class ConfirmingHost : public LoopbackHost {
  public:
    explicit ConfirmingHost(std::string opening) : opening_(std::move(opening)) {
        thread_ = std::thread([this] { run(); });
    }
    ~ConfirmingHost() {
        stop_ = true;
        thread_.join();
    }
    std::size_t receivedBytes() const { return count_; }
    std::string received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    void run() {
        if (!accept() || !sendAll(opening_)) return;
        QElapsedTimer t;
        t.start();
        std::string pending;
        char buf[4096];
        while (!stop_ && t.elapsed() < 10000) {
            pollfd p{conn_, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            const ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
            if (n <= 0) return;
            {
                std::lock_guard lock(mutex_);
                received_.append(buf, static_cast<std::size_t>(n));
            }
            count_ += static_cast<std::size_t>(n);
            pending.append(buf, static_cast<std::size_t>(n));
            std::string answers;
            std::size_t at = 0;
            for (; at + 2 < pending.size() + 0; ++at) {
                if (static_cast<unsigned char>(pending[at]) != 255) continue;
                const auto verb = static_cast<unsigned char>(pending[at + 1]);
                if (verb < 251) continue;
                const char confirm = static_cast<char>(verb == 251   ? 253
                                                       : verb == 253 ? 251
                                                       : verb == 252 ? 254
                                                                     : 252);
                answers += {'\xff', confirm, pending[at + 2]};
                at += 2;
            }
            pending.erase(0, std::min(at, pending.size()));
            if (!answers.empty() && !sendAll(answers)) return;
        }
    }
    std::string opening_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> count_{0};
    std::mutex mutex_;
    std::string received_;
};

// The host's requests, option bytes that look like commands (250 SB, 251 WILL) and a terminal
// type request with bytes before its IAC SE; the host confirms all we say.
TEST(HostileHost, ConfirmingEverythingEndsTheNegotiationAndOptionBytesAreNoCommands) {
    using namespace std::string_literals;
    ConfirmingHost host(
        "a\xff\xfd\xfa"
        "bc\xff\xfd\xfb"
        "d\xff\xfa\x18\x01"
        "hidden\xff\xf0"
        "e"
        "\xff\xfd\x03\xff\xfb\x03\xff\xfd\x18\xff\xfd\x63\xff\xfb\x63\xff\xfd\xff"
        "\xff\xfd\x05\xff\xfd\x06"s);
    Folder home;
    SessionEntry entry;
    orv::book::setText(entry.entry_name, "confirm");
    orv::book::setText(entry.host_address, "127.0.0.1");
    orv::book::setText(entry.terminal_id, "vt220");
    entry.port = host.port();
    entry.terminal_type = 6;
    entry.local_echo = 0;     // DO ECHO in the opening
    entry.telnet_binary = 1;  // DO BINARY too
    orv::session::SessionConfig config;
    config.dataFolder = home.path;
    Session session(entry, config);
    session.start();
    ASSERT_TRUE(spinUntil([&] { return session.online(); }));
    ASSERT_TRUE(spinUntil([&] { return host.receivedBytes() > 0; }));
    EXPECT_TRUE(settles([&] { return host.receivedBytes(); }, 500, 5000))
        << "still negotiating after " << host.receivedBytes() << " bytes";
    EXPECT_LT(host.receivedBytes(), 200u);

    const std::string screen = orv::term::dumpScreen(session.terminal().screen());
    EXPECT_EQ(screen.substr(0, screen.find('\n')), "abcde");
    const std::string got = host.received();
    EXPECT_NE(got.find("\xff\xfc\xfa"), std::string::npos);  // WONT 250
    EXPECT_NE(got.find("\xff\xfc\xfb"), std::string::npos);  // WONT 251
    EXPECT_NE(got.find("\xff\xfa\x18\x00"
                       "vt220\xff\xf0"s),
              std::string::npos);
    EXPECT_EQ(entry.local_echo, 0);
    EXPECT_EQ(entry.telnet_binary, 1);
}

}  // namespace
