/*
 * Starts real telnet and rlogin servers on loopback for tests and provides process helpers that
 * CupsPeer also uses. Peer's constructor checks for the needed packages, then prepares what its
 * kind needs: a shell wrapper, the test account, or an unpacked netkit binary. start() then runs
 * the program under socat through startServerGroup, which waits until the port takes connections.
 * stopServerGroup signals the whole process group. Each Peer has its own temporary folder, which
 * the destructor removes.
 */
#include "Peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace orv::test {

namespace {

bool portAccepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Returns an empty string when path exists, and otherwise a text naming the package to install.
std::string needsPackage(const char* path, const char* package) {
    return fs::exists(path) ? std::string()
                            : std::string(path) + " is missing: install the Debian package " +
                                  package + " (scripts/install-deps.sh does)";
}

}  // namespace

// The test account for login and rlogin; ~/.rhosts lets any local user in from loopback.
std::string ensureTestUser() {
    // When id finds the user, useradd is skipped. The password, .rhosts and .hushlogin steps that
    // follow have their results ignored.
    if (runCommand("id peertest >/dev/null 2>&1 || useradd -m -s /bin/bash peertest") != 0)
        return "cannot create the test user peertest (tests run as root)";
    runCommand("echo peertest:peertest | chpasswd");
    runCommand(
        "h=$(getent passwd peertest | cut -d: -f6) && printf 'localhost +\\n127.0.0.1 +\\n' > "
        "$h/.rhosts"
        " && chown peertest: $h/.rhosts && chmod 600 $h/.rhosts && touch $h/.hushlogin"
        " && chown peertest: $h/.hushlogin");
    return {};
}

// Returns -1 when the shell did not exit normally, for example when a signal killed it.
int runCommand(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding to port 0 makes the kernel pick a port, and getsockname reads it back. Once the socket
// is closed, another process can take the port before the server binds it, which is why start()
// retries.
int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

Peer::Peer(Kind kind) {
    char tmpl[] = "/tmp/orvanta-peer-XXXXXX";
    // mkdtemp fills in the X's of tmpl and returns it on success.
    runDir_ = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    workDir_ = runDir_ + "/work";
    fs::create_directories(workDir_);
    // socat is needed by every kind, so it is checked before the switch.
    if (auto e = needsPackage("/usr/bin/socat", "socat"); !e.empty()) {
        error_ = e;
        return;
    }

    std::string program;
    switch (kind) {
        case Kind::TelnetdShell: {
            if (auto e = needsPackage("/usr/sbin/telnetd", "inetutils-telnetd"); !e.empty()) {
                error_ = e;
                return;
            }
            // telnetd -E runs this on the pty: no login, prompt "$ " from dash.
            std::string wrap = runDir_ + "/shell.sh";
            // The wrapper sets the prompt, HOME, PATH, a C locale and a default TERM of vt100,
            // changes into workDir_, and replaces itself with an interactive sh.
            std::ofstream(wrap)
                << "#!/bin/sh\n"
                   "export PS1='$ ' HOME='"
                << workDir_
                << "' PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C LC_ALL=C\n"
                   "export TERM=${TERM:-vt100}\n"
                   "cd '"
                << workDir_
                << "' || exit 1\n"
                   "exec /bin/sh -i\n";
            fs::permissions(wrap,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
            program = "/usr/sbin/telnetd -h -E " + wrap;
            break;
        }
        case Kind::TelnetdLogin:
            if (auto e = needsPackage("/usr/sbin/telnetd", "inetutils-telnetd"); !e.empty()) {
                error_ = e;
                return;
            }
            if (auto e = ensureTestUser(); !e.empty()) {
                error_ = e;
                return;
            }
            // Plain telnetd runs the system login, which needs the peertest account.
            program = "/usr/sbin/telnetd";
            break;
        case Kind::Rlogind:
            if (auto e = needsPackage("/usr/sbin/in.rlogind", "rsh-redone-server"); !e.empty()) {
                error_ = e;
                return;
            }
            if (auto e = ensureTestUser(); !e.empty()) {
                error_ = e;
                return;
            }
            program = "/usr/sbin/in.rlogind";
            break;
        case Kind::RlogindNetkit: {
            // netkit's rlogind conflicts with rsh-redone's package, so it is unpacked, not
            // installed.
            if (auto e = ensureTestUser(); !e.empty()) {
                error_ = e;
                return;
            }
            // The folder is fixed and outlives the Peer, so the unpacked binary is reused and the
            // download happens only when it is missing.
            const std::string dir = "/tmp/orvanta-netkit-rlogind";
            program = dir + "/root/usr/sbin/in.rlogind";
            if (!fs::exists(program)) {
                std::string cmd = "mkdir -p " + dir + " && cd " + dir +
                                  " && apt-get download -q rsh-server >download.log 2>&1"
                                  " && dpkg-deb -x rsh-server_*.deb root";
                if (runCommand(cmd) != 0 || !fs::exists(program)) {
                    error_ =
                        "cannot unpack netkit rlogind (apt-get download rsh-server) into " + dir;
                    return;
                }
            }
            break;
        }
    }
    // The result is not checked here, because a failure already shows in error_.
    start(program);
}

bool Peer::start(const std::string& program) {
    // Up to 5 attempts, each on a new port, in case another process took the port between
    // freeLoopbackPort and socat's bind.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freeLoopbackPort();
        // socat listens on loopback only and forks once per connection. With nofork, the program
        // works on the connection directly.
        pid_ = startServerGroup(
            {"/usr/bin/socat", "-d",
             "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork",
             "EXEC:" + program + ",nofork"},
            port_);
        if (pid_ > 0) return true;
    }
    error_ = "the peer did not start listening (" + program + ")";
    return false;
}

void Peer::stop() { stopServerGroup(pid_); }

// The timeout prefix ends a forgotten group after 900 s and sends SIGKILL 5 s later if it is still
// there. args points into full, which stays alive until execv.
int startServerGroup(const std::vector<std::string>& argv, int port) {
    std::vector<std::string> full = {"timeout", "--kill-after=5", "900"};
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (std::string& a : full) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::execv("/usr/bin/timeout", args.data());
        ::_exit(127);
    }
    // Waits up to 100 × 50 ms = 5 s for the port to accept.
    int leader = pid;
    for (int i = 0; i < 100; ++i) {
        if (portAccepts(port)) return leader;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return -1;  // it gave up (port taken)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Not listening after 5 s, so the whole group is stopped.
    stopServerGroup(leader);
    return -1;
}

// pid is cleared before signalling, so repeated calls do nothing. The negative id reaches the
// whole group, including the connections socat forked.
void stopServerGroup(int& pid) {
    if (pid <= 0) return;
    const pid_t group = pid;
    pid = -1;
    ::kill(-group, SIGTERM);
    bool reaped = false;
    for (int i = 0; i < 30 && !reaped; ++i) {
        int status = 0;
        reaped = ::waitpid(group, &status, WNOHANG) == group;
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(-group, SIGKILL);  // whatever is left of the group
    if (!reaped) ::waitpid(group, nullptr, 0);
}

// Stops the server, then deletes runDir_ and ignores errors through ec.
Peer::~Peer() {
    stop();
    std::error_code ec;
    fs::remove_all(runDir_, ec);
}

}  // namespace orv::test
