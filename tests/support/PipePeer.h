#pragma once
// A transfer peer (lrzsz, C-Kermit, a shell) run as a child process on pipes or on a
// pseudo-terminal, and a TransferLink that joins it to a runner through the event loop: a bounded
// send queue that reports backlog and drain, like the session does.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "session/TransferLink.h"

namespace orv::test {

using PeerBytes = std::vector<uint8_t>;

inline PeerBytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    PeerBytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

inline void writeFile(const std::filesystem::path& p, const PeerBytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

inline PeerBytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return PeerBytes(std::istreambuf_iterator<char>(in), {});
}

struct PeerTempDir {
    PeerTempDir() {
        char tmpl[] = "/tmp/orvanta-peer-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~PeerTempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// A program run in `dir`, its stdin and stdout on pipes or (Terminal) on a pseudo-terminal that
// is its controlling terminal; killed by its pid when it is still there at the end.
class PeerChild {
  public:
    enum Kind { Pipes, RawTerminal, CookedTerminal };

    PeerChild(const std::filesystem::path& dir, std::vector<std::string> args, Kind kind = Pipes) {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        int master = -1, slave = -1;
        if (kind == Pipes) {
            if (pipe(in) != 0 || pipe(out) != 0) return;
        } else {
            termios raw{};
            cfmakeraw(&raw);
            if (openpty(&master, &slave, nullptr, kind == RawTerminal ? &raw : nullptr, nullptr) !=
                0)
                return;
        }
        pid = fork();
        if (pid == 0) {
            if (kind == Pipes) {
                dup2(in[0], 0);
                dup2(out[1], 1);
            } else {
                setsid();
                ioctl(slave, TIOCSCTTY, 0);
                dup2(slave, 0);
                dup2(slave, 1);
            }
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (int fd = 3; fd < 64; ++fd) close(fd);
            if (chdir(dir.c_str()) != 0) _exit(127);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (kind == Pipes) {
            close(in[0]);
            close(out[1]);
            to = in[1];
            from = out[0];
        } else {
            close(slave);
            to = from = master;
        }
        fcntl(to, F_SETFL, O_NONBLOCK);
        fcntl(from, F_SETFL, O_NONBLOCK);
    }
    ~PeerChild() {
        closeInput();
        if (from >= 0) close(from);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    PeerChild(const PeerChild&) = delete;
    PeerChild& operator=(const PeerChild&) = delete;

    // The end of the program's input (pipes only: a terminal stays open both ways).
    void closeInput() {
        if (to >= 0 && to != from) close(to);
        if (to != from) to = -1;
    }
    // Exit status once it has ended (waits at most `ms`), or -1.
    int wait(int ms) {
        for (int i = 0; i < ms / 10; ++i) {
            int st;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
            }
            usleep(10000);
        }
        return -1;
    }

    int to = -1, from = -1;
    pid_t pid = -1;
};

// The session's side of a transfer with a PeerChild: a send queue over `limit` is backlogged;
// received bytes and the end of the input go to the consumer.
class PeerLink : public session::TransferLink {
  public:
    explicit PeerLink(PeerChild& child, size_t limit = 64 * 1024)
        : child_(child),
          limit_(limit),
          reader_(child.from, QSocketNotifier::Read),
          writer_(child.to, QSocketNotifier::Write) {
        writer_.setEnabled(false);
        QObject::connect(&reader_, &QSocketNotifier::activated, [this] { readSome(); });
        QObject::connect(&writer_, &QSocketNotifier::activated, [this] { writeSome(); });
    }
    void setConsumer(session::HostDataConsumer* c) { consumer_ = c; }

    void sendData(std::span<const uint8_t> bytes) override {
        sent_total += bytes.size();
        if (stuck_after && sent_total > stuck_after) stuck = true;
        queue_.insert(queue_.end(), bytes.begin(), bytes.end());
        writeSome();
    }
    bool sendBacklogged() const override { return queue_.size() - at_ > limit_; }
    bool linkConnected() const override { return connected_; }
    void purgeInput() override { ++purges; }

    bool stuck = false;      // the peer takes nothing
    size_t stuck_after = 0;  // ... once this much was sent
    size_t sent_total = 0;
    size_t received_total = 0;
    std::function<void()> on_received;  // after each read handed to the consumer
    int purges = 0;

  private:
    void readSome() {
        uint8_t buf[65536];
        ssize_t n = read(child_.from, buf, sizeof buf);
        if (n > 0) {
            received_total += size_t(n);
            if (consumer_) consumer_->hostData(std::span(buf, size_t(n)));
            if (on_received) on_received();
        } else if (n == 0 || errno != EAGAIN) {
            reader_.setEnabled(false);
            connected_ = false;
            if (consumer_) consumer_->connectionLost();
        }
    }
    void writeSome() {
        bool was = sendBacklogged();
        while (!stuck && at_ < queue_.size()) {
            ssize_t n = write(child_.to, queue_.data() + at_, queue_.size() - at_);
            if (n <= 0) break;
            at_ += size_t(n);
        }
        if (at_ == queue_.size()) {
            queue_.clear();
            at_ = 0;
        }
        bool want = !stuck && at_ < queue_.size();
        if (writer_.isEnabled() != want) writer_.setEnabled(want);
        // Like the session, the drain is told from the event loop, not from inside a send.
        if (was && !sendBacklogged())
            QTimer::singleShot(0, &writer_, [this] {
                if (consumer_) consumer_->sendDrained();
            });
    }

    PeerChild& child_;
    size_t limit_;
    QSocketNotifier reader_;
    QSocketNotifier writer_;
    session::HostDataConsumer* consumer_ = nullptr;
    PeerBytes queue_;
    size_t at_ = 0;
    bool connected_ = true;
};

}  // namespace orv::test
