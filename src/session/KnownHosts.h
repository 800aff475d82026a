#pragma once
// The user's OpenSSH known_hosts file (~/.ssh/known_hosts, the one the ssh command uses): looks a
// server's key up by host name and port (net::findKnownHost reads the text; hashed names are
// checked here with HMAC-SHA1), and adds a key the user accepted.

#include <QString>
#include <string>

namespace orv::session {

struct HostKeyCheck {
    // In the order of net::KnownHostMatch::Result.
    enum class Result { Known, Unknown, Changed, Revoked };
    Result result = Result::Unknown;
    int line = 0;  // Changed, Revoked: the line (from 1) holding the host's other key
};

class KnownHosts {
  public:
    // The ssh command's file: ~/.ssh/known_hosts.
    static QString userFile();
    // The name a host is recorded under: "host" on port 22, "[host]:port" elsewhere.
    static std::string lookupName(const std::string& host, int port);
    // Whether a host field ("name,*.example.org,!bad" or "|1|salt|hash") matches lookupName.
    static bool hostMatches(const std::string& field, const std::string& name);

    // keyType: "ssh-ed25519" and the like; keyBase64: the public key blob in base64.
    static HostKeyCheck check(const QString& file, const std::string& host, int port,
                              const std::string& keyType, const std::string& keyBase64);
    // Appends the key; the file is replaced at once (a temporary file beside it, renamed), and
    // its folder made (mode 700) when missing. False with *error set when that fails.
    static bool add(const QString& file, const std::string& host, int port,
                    const std::string& keyType, const std::string& keyBase64, QString* error);
};

}  // namespace orv::session
