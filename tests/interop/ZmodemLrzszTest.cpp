// The ZMODEM engines against lrzsz's sz and rz, run as child processes joined to a poll() loop
// by pipes, with a real clock and nothing in between.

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
#include <map>
#include <random>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/MemoryFileOps.h"
#include "xfer/TransferEvents.h"
#include "xfer/ZmodemReceiver.h"
#include "xfer/ZmodemSender.h"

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

// A fresh folder, removed at the end.
struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/orvanta-zm-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Everything the engine writes goes to the child's stdin.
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

// Runs an engine (receiver or sender) against the child until the engine is done.
template <class Engine>
void drive(Engine& engine, Child& child, PipeOutput& out, uint64_t limit_ms = 60000) {
    uint64_t end = nowMs() + limit_ms;
    uint8_t buf[65536];
    while (!engine.isDone() && nowMs() < end) {
        if constexpr (requires { engine.wantsPump(); }) {
            if (engine.wantsPump() && out.pending.size() < 256 * 1024) engine.pump(nowMs());
        }
        pollfd fds[2] = {{child.from_, POLLIN, 0},
                         {child.to_, out.pending.empty() ? short(0) : short(POLLOUT), 0}};
        int timeout = 50;
        if (auto d = engine.nextDeadline()) {
            uint64_t now = nowMs();
            timeout = *d > now ? int(std::min<uint64_t>(*d - now, 50)) : 0;
        }
        bool pumping = false;
        if constexpr (requires { engine.wantsPump(); }) pumping = engine.wantsPump();
        poll(fds, child.to_ >= 0 ? 2 : 1, pumping && out.pending.size() < 256 * 1024 ? 0 : timeout);
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            ssize_t n = read(child.from_, buf, sizeof buf);
            if (n > 0) engine.feed(std::span(buf, size_t(n)), nowMs());
        }
        if (!out.pending.empty() && child.to_ >= 0) {
            ssize_t n = write(child.to_, out.pending.data(), out.pending.size());
            if (n > 0) out.pending.erase(out.pending.begin(), out.pending.begin() + n);
        }
        engine.tick(nowMs());
    }
    // Let the last bytes ("OO", ZFIN) reach the child.
    for (int i = 0; i < 100 && !out.pending.empty(); ++i) {
        ssize_t n = write(child.to_, out.pending.data(), out.pending.size());
        if (n > 0)
            out.pending.erase(out.pending.begin(), out.pending.begin() + n);
        else
            usleep(10000);
    }
}

struct RecordingEvents : NullTransferEvents {
    void error(std::string_view t) override { zero_length += t == "File is zero length"; }
    int zero_length = 0;
};

bool haveLrzsz() {
    return std::system("command -v sz >/dev/null && command -v rz >/dev/null") == 0;
}

struct Download {
    const char* name;
    std::vector<std::string> sz_options;
};

class ZmodemLrzsz : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveLrzsz()) FAIL() << "lrzsz is missing: apt-get install lrzsz";
    }
};

TEST_F(ZmodemLrzsz, DownloadFromSz) {
    const Download variants[] = {{"default", {}}, {"escape all", {"-e"}}, {"8 KiB", {"-8"}}};
    for (const auto& v : variants) {
        TempDir dir;
        std::map<std::string, Bytes> files = {
            {"random.bin", randomBytes(1 << 20, 1)}, {"tricky.txt", kTricky}, {"empty.dat", {}}};
        for (auto& [n, d] : files) writeFile(dir.path / n, d);
        std::vector<std::string> args = {"sz", "-q"};
        args.insert(args.end(), v.sz_options.begin(), v.sz_options.end());
        for (auto& [n, d] : files) args.push_back(n);
        Child child(dir.path, args);
        PipeOutput out;
        NullTransferEvents events;
        MemoryFileOps mem;
        ZmodemReceiver rx(out, events, mem, ZmodemOptions{});
        rx.start(nowMs());
        drive(rx, child, out);
        EXPECT_EQ(rx.result(), 0) << v.name;
        EXPECT_EQ(child.wait(5000), 0) << v.name;
        for (auto& [n, d] : files) {
            ASSERT_TRUE(mem.files.count(n)) << v.name << " " << n;
            EXPECT_TRUE(mem.files[n] == d) << v.name << " " << n;
        }
    }
}

TEST_F(ZmodemLrzsz, ResumeFromSzAndSkipExisting) {
    TempDir dir;
    Bytes data = randomBytes(300000, 2);
    writeFile(dir.path / "part.bin", data);
    writeFile(dir.path / "same.bin", randomBytes(5000, 3));
    {
        Child child(dir.path, {"sz", "-q", "-r", "part.bin"});
        PipeOutput out;
        NullTransferEvents events;
        MemoryFileOps mem;
        mem.files["part.bin"] = Bytes(data.begin(), data.begin() + 123456);
        ZmodemOptions o;
        o.crash_recover = true;
        ZmodemReceiver rx(out, events, mem, o);
        rx.start(nowMs());
        drive(rx, child, out);
        EXPECT_EQ(rx.result(), 0);
        EXPECT_EQ(mem.log.front(), "open part.bin");  // kept, not created again
        EXPECT_TRUE(mem.files["part.bin"] == data);
        EXPECT_EQ(child.wait(5000), 0);
    }
    {
        Child child(dir.path, {"sz", "-q", "same.bin", "part.bin"});
        PipeOutput out;
        NullTransferEvents events;
        MemoryFileOps mem;
        Bytes mine(5000, 'x');
        mem.files["same.bin"] = mine;
        ZmodemOptions o;
        o.skip_existing = true;
        ZmodemReceiver rx(out, events, mem, o);
        rx.start(nowMs());
        drive(rx, child, out);
        EXPECT_EQ(rx.result(), 0);
        EXPECT_TRUE(mem.files["same.bin"] == mine);
        EXPECT_TRUE(mem.files["part.bin"] == data);
        child.wait(5000);
    }
}

TEST_F(ZmodemLrzsz, UploadToRz) {
    for (bool escape : {false, true}) {
        TempDir dir;
        std::vector<std::pair<std::string, Bytes>> files = {{"random.bin", randomBytes(1 << 20, 4)},
                                                            {"tricky.txt", kTricky},
                                                            {"empty.dat", {}},
                                                            {"k3.bin", randomBytes(3072, 5)}};
        MemoryFileOps mem;
        std::vector<std::string> paths;
        for (auto& [n, d] : files) {
            mem.files["/up/" + n] = d;
            paths.push_back("/up/" + n);
        }
        std::vector<std::string> args = {"rz", "-q"};
        if (escape) args.push_back("-e");
        Child child(dir.path, args);
        PipeOutput out;
        RecordingEvents events;
        ZmodemSender tx(out, events, mem, ZmodemOptions{}, paths);
        tx.start(nowMs());
        drive(tx, child, out);
        EXPECT_EQ(tx.result(), 0) << escape;
        EXPECT_EQ(child.wait(5000), 0) << escape;
        for (auto& [n, d] : files) {
            if (d.empty()) {
                EXPECT_FALSE(fs::exists(dir.path / n)) << "an empty file is skipped";
                continue;
            }
            EXPECT_TRUE(readFile(dir.path / n) == d) << escape << " " << n;
        }
        EXPECT_EQ(events.zero_length, 1);
    }
}

}  // namespace
