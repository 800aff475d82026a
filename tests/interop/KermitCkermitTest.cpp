// The Kermit engines against C-Kermit in remote mode, run as a child process on a
// pseudo-terminal (it insists on a terminal) joined to a poll() loop, with a real clock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/KermitReceiver.h"
#include "xfer/KermitSender.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"

namespace fs = std::filesystem;
using namespace orv::xfer;
using Bytes = std::vector<uint8_t>;

namespace {

// Milliseconds from the steady clock, the time base that start, feed, tick and nextDeadline all
// use.
uint64_t nowMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Seeded, so the same seed gives the same bytes on every run; each byte is the low 8 bits of one
// mt19937 draw.
Bytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

// The control bytes are split into two literals so that the "d" is not read as part of the
// preceding \xff hex escape. The length 17 keeps the embedded NUL and the 10 bytes after it, and
// 500 text lines follow.
const Bytes kTricky = [] {
    std::string s(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r",
        17);
    for (int i = 0; i < 500; ++i) s += "line " + std::to_string(i) + " of # & ~ text\r\n";
    return Bytes(s.begin(), s.end());
}();

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// A missing file reads as an empty vector.
Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// mkdtemp fills in the XXXXXX of the template; the folder and everything in it are removed on
// destruction.
struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/orvanta-kermit-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Collects what the engine sends so that drive() can write it to the pty once the pty can take it.
// The using declaration keeps the base class's other sendToHost overloads visible next to this
// override.
struct PtyOutput : orv::net::HostOutput {
    using orv::net::HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> b) override {
        pending.insert(pending.end(), b.begin(), b.end());
    }
    Bytes pending;
};

// kermit in `dir` on a raw pseudo-terminal that is its controlling terminal; stopped by its pid.
class Kermit {
  public:
    // The slave end is raw so that no byte is translated on its way through the pty. If openpty
    // fails, master_ and pid_ both stay -1.
    Kermit(const fs::path& dir, std::vector<std::string> args) {
        int slave = -1;
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master_, &slave, nullptr, &raw, nullptr) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // setsid followed by TIOCSCTTY makes the slave the child's controlling terminal, which
            // kermit requires.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            int null = open("/dev/null", O_WRONLY);
            // stderr goes to /dev/null, so only stdin and stdout use the pty.
            dup2(null, 2);
            close(master_);
            if (chdir(dir.c_str()) != 0) _exit(127);
            args.insert(args.begin(), {"kermit", "-Y"});
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            // 127 is the exit status when either chdir or exec fails.
            _exit(127);
        }
        // The parent closes its copy of the slave, so that the master can report a hangup once
        // kermit's side is closed.
        close(slave);
        // Non-blocking, so a full pty makes write() return at once instead of stopping drive().
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    // Kills and reaps the child unless wait() has already reaped it, which sets pid_ to -1.
    ~Kermit() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    // Exit status once it has ended (waits at most `ms`), or -1.
    int wait(int ms) {
        // Checks every 10 ms: wait(5000) tries 500 times. A child ended by a signal reports 128;
        // on timeout the result is -1 and the destructor later kills the child.
        for (int i = 0; i < ms / 10; ++i) {
            int st;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
            }
            usleep(10000);
        }
        return -1;
    }
    int master_ = -1;
    pid_t pid_ = -1;
};

// Runs an engine against kermit until the engine is done (at most limit_ms).
void drive(TransferEngine& engine, Kermit& k, PtyOutput& out, uint64_t limit_ms = 60000) {
    uint64_t end = nowMs() + limit_ms;
    uint8_t buf[65536];
    // Writes what it can; it stops when write returns 0 or fails, which is what a full
    // non-blocking pty does, and the rest waits for the next pass.
    auto flush = [&] {
        while (!out.pending.empty()) {
            ssize_t n = write(k.master_, out.pending.data(), out.pending.size());
            if (n <= 0) break;
            out.pending.erase(out.pending.begin(), out.pending.begin() + n);
        }
    };
    while (!engine.isDone() && nowMs() < end) {
        flush();
        // POLLOUT is asked for only while output is pending; otherwise poll would return at once
        // on every pass.
        pollfd fd = {k.master_, short(POLLIN | (out.pending.empty() ? 0 : POLLOUT)), 0};
        int timeout = 50;
        if (auto d = engine.nextDeadline()) {
            uint64_t now = nowMs();
            // The wait is at most 50 ms: a deadline 30 ms ahead gives 30, and a deadline already
            // past gives 0.
            timeout = *d > now ? int(std::min<uint64_t>(*d - now, 50)) : 0;
        }
        poll(&fd, 1, timeout);
        if (fd.revents & POLLIN) {
            ssize_t n = read(k.master_, buf, sizeof buf);
            if (n > 0) engine.feed(std::span(buf, size_t(n)), nowMs());
        } else if (fd.revents & (POLLHUP | POLLERR)) {
            // A hangup ends the loop without any further tick.
            engine.connectionLost(nowMs());  // kermit has gone
            break;
        }
        // Runs on every pass, so the engine's timeouts fire even when no data arrives.
        engine.tick(nowMs());
    }
    // Up to 100 tries 10 ms apart, about one second, to hand kermit whatever the engine queued
    // last.
    for (int i = 0; i < 100 && !out.pending.empty(); ++i) {
        flush();
        usleep(10000);
    }
}

// Counts the engine's retry events, so a test can require a transfer with no retries or only a
// few.
struct CountingEvents : NullTransferEvents {
    void retry(std::string_view, int) override { ++retries; }
    int retries = 0;
};

bool haveKermit() { return std::system("command -v kermit >/dev/null") == 0; }

struct Variant {
    const char* name;
    std::vector<std::string> kermit_options;
    std::string commands;  // run before the transfer (then kermit is told to exit)
    int packet_size;
    bool prefix;
    // What the engine ends up with.
    int check_type;
    uint32_t limit;
    bool long_packets;
};

// Each row gives kermit's options and commands, the engine's packet size and prefix setting, and
// the check type, send limit and long-packet choice the engine must end up with.
const Variant kVariants[] = {
    {"defaults (long packets, block check 2)", {}, "", 1024, false, 2, 1024, true},
    {"9024-byte packets", {"-e", "9024"}, "", 9024, false, 2, 9023, true},
    {"short packets", {}, "", 94, false, 2, 94, false},
    {"block check 1", {}, "set block-check 1", 1024, false, 1, 1024, true},
    {"7-bit line: parity even, eighth-bit prefixing", {"-p", "e"}, "", 1024, true, 2, 1024, true},
    {"prefixing offered to an 8-bit peer", {}, "", 2000, true, 2, 2000, true},
};

// Without commands, kermit gets -s or -r and the names. With commands, one -C string is built, for
// example "set block-check 1, msend random.bin tricky.txt k3.bin, exit".
std::vector<std::string> kermitArgs(const Variant& v, const std::string& action,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> args = {"-i", "-q"};
    args.insert(args.end(), v.kermit_options.begin(), v.kermit_options.end());
    if (v.commands.empty()) {
        args.push_back(action == "send" ? "-s" : "-r");
        args.insert(args.end(), names.begin(), names.end());
        return args;
    }
    std::string c = v.commands + ", " + (action == "send" ? "msend" : "receive");
    for (const auto& n : names) c += " " + n;
    args.insert(args.end(), {"-C", c + ", exit"});
    return args;
}

class KermitCkermit : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, and the test fails rather
        // than being skipped.
        if (!haveKermit()) FAIL() << "C-Kermit is missing: apt-get install ckermit";
    }
};

TEST_F(KermitCkermit, DownloadFromKermit) {
    for (const auto& v : kVariants) {
        TempDir dir;
        std::vector<std::pair<std::string, Bytes>> files = {{"random.bin", randomBytes(300000, 1)},
                                                            {"tricky.txt", kTricky},
                                                            {"k3.bin", randomBytes(3072, 2)}};
        std::vector<std::string> names;
        for (auto& [n, d] : files) {
            writeFile(dir.path / n, d);
            names.push_back(n);
        }
        // kermit starts sending as soon as it runs; the receiver is started afterwards on the same
        // clock.
        Kermit k(dir.path, kermitArgs(v, "send", names));
        PtyOutput out;
        CountingEvents events;
        MemoryFileOps mem;
        KermitOptions o;
        o.packet_size = v.packet_size;
        o.eight_bit_prefix = v.prefix;
        KermitReceiver rx(out, events, mem, o);
        rx.start(nowMs());
        drive(rx, k, out);
        EXPECT_EQ(rx.result(), 0) << v.name;
        // Checks the parameters the two sides agreed on against the variant's expected values.
        EXPECT_EQ(rx.params().check_type, v.check_type) << v.name;
        EXPECT_EQ(rx.params().send_limit, v.limit) << v.name;
        EXPECT_EQ(rx.params().accept_long, v.long_packets) << v.name;
        EXPECT_EQ(rx.params().quoting.eight_bit, v.prefix) << v.name;
        // kermit must exit with status 0 within 5 s of the transfer's end.
        EXPECT_EQ(k.wait(5000), 0) << v.name;
        for (auto& [n, d] : files) {
            // kermit sends names in its normal form (upper case); they are stored as sent.
            std::string sent = n;
            // For example, random.bin is looked up as RANDOM.BIN.
            for (char& c : sent) c = char(toupper(c));
            ASSERT_TRUE(mem.files.count(sent)) << v.name << " " << sent;
            EXPECT_TRUE(mem.files[sent] == d) << v.name << " " << n;
        }
        EXPECT_EQ(events.retries, 0) << v.name;
    }
}

TEST_F(KermitCkermit, UploadToKermit) {
    for (const auto& v : kVariants) {
        TempDir dir;
        std::vector<std::pair<std::string, Bytes>> files = {{"random.bin", randomBytes(300000, 3)},
                                                            {"tricky.txt", kTricky},
                                                            {"empty.dat", {}},
                                                            {"k3.bin", randomBytes(3072, 4)}};
        MemoryFileOps mem;
        std::vector<std::string> paths;
        for (auto& [n, d] : files) {
            // The files exist only in memory under /up/; kermit writes what it receives into the
            // temporary folder.
            mem.files["/up/" + n] = d;
            paths.push_back("/up/" + n);
        }
        Kermit k(dir.path, kermitArgs(v, "receive", {}));
        PtyOutput out;
        CountingEvents events;
        KermitOptions o;
        o.packet_size = v.packet_size;
        o.eight_bit_prefix = v.prefix;
        // kermit drops input that comes before it listens: the send-init goes again soon.
        o.timeout_s = 2;
        // Allows up to 10 errors, enough for repeated send-inits that kermit drops before it
        // listens.
        o.max_errors = 10;
        KermitSender tx(out, events, mem, o, paths);
        tx.start(nowMs());
        drive(tx, k, out);
        EXPECT_EQ(tx.result(), 0) << v.name;
        // The sender's proposal wins: 2 with long packets offered, 1 with a short send-init.
        EXPECT_EQ(tx.params().check_type, v.packet_size > 94 ? 2 : 1) << v.name;
        EXPECT_EQ(tx.params().send_limit, v.limit) << v.name;
        EXPECT_EQ(tx.params().send_long, v.long_packets) << v.name;
        EXPECT_EQ(tx.params().quoting.eight_bit, v.prefix) << v.name;
        EXPECT_EQ(k.wait(5000), 0) << v.name;
        for (auto& [n, d] : files) {
            if (d.empty()) {
                // The empty file must not appear in kermit's folder at all.
                EXPECT_FALSE(fs::exists(dir.path / n)) << v.name << ": an empty file is skipped";
                continue;
            }
            EXPECT_TRUE(readFile(dir.path / n) == d) << v.name << " " << n;
        }
        // Up to 3 retries are allowed, for send-inits that went out before kermit was listening.
        EXPECT_LE(events.retries, 3) << v.name;
    }
}

}  // namespace
