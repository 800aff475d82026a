#pragma once
// A host typed by the user: "host", "host:port", "[IPv6]" or "[IPv6]:port"; a bare IPv6 address
// (two colons or more) is a host without a port. A "telnet://" in front and one "/" behind are
// dropped, so a pasted link works. "ssh://[user@]host[:port]" asks for an SSH session.

#include <optional>
#include <string>
#include <string_view>

namespace orv::net {

struct HostPort {
    std::string host;  // without brackets
    int port = 0;      // 0: none given (the entry's port applies)
    bool ssh = false;  // "ssh://" in front
    std::string user;  // SSH only: the user before "@" (empty: none given)
    bool operator==(const HostPort&) const = default;
};

// The host and port of `text`, or nothing with the reason in `error` (when given): an empty
// host, blanks or control characters inside it, an unclosed bracket, or a port that is not a
// number from 1 to 65535.
std::optional<HostPort> parseHostPort(std::string_view text, std::string* error = nullptr);

// The form parseHostPort reads back: "host", "host:port", "[v6]:port", "ssh://user@host:port".
std::string formatHostPort(const HostPort& hp);

}  // namespace orv::net
