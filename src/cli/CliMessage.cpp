#include "cli/CliMessage.h"

#include <cstdint>
#include <ostream>

namespace orv::cli {

namespace {

// The length of the valid UTF-8 sequence at the start of `s` whose code point is not a control
// character, or 0.
std::size_t printableSequence(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(0);
    std::size_t length = 0;
    uint32_t cp = 0, min = 0;
    if (lead >= 0x20 && lead < 0x7f) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2, cp = lead & 0x1f, min = 0x80;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3, cp = lead & 0x0f, min = 0x800;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4, cp = lead & 0x07, min = 0x10000;
    else return 0;
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i) & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    if (cp >= 0x80 && cp <= 0x9f) return 0;  // C1 controls
    return length;
}

}  // namespace

std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = printableSequence(text.substr(i))) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        const auto b = static_cast<uint8_t>(text[i++]);
        switch (b) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

void printError(std::ostream& err, std::string_view message) {
    err << "orvanta-cli: " << escaped(message) << "\n";
}

}  // namespace orv::cli
