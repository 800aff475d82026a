#pragma once
// Two pseudo-terminals joined by socat, standing in for a serial cable: the program opens near(),
// the test (or lrzsz) plays the board on far(). Both are raw, without echo. Programs run on the
// far end are stopped with the pair.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

class PtyPair {
  public:
    PtyPair() {
        char tmpl[] = "/tmp/orvanta-pty-XXXXXX";
        dir_ = ::mkdtemp(tmpl) ? tmpl : "";
        start();
    }
    ~PtyPair() {
        stopFar();
        stop();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return pid_ > 0; }
    std::string dir() const { return dir_; }
    std::string near() const { return dir_ + "/near"; }
    std::string far() const { return dir_ + "/far"; }

    // Starts socat (again, after stop(): the links come back with the same names).
    bool start() {
        if (dir_.empty()) return false;
        std::error_code ec;
        std::filesystem::remove(near(), ec);
        std::filesystem::remove(far(), ec);
        const std::string a = "pty,raw,echo=0,link=" + near();
        const std::string b = "pty,raw,echo=0,link=" + far();
        pid_ = spawn({"/usr/bin/socat", a, b});
        for (int i = 0; i < 100; ++i) {
            if (std::filesystem::exists(near(), ec) && std::filesystem::exists(far(), ec))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop();
        return false;
    }
    // Ends socat: both pseudo-terminals go away, as when a USB adapter is pulled.
    void stop() { reap(pid_); }

    // Runs `command` (sh) in the pair's folder on the far end, its messages discarded (lrzsz:
    // "sz FILE"); stopFar() or the destructor ends it. A second socat joins the far end to the
    // program's pipes, as a board's UART is joined to its console: lrzsz flushes its terminal as
    // it exits, and on a pseudo-terminal, which drains at once, that drops its last answer
    // (XMODEM's final ACK, ZMODEM's "OO") before the cable has carried it.
    void runOnFar(const std::string& command) {
        std::ofstream(dir_ + "/far.sh") << "exec 2>/dev/null\n" << command << "\n";
        farPid_ = spawn({"/usr/bin/socat", far() + ",raw,echo=0", "EXEC:/bin/sh far.sh,pipes"});
    }
    // Waits for the far program: its exit status, or −1 when it did not end in time.
    int waitFar(int ms = 60000) {
        for (int waited = 0; farPid_ > 0 && waited < ms; waited += 20) {
            int status = 0;
            if (::waitpid(farPid_, &status, WNOHANG) == farPid_) {
                farPid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void stopFar() { reap(farPid_); }

  private:
    pid_t spawn(std::vector<std::string> argv) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            if (::chdir(dir_.c_str()) != 0) ::_exit(127);
            // Never outlives a crashed test run for long.
            std::vector<std::string> all = {"/usr/bin/timeout", "--kill-after=5", "600"};
            all.insert(all.end(), argv.begin(), argv.end());
            std::vector<char*> args;
            for (std::string& s : all) args.push_back(s.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        return pid;
    }
    static void reap(pid_t& pid) {
        if (pid <= 0) return;
        const pid_t group = pid;
        pid = -1;
        ::kill(-group, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            int status = 0;
            if (::waitpid(group, &status, WNOHANG) == group) {
                ::kill(-group, SIGKILL);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-group, SIGKILL);
        ::waitpid(group, nullptr, 0);
    }

    std::string dir_;
    pid_t pid_ = -1, farPid_ = -1;
};

}  // namespace orv::test
