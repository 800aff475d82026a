#pragma once
// Real protocol peers on loopback for the tests: inetutils telnetd (a shell, or the real login),
// rsh-redone and netkit rlogind. Each runs under socat on 127.0.0.1 at a port chosen at run time,
// in its own process group, and is stopped by that group's id when the object goes away.

#include <string>
#include <vector>

namespace orv::test {

class Peer {
  public:
    enum class Kind { TelnetdShell, TelnetdLogin, Rlogind, RlogindNetkit };

    // Starts the peer and waits until it accepts connections. On failure ok() is false and
    // error() says why (a missing package names the package to install).
    explicit Peer(Kind kind);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // The shell peer's working folder (its $HOME and current directory).
    const std::string& workDir() const { return workDir_; }

    static constexpr const char* kUser = "peertest";
    static constexpr const char* kPassword = "peertest";

  private:
    bool start(const std::string& program);
    void stop();
    std::string runDir_;
    std::string workDir_;
    int port_ = 0;
    int pid_ = -1;
    std::string error_;
};

// A free TCP port on 127.0.0.1 (bound and released).
int freeLoopbackPort();
// Starts argv (a full path first) under `timeout` as the leader of its own process group, so a
// server never outlives a crashed test run for long. Returns its pid once 127.0.0.1:port takes
// connections, or -1 when it exits first (the port was taken) or does not listen within 5 s.
int startServerGroup(const std::vector<std::string>& argv, int port);
// Stops a group started by startServerGroup: SIGTERM, up to 3 s to go, then SIGKILL for the
// rest. Sets pid to -1.
void stopServerGroup(int& pid);
// Runs a shell command; returns its exit status.
int runCommand(const std::string& command);
// The account the login peers use (Peer::kUser, password Peer::kPassword), made when missing;
// an error text when that fails.
std::string ensureTestUser();

}  // namespace orv::test
