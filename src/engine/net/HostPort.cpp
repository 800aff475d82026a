/*
 * Parses user-typed host text into a HostPort in steps. It trims blanks, strips an optional scheme
 * and one trailing slash, splits off an SSH user, then separates the host from the port by
 * brackets or by a single colon. Each part is validated, and the first failure is reported through
 * fail(). formatHostPort writes the form this parser reads back.
 */
#include "net/HostPort.h"

#include <algorithm>

namespace orv::net {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<HostPort> fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// 1..65535 in decimal digits only.
std::optional<int> parsePort(std::string_view s) {
    // At most five digits keeps value well inside int before the range check. Leading zeros pass,
    // so "00022" is 22, while "0" and "65536" fail.
    if (s.empty() || s.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
    return value;
}

bool validHost(std::string_view h) {
    // Bytes are compared as unsigned, so space, control bytes and DEL are refused while bytes
    // above 127 pass.
    return !h.empty() && std::none_of(h.begin(), h.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 127 || c == '[' || c == ']' || c == '/';
    });
}

// Removes `scheme` from the front of s, in any case.
bool takeScheme(std::string_view& s, std::string_view scheme) {
    if (s.size() < scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), s.begin(),
                    [](char a, char b) { return a == (b | 0x20) || a == b; }))
        return false;
    s.remove_prefix(scheme.size());
    return true;
}

}  // namespace

std::optional<HostPort> parseHostPort(std::string_view text, std::string* error) {
    std::string_view s = trim(text);
    HostPort hp;
    if (!takeScheme(s, "telnet://")) hp.ssh = takeScheme(s, "ssh://");
    if (!s.empty() && s.back() == '/') s.remove_suffix(1);
    if (hp.ssh) {
        // The last '@' splits, so everything before it, any earlier '@' included, becomes the
        // user.
        if (const auto at = s.rfind('@'); at != std::string_view::npos) {
            hp.user = std::string(s.substr(0, at));
            s.remove_prefix(at + 1);
            if (!validHost(hp.user)) return fail(error, "Not a valid user name");
        }
    }
    if (s.empty()) return fail(error, "No host given");

    std::string_view portText;
    bool hasPort = false;
    if (s.front() == '[') {
        const auto close = s.find(']');
        if (close == std::string_view::npos) return fail(error, "Missing ']' after the address");
        hp.host = std::string(s.substr(1, close - 1));
        std::string_view rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return fail(error, "Unexpected text after ']'");
            portText = rest.substr(1);
            hasPort = true;
        }
    } else {
        const auto first = s.find(':');
        // Exactly one colon means host:port; no colon, or two or more as in "fe80::1", leaves the
        // whole text as the host.
        if (first != std::string_view::npos && s.find(':', first + 1) == std::string_view::npos) {
            hp.host = std::string(s.substr(0, first));
            portText = s.substr(first + 1);
            hasPort = true;
        } else {
            hp.host = std::string(s);  // a name, an IPv4 address or a bare IPv6 address
        }
    }
    if (!validHost(hp.host)) return fail(error, "Not a valid host name");
    if (hasPort) {
        const auto port = parsePort(portText);
        if (!port) return fail(error, "The port must be a number from 1 to 65535");
        hp.port = *port;
    }
    return hp;
}

std::string formatHostPort(const HostPort& hp) {
    const bool v6 = hp.host.find(':') != std::string::npos;
    std::string out = hp.ssh ? "ssh://" : "";
    if (hp.ssh && !hp.user.empty()) out += hp.user + "@";
    // Brackets are added only when a port follows, so a bare IPv6 host stays unbracketed and reads
    // back through the two-colon rule.
    out += v6 && hp.port ? "[" + hp.host + "]" : hp.host;
    if (hp.port) out += ":" + std::to_string(hp.port);
    return out;
}

}  // namespace orv::net
