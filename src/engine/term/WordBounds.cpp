/*
 * Finds the columns of the word around a column: cells are classed blank (space, zero or past the
 * line's length), word (ASCII letters, digits, bytes from 128, or bytes in extra) or other, and
 * the span grows both ways over same-class cells.
 */
#include "term/WordBounds.h"

#include <algorithm>

namespace orv::term {

namespace {

enum class CellClass { Blank, Word, Other };

CellClass classOf(const ScreenLine& line, int column, std::string_view extra) {
    if (column >= line.length) return CellClass::Blank;
    const uint8_t c = line.text[static_cast<std::size_t>(column)];
    if (c == ' ' || c == 0) return CellClass::Blank;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128 ||
        extra.find(static_cast<char>(c)) != std::string_view::npos)
        return CellClass::Word;
    return CellClass::Other;
}

}  // namespace

ColumnSpan wordAt(const ScreenLine& line, int column, int columns, std::string_view extra) {
    columns = std::clamp(columns, 1, kLineCells);
    column = std::clamp(column, 0, columns - 1);
    const CellClass cls = classOf(line, column, extra);
    ColumnSpan span{column, column + 1};
    // An other cell selects only itself; a blank run is spanned like a word.
    if (cls == CellClass::Other) return span;
    while (span.from > 0 && classOf(line, span.from - 1, extra) == cls) --span.from;
    while (span.to < columns && classOf(line, span.to, extra) == cls) ++span.to;
    return span;
}

}  // namespace orv::term
