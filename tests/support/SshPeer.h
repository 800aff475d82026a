#pragma once
// A private OpenSSH server for the tests: /usr/sbin/sshd on 127.0.0.1 at a port chosen at run
// time, with its own configuration, host key and authorized keys in a temporary folder. It logs
// in the test user (Peer::kUser) with the client key, the passphrase-protected client key or the
// password, and is stopped (its process group) when the object goes away.

#include <string>

namespace orv::test {

class SshPeer {
  public:
    // extraConfig: sshd_config lines that take precedence over the test's own.
    explicit SshPeer(std::string extraConfig = {});
    ~SshPeer();
    SshPeer(const SshPeer&) = delete;
    SshPeer& operator=(const SshPeer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    const std::string& dir() const { return dir_; }

    // The client keys the server accepts (OpenSSH format, each with its .pub beside it).
    std::string clientKey() const { return dir_ + "/client_key"; }
    std::string lockedClientKey() const { return dir_ + "/client_key_locked"; }
    static constexpr const char* kPassphrase = "open sesame";
    // The server's host key as a known_hosts line for 127.0.0.1 at this port.
    std::string knownHostsLine() const;
    // The same host with another key of the same type (a changed host key).
    std::string otherKnownHostsLine() const;
    // The sshd log (for failure messages).
    std::string log() const;

  private:
    bool start();
    void stop();
    std::string dir_;
    int port_ = 0;
    int pid_ = -1;
    std::string error_;
    std::string extraConfig_;
};

// Makes an ed25519 key pair at path (path and path.pub); false when ssh-keygen fails.
bool makeKeyPair(const std::string& path, const std::string& passphrase = {});

}  // namespace orv::test
