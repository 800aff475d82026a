// A known_hosts file's text (a file anyone may have edited): the lookup of a host and the
// matching of every host field never fail, and a result names a line that exists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/KnownHostsText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto hashed = [](std::string_view field, std::string_view name) {
        return field.size() == name.size() + 3;
    };
    int lines = 1;
    for (char c : text) lines += c == '\n';
    for (const char* name : {"host.example", "[127.0.0.1]:2222", ""}) {
        const auto m = orv::net::findKnownHost(text, name, "ssh-ed25519", "AAAA", hashed);
        if (m.line < 0 || m.line > lines) std::abort();
        orv::net::knownHostFieldMatches(text.substr(0, 200), name, hashed);
    }
    return 0;
}
