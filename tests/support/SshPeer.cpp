/*
 * Sets up and runs a private sshd for the tests. The constructor makes a temporary folder, checks
 * for sshd and the test user, and makes four ed25519 key pairs: two host keys, a plain client key
 * and a passphrase-protected client key. It writes both client public keys to authorized_keys and
 * then starts the server. The first failure stops setup and leaves its message in error_, which
 * ok() reports. start() writes a fresh sshd_config for a newly chosen port on each attempt, and
 * the destructor stops the server before removing the folder.
 */
#include "SshPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Peers.h"

namespace fs = std::filesystem;

namespace orv::test {

namespace {

// A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string firstLine(std::string text) {
    if (auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    return text;
}

// "type base64" of a .pub file (without its comment).
std::string keyOf(const std::string& pubFile) {
    // Only the first line counts. A line "ssh-ed25519 <blob> orvanta-test" yields "ssh-ed25519
    // <blob>", because the comment word is never read.
    std::istringstream in(firstLine(readFile(pubFile)));
    std::string type, blob;
    in >> type >> blob;
    return type + " " + blob;
}

}  // namespace

// Old files are removed first: with stdin at /dev/null, ssh-keygen would otherwise fail at its
// overwrite question. An empty passphrase gives an unencrypted key.
bool makeKeyPair(const std::string& path, const std::string& passphrase) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path + ".pub", ec);
    return runCommand("ssh-keygen -q -t ed25519 -C orvanta-test -N '" + passphrase + "' -f '" +
                      path + "' </dev/null >/dev/null 2>&1") == 0;
}

SshPeer::SshPeer(std::string extraConfig) : extraConfig_(std::move(extraConfig)) {
    char tmpl[] = "/tmp/orvanta-sshd-XXXXXX";
    dir_ = ::mkdtemp(tmpl) ? tmpl : "";
    if (dir_.empty()) {
        error_ = "cannot make a temporary folder";
        return;
    }
    // sshd reads the authorized keys as the user it logs in.
    ::chmod(dir_.c_str(), 0755);
    if (!fs::exists("/usr/sbin/sshd")) {
        error_ =
            "/usr/sbin/sshd is missing: install the Debian package openssh-server "
            "(scripts/install-deps.sh does)";
        return;
    }
    if (auto e = ensureTestUser(); !e.empty()) {
        error_ = e;
        return;
    }
    // sshd's privilege separation folder (the package's service makes it at boot).
    std::error_code ec;
    fs::create_directories("/run/sshd", ec);
    if (!makeKeyPair(dir_ + "/host_key") || !makeKeyPair(dir_ + "/other_host_key") ||
        !makeKeyPair(clientKey()) || !makeKeyPair(lockedClientKey(), kPassphrase)) {
        error_ = "ssh-keygen failed (install openssh-client)";
        return;
    }
    // Each .pub ends in a newline, so the two keys land on separate lines.
    std::ofstream(dir_ + "/authorized_keys")
        << readFile(clientKey() + ".pub") << readFile(lockedClientKey() + ".pub");
    ::chmod((dir_ + "/authorized_keys").c_str(), 0644);
    // The result is not checked here; start() records its own failure in error_.
    start();
}

SshPeer::~SshPeer() {
    stop();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

// The bracketed host:port form is how known_hosts names a host on a port other than 22.
std::string SshPeer::knownHostsLine() const {
    return "[127.0.0.1]:" + std::to_string(port_) + " " + keyOf(dir_ + "/host_key.pub");
}

// other_host_key is never given to sshd, so this line names a key the server does not present.
std::string SshPeer::otherKnownHostsLine() const {
    return "[127.0.0.1]:" + std::to_string(port_) + " " + keyOf(dir_ + "/other_host_key.pub");
}

std::string SshPeer::log() const { return readFile(dir_ + "/sshd.log"); }

// Each attempt takes a new port and rewrites the whole config. extraConfig_ must end in a newline,
// since "Port" follows it directly.
bool SshPeer::start() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freeLoopbackPort();
        const std::string config = dir_ + "/sshd_config";
        // sshd takes the first value of a keyword: the caller's lines go first.
        std::ofstream(config) << extraConfig_ << "Port " << port_
                              << "\n"
                                 "ListenAddress 127.0.0.1\n"
                                 "HostKey "
                              << dir_ << "/host_key\nPidFile " << dir_
                              << "/sshd.pid\n"
                                 "AuthorizedKeysFile "
                              << dir_
                              << "/authorized_keys\n"
                                 "AllowUsers "
                              << Peer::kUser
                              << "\n"
                                 "StrictModes no\n"
                                 "UsePAM no\n"
                                 "PubkeyAuthentication yes\n"
                                 "PasswordAuthentication yes\n"
                                 "KbdInteractiveAuthentication no\n"
                                 "PermitRootLogin no\n"
                                 "PrintMotd no\n"
                                 "PrintLastLog no\n"
                                 "UseDNS no\n"
                                 "LogLevel VERBOSE\n";
        // -D keeps sshd in the foreground so its process can be stopped, and -E sends its log to
        // the file that log() reads. A pid above zero counts as listening.
        pid_ = startServerGroup({"/usr/sbin/sshd", "-D", "-f", config, "-E", dir_ + "/sshd.log"},
                                port_);
        if (pid_ > 0) return true;
    }
    // After five failed attempts, the sshd log is added to the message.
    error_ = "sshd did not start listening: " + log();
    return false;
}

void SshPeer::stop() { stopServerGroup(pid_); }

}  // namespace orv::test
