#pragma once
// Word and line bounds for double- and triple-click selection on one screen line.

#include <string_view>

#include "term/ScreenModel.h"

namespace orv::term {

// Characters besides letters and digits that belong to a word by default (paths, URLs, mail
// addresses and host names select whole).
inline constexpr std::string_view kDefaultWordCharacters = "_-.,/:~@";

struct ColumnSpan {
    int from = 0;  // first column
    int to = 0;    // one past the last column
    bool operator==(const ColumnSpan&) const = default;
};

// The run of cells around `column` that belong together: word characters (ASCII letters and
// digits, every byte from 128 up — the accented letters of both code pages — and `extra`), or a
// run of blanks; any other character stands alone. Cells at or past the line's length count as
// blanks. The column is clamped into 0..columns − 1.
ColumnSpan wordAt(const ScreenLine& line, int column, int columns,
                  std::string_view extra = kDefaultWordCharacters);

}  // namespace orv::term
