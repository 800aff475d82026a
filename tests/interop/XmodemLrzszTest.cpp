// The XMODEM and YMODEM engines against lrzsz's sx, rx, sb and rb, run as child processes joined
// to a poll() loop by pipes, with a real clock and nothing in between.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"
#include "xfer/XmodemReceiver.h"
#include "xfer/XmodemSender.h"
#include "xfer/YmodemSender.h"

namespace fs = std::filesystem;
using namespace orv::xfer;
using Bytes = std::vector<uint8_t>;

namespace {

uint64_t nowMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

Bytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

const Bytes kTricky = [] {
    std::string s(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r",
        17);
    s += "@\r@\x8d then plain text\r\n";
    return Bytes(s.begin(), s.end());
}();

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/orvanta-xm-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

struct PipeOutput : orv::net::HostOutput {
    using orv::net::HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> b) override {
        pending.insert(pending.end(), b.begin(), b.end());
    }
    Bytes pending;
};

// One lrzsz program in `dir` with its stdin and stdout on pipes; stopped by its pid.
class Child {
  public:
    Child(const fs::path& dir, std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            close(in[1]);
            close(out[0]);
            if (chdir(dir.c_str()) != 0) _exit(127);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        fcntl(to_, F_SETFL, O_NONBLOCK);
        fcntl(from_, F_SETFL, O_NONBLOCK);
    }
    ~Child() {
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Exit status once it has ended (waits at most `ms`), or -1.
    int wait(int ms) {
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
    int to_ = -1, from_ = -1;
    pid_t pid_ = -1;
};

// Runs an engine against the child until the engine is done, then lets its last bytes out.
void drive(TransferEngine& engine, Child& child, PipeOutput& out, uint64_t limit_ms = 60000) {
    uint64_t end = nowMs() + limit_ms;
    uint8_t buf[65536];
    while (!engine.isDone() && nowMs() < end) {
        bool room = out.pending.size() < 256 * 1024;
        if (engine.wantsPump() && room) engine.pump(nowMs());
        pollfd fds[2] = {{child.from_, POLLIN, 0},
                         {child.to_, out.pending.empty() ? short(0) : short(POLLOUT), 0}};
        int timeout = 50;
        if (auto d = engine.nextDeadline()) {
            uint64_t now = nowMs();
            timeout = *d > now ? int(std::min<uint64_t>(*d - now, 50)) : 0;
        }
        poll(fds, 2, engine.wantsPump() && room ? 0 : timeout);
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            ssize_t n = read(child.from_, buf, sizeof buf);
            if (n > 0) engine.feed(std::span(buf, size_t(n)), nowMs());
        }
        if (!out.pending.empty()) {
            ssize_t n = write(child.to_, out.pending.data(), out.pending.size());
            if (n > 0) out.pending.erase(out.pending.begin(), out.pending.begin() + n);
        }
        engine.tick(nowMs());
    }
    for (int i = 0; i < 100 && !out.pending.empty(); ++i) {
        ssize_t n = write(child.to_, out.pending.data(), out.pending.size());
        if (n > 0)
            out.pending.erase(out.pending.begin(), out.pending.begin() + n);
        else
            usleep(10000);
    }
}

// An XMODEM file as stored: the data, then padding up to a whole number of 128-byte blocks, the
// padding all one byte value (`pad`).
void expectPadded(const Bytes& got, const Bytes& data, uint8_t pad, const std::string& what) {
    ASSERT_GE(got.size(), data.size()) << what;
    EXPECT_EQ(got.size() % 128, 0u) << what;
    EXPECT_LT(got.size() - data.size(), 1024u) << what;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin())) << what;
    EXPECT_TRUE(std::all_of(got.begin() + data.size(), got.end(), [&](uint8_t b) {
        return b == pad;
    })) << what;
}

bool haveLrzsz() {
    return std::system(
               "command -v sx >/dev/null && command -v rx >/dev/null && "
               "command -v sb >/dev/null && command -v rb >/dev/null") == 0;
}

class XmodemLrzsz : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveLrzsz()) FAIL() << "lrzsz is missing: apt-get install lrzsz";
    }
};

using P = TransferProtocol;

const std::vector<std::pair<std::string, Bytes>>& sampleFiles() {
    static const std::vector<std::pair<std::string, Bytes>> files = {
        {"random.bin", randomBytes(256 * 1024, 1)},
        {"tricky.txt", kTricky},
        {"k4.bin", randomBytes(4096, 2)}};
    return files;
}

TEST_F(XmodemLrzsz, DownloadFromSx) {
    struct Variant {
        const char* name;
        P protocol;
        std::vector<std::string> sx_options;
    };
    const Variant variants[] = {
        {"checksum", P::Xmodem, {}}, {"crc", P::XmodemCrc, {}}, {"1k", P::Xmodem1k, {"-k"}}};
    for (const auto& v : variants) {
        for (const auto& [name, data] : sampleFiles()) {
            std::string what = std::string(v.name) + " " + name;
            TempDir dir;
            writeFile(dir.path / name, data);
            std::vector<std::string> args = {"sx"};
            args.insert(args.end(), v.sx_options.begin(), v.sx_options.end());
            args.push_back(name);
            Child child(dir.path, args);
            PipeOutput out;
            NullTransferEvents events;
            MemoryFileOps mem;
            XmodemReceiver rx(out, events, mem, XmodemOptions{v.protocol}, "saved.bin");
            rx.start(nowMs());
            drive(rx, child, out);
            EXPECT_EQ(rx.result(), 0) << what;
            EXPECT_EQ(child.wait(5000), 0) << what;
            expectPadded(mem.files["saved.bin"], data, 0x1A, what);
        }
    }
}

TEST_F(XmodemLrzsz, UploadToRx) {
    struct Variant {
        const char* name;
        P protocol;
        std::vector<std::string> rx_options;
    };
    const Variant variants[] = {
        {"checksum", P::Xmodem, {}}, {"crc", P::XmodemCrc, {"-c"}}, {"1k", P::Xmodem1k, {"-c"}}};
    for (const auto& v : variants) {
        for (const auto& [name, data] : sampleFiles()) {
            std::string what = std::string(v.name) + " " + name;
            TempDir dir;
            MemoryFileOps mem;
            mem.files["/up/" + name] = data;
            std::vector<std::string> args = {"rx"};
            args.insert(args.end(), v.rx_options.begin(), v.rx_options.end());
            args.push_back(name);
            Child child(dir.path, args);
            PipeOutput out;
            NullTransferEvents events;
            XmodemSender tx(out, events, mem, XmodemOptions{v.protocol}, "/up/" + name);
            tx.start(nowMs());
            drive(tx, child, out);
            EXPECT_EQ(tx.result(), 0) << what;
            EXPECT_EQ(child.wait(5000), 0) << what;
            EXPECT_EQ(tx.check(),
                      v.protocol == P::Xmodem ? XmodemCheck::Checksum : XmodemCheck::Crc);
            expectPadded(readFile(dir.path / name), data, 0, what);
        }
    }
}

TEST_F(XmodemLrzsz, DownloadBatchFromSb) {
    struct Variant {
        const char* name;
        P protocol;
        std::vector<std::string> sb_options;
    };
    const Variant variants[] = {
        {"128", P::Ymodem, {}}, {"1k", P::Ymodem, {"-k"}}, {"ymodem-g", P::YmodemG, {"-k"}}};
    for (const auto& v : variants) {
        TempDir dir;
        auto files = sampleFiles();
        files.push_back({"empty.dat", {}});
        files[0].second = randomBytes(1 << 20, 3);
        std::vector<std::string> args = {"sb"};
        args.insert(args.end(), v.sb_options.begin(), v.sb_options.end());
        for (auto& [n, d] : files) {
            writeFile(dir.path / n, d);
            args.push_back(n);
        }
        Child child(dir.path, args);
        PipeOutput out;
        NullTransferEvents events;
        MemoryFileOps mem;
        XmodemReceiver rx(out, events, mem, XmodemOptions{v.protocol});
        rx.start(nowMs());
        drive(rx, child, out);
        EXPECT_EQ(rx.result(), 0) << v.name;
        EXPECT_EQ(child.wait(5000), 0) << v.name;
        for (auto& [n, d] : files) {
            ASSERT_TRUE(mem.files.count(n)) << v.name << " " << n;
            EXPECT_TRUE(mem.files[n] == d) << v.name << " " << n << " exact length";
        }
    }
}

TEST_F(XmodemLrzsz, UploadBatchToRb) {
    TempDir dir;
    auto files = sampleFiles();
    files.push_back({"empty.dat", {}});
    files[0].second = randomBytes(1 << 20, 4);
    MemoryFileOps mem;
    std::vector<std::string> paths;
    for (auto& [n, d] : files) {
        mem.files["/up/" + n] = d;
        paths.push_back("/up/" + n);
    }
    Child child(dir.path, {"rb"});
    PipeOutput out;
    NullTransferEvents events;
    YmodemSender tx(out, events, mem, XmodemOptions{P::Ymodem}, paths);
    tx.start(nowMs());
    drive(tx, child, out);
    EXPECT_EQ(tx.result(), 0);
    EXPECT_EQ(child.wait(5000), 0);
    for (auto& [n, d] : files) {
        if (d.empty()) {
            EXPECT_FALSE(fs::exists(dir.path / n)) << "an empty file is skipped";
            continue;
        }
        EXPECT_TRUE(readFile(dir.path / n) == d) << n;
    }
}

}  // namespace
