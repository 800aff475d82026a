/*
 * Matches a host name and server key against known_hosts text line by line. fieldsOf splits each
 * line on whitespace, and knownHostFieldMatches tests the host field through comma-separated
 * wildcard patterns or the caller's hashed matcher. findKnownHost then classifies the key.
 * Patterns are lower-cased before matching but the name is not, so callers pass a name built by
 * knownHostName.
 */
#include "net/KnownHostsText.h"

#include <cctype>
#include <vector>

namespace orv::net {

namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Shell-style "*" and "?" over the whole text.
bool wildcardMatch(std::string_view text, std::string_view pattern) {
    // A greedy match that remembers only the last '*': on a mismatch the star absorbs one more
    // text character and matching resumes after it. For example, "a.example.org" against
    // "*.example.org" fails at 'a', retries from t=1 and then matches to the end.
    std::size_t t = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t from = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > from) out.push_back(line.substr(from, i - from));
    }
    return out;
}

}  // namespace

std::string knownHostName(std::string_view host, int port) {
    if (port == 22 || port == 0) return lowered(host);
    return "[" + lowered(host) + "]:" + std::to_string(port);
}

bool knownHostFieldMatches(std::string_view field, std::string_view name,
                           const HashedHostMatcher& hashed) {
    // An empty matcher makes every hashed field a non-match.
    if (field.starts_with("|1|")) return hashed && hashed(field, name);
    bool matched = false;
    std::size_t from = 0;
    for (;;) {
        const auto comma = field.find(',', from);
        std::string pattern =
            lowered(field.substr(from, comma == std::string_view::npos ? comma : comma - from));
        const bool negated = !pattern.empty() && pattern[0] == '!';
        if (negated) pattern.erase(0, 1);
        // Empty entries, such as one between two commas, are skipped. For example,
        // "*.example.org,!bad.example.org" rejects "bad.example.org" even though the first pattern
        // matched it.
        if (!pattern.empty() && wildcardMatch(name, pattern)) {
            if (negated) return false;  // a negated match wins over everything
            matched = true;
        }
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return matched;
}

KnownHostMatch findKnownHost(std::string_view text, std::string_view name, std::string_view keyType,
                             std::string_view keyBase64, const HashedHostMatcher& hashed) {
    KnownHostMatch result;
    bool known = false;
    int lineNo = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        ++lineNo;
        const std::size_t nl = text.find('\n', at);
        const std::string_view line =
            text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
        std::vector<std::string_view> fs = fieldsOf(line);
        // fieldsOf yields only non-empty fields, so fs[0][0] exists; a line whose first field
        // starts with '#' is a comment.
        if (fs.empty() || fs[0][0] == '#') continue;
        std::string_view marker;
        if (fs[0][0] == '@') {
            marker = fs[0];
            fs.erase(fs.begin());
        }
        // The size check runs before any index into fs, which may be empty once the marker is
        // removed; a usable line needs host, type and key fields.
        if (fs.size() < 3 || marker == "@cert-authority") continue;
        if (!knownHostFieldMatches(fs[0], name, hashed)) continue;
        if (marker == "@revoked") {
            // A revoked key ends the search at once, whatever the key type and whatever lines came
            // before.
            if (fs[2] == keyBase64) return {KnownHostMatch::Result::Revoked, lineNo};
            continue;
        }
        if (!marker.empty() || fs[1] != keyType) continue;
        // Only the first differing line of this key type is recorded, and a matching line anywhere
        // overrides it after the loop.
        if (fs[2] == keyBase64)
            known = true;
        else if (result.result != KnownHostMatch::Result::Changed)
            result = {KnownHostMatch::Result::Changed, lineNo};
    }
    // A host may have several lines for one key type (old and new keys): any match is known.
    if (known) return {KnownHostMatch::Result::Known, 0};
    return result;
}

}  // namespace orv::net
