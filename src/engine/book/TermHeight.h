#pragma once
// The rule for an entry's terminal rows (term_height): the terminal has 24 to 99 rows, and 0
// stands for 24. Every check of the field's range goes through here.

namespace orv::book {

inline constexpr int kMinTermRows = 24;
inline constexpr int kMaxTermRows = 99;
inline constexpr int kDefaultTermRows = 24;

// True for 0 (the default, 24 rows) and for kMinTermRows..kMaxTermRows.
constexpr bool isValidTermHeight(int termHeight) {
    return termHeight == 0 || (termHeight >= kMinTermRows && termHeight <= kMaxTermRows);
}

}  // namespace orv::book
