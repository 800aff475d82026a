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
    if (lead >= 0x20 && lead < 0x7f) return 1;
    // Lead bytes of 2-, 3- and 4-byte sequences, the bits they carry and the smallest code point
    // each length may encode (smaller ones are overlong).
    struct Form {
        uint8_t first, last, bits;
        std::size_t length;
        uint32_t min;
    };
    static constexpr Form kForms[] = {
        {0xc2, 0xdf, 0x1f, 2, 0x80}, {0xe0, 0xef, 0x0f, 3, 0x800}, {0xf0, 0xf4, 0x07, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& f : kForms)
        if (lead >= f.first && lead <= f.last) form = &f;
    if (!form) return 0;
    const std::size_t length = form->length;
    const uint32_t min = form->min;
    uint32_t cp = lead & form->bits;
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
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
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
