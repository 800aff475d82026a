#pragma once
// The text of an OpenSSH known_hosts file, without the file or the hashing: lines of
// "[marker] hosts keytype base64 [comment]", host fields as pattern lists ("*", "?", "!"
// negation, "[host]:port") or hashed ("|1|salt|hash": the caller's HMAC-SHA1 decides).
// "@cert-authority" lines are not host keys and are skipped; a matching "@revoked" key is
// reported as such.

#include <functional>
#include <string>
#include <string_view>

namespace orv::net {

struct KnownHostMatch {
    enum class Result { Known, Unknown, Changed, Revoked };
    Result result = Result::Unknown;
    int line = 0;  // Changed, Revoked: the line (from 1) holding the host's other key
};

// Whether a hashed host field ("|1|salt|hash") names `name`.
using HashedHostMatcher = std::function<bool(std::string_view field, std::string_view name)>;

// The name a host is recorded under: "host" on port 22 (or 0), "[host]:port" elsewhere; lower
// case.
std::string knownHostName(std::string_view host, int port);

// Whether a host field ("name,*.example.org,!bad" or "|1|salt|hash") matches `name`.
bool knownHostFieldMatches(std::string_view field, std::string_view name,
                           const HashedHostMatcher& hashed);

// Looks up a server's key (type "ssh-ed25519" and the like, blob in base64) under `name`.
KnownHostMatch findKnownHost(std::string_view text, std::string_view name, std::string_view keyType,
                             std::string_view keyBase64, const HashedHostMatcher& hashed);

}  // namespace orv::net
