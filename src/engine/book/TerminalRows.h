#pragma once
// The terminal height an entry's term_height stands for. Every user (the terminal, the window,
// the preferences, the command line, the entry's range check on load) takes it from here.

#include <algorithm>

namespace orv::book {

inline constexpr int kMinTerminalRows = 24;
inline constexpr int kMaxTerminalRows = 99;

// A term_height as the record allows it: 24 to 99, or 0 for 24.
constexpr bool isValidTermHeight(int termHeight) {
    return termHeight == 0 || (termHeight >= kMinTerminalRows && termHeight <= kMaxTerminalRows);
}

// The rows a term_height gives: 0 is 24, and a value out of range (only a damaged file or a wild
// caller holds one) is taken to the nearest of 24 and 99.
constexpr int terminalRows(int termHeight) {
    return termHeight <= 0 ? kMinTerminalRows
                           : std::clamp(termHeight, kMinTerminalRows, kMaxTerminalRows);
}

}  // namespace orv::book
