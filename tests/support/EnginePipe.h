#pragma once
// A transfer engine driven straight against a peer program (lrzsz) on pipes: a poll() loop with a
// real clock and nothing in between, for the engines' tests against real peers.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "PipePeer.h"
#include "net/HostOutput.h"
#include "xfer/TransferEngine.h"

namespace orv::test {

inline uint64_t nowMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Everything the engine writes waits here for the child's stdin.
struct PipeOutput : net::HostOutput {
    using net::HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> b) override {
        pending.insert(pending.end(), b.begin(), b.end());
    }
    PeerBytes pending;
};

// One program in `dir` with its stdin and stdout on non-blocking pipes, stderr to /dev/null;
// stopped by its pid at the end.
class EngineChild {
  public:
    EngineChild(const std::filesystem::path& dir, std::vector<std::string> args) {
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
    ~EngineChild() {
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
inline void drive(xfer::TransferEngine& engine, EngineChild& child, PipeOutput& out,
                  uint64_t limit_ms = 60000) {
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
        poll(fds, child.to_ >= 0 ? 2 : 1, engine.wantsPump() && room ? 0 : timeout);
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
    for (int i = 0; i < 100 && !out.pending.empty() && child.to_ >= 0; ++i) {
        ssize_t n = write(child.to_, out.pending.data(), out.pending.size());
        if (n > 0)
            out.pending.erase(out.pending.begin(), out.pending.begin() + n);
        else
            usleep(10000);
    }
}

}  // namespace orv::test
