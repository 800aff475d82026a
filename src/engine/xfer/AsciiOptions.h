#pragma once
// The settings of an ASCII transfer, taken from the session entry by the runner, and the
// notation of its start and end characters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::xfer {

struct AsciiOptions {
    bool strip_lf = false;       // ascii_strip_lf: a line feed is sent as CR only
    std::string start_char;      // ascii_start_char, two bytes at most ("^Q", "A", "")
    std::string end_char;        // ascii_end_char
    uint32_t line_delay_ms = 0;  // ascii_line_delay: after each line end
    uint32_t char_delay_ms = 0;  // ascii_char_delay: before each byte
    int max_errors = 5;          // 0 is taken as 5

    int maxErrors() const { return max_errors <= 0 ? 5 : max_errors; }
};

// "^X" is the second byte minus 64 ("^M" is CR, "^m" is 45: no case folding). The start
// character may also be given as itself; empty is the zero byte.
uint8_t decodeAsciiStartChar(std::string_view text);
// As the start character, but only the "^" form counts: anything else is no end character.
std::optional<uint8_t> decodeAsciiEndChar(std::string_view text);

// What an upload sends at its end when no end character is set.
inline constexpr uint8_t kAsciiDefaultEnd = 0x03;

}  // namespace orv::xfer
