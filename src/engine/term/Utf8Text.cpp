/*
 * Encodes code points as one to four UTF-8 bytes, and decodes text through the streaming decoder,
 * which turns each ill-formed part into U+FFFD; decoding is refused when that gives more U+FFFD
 * than the text itself spells out, and such text passes the code-page conversion unchanged.
 */
#include "term/Utf8Text.h"

#include "term/Utf8Decoder.h"

namespace orv::term {

void appendUtf8(std::string& out, char32_t ch) {
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) ch = 0xFFFD;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        // Example: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

std::optional<std::u32string> fromUtf8(std::string_view text) {
    std::u32string out;
    Utf8Decoder decoder;
    const auto put = [&](char32_t c) { out += c; };
    for (char c : text) decoder.feed(static_cast<uint8_t>(c), put);
    decoder.flush(put);
    // Well-formed when every U+FFFD decoded was one the text itself holds.
    std::size_t sent = 0;
    // A lone byte 0xC3 followed by 'A' holds no encoded U+FFFD yet decodes to U+FFFD and 'A', so
    // the counts differ and nothing is returned.
    for (auto at = text.find("\xEF\xBF\xBD"); at != std::string_view::npos;
         at = text.find("\xEF\xBF\xBD", at + 3))
        ++sent;
    std::size_t decoded = 0;
    for (char32_t c : out) decoded += c == kReplacementChar;
    if (decoded != sent) return std::nullopt;
    return out;
}

std::string toCodePage(std::string_view utf8, CodePage page) {
    const auto chars = fromUtf8(utf8);
    if (!chars) return std::string(utf8);
    std::string out;
    for (char32_t c : *chars) {
        const int b = fromUnicode(c, page);
        // fromUnicode gives a negative value for a character the page has no byte for.
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

}  // namespace orv::term
