/*
 * Turns the start and end character settings into bytes; a leading caret reads the next byte
 * through caret().
 */
#include "xfer/AsciiOptions.h"

namespace orv::xfer {

namespace {

// Only the second byte counts: "^Q" is 81 − 64 = 17, and "^Q1" gives 17 too.
uint8_t caret(std::string_view text) {
    uint8_t second = text.size() > 1 ? uint8_t(text[1]) : 0;
    return uint8_t(second - 64);
}

}  // namespace

uint8_t decodeAsciiStartChar(std::string_view text) {
    if (text.empty()) return 0;
    if (text[0] == '^') return caret(text);
    return uint8_t(text[0]);
}

std::optional<uint8_t> decodeAsciiEndChar(std::string_view text) {
    if (text.empty() || text[0] != '^') return std::nullopt;
    return caret(text);
}

}  // namespace orv::xfer
