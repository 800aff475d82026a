/*
 * Shared cursor moves and line edits for the one-letter emulations, all working on the terminal's
 * ScreenModel. The cursor column is first clamped to a cell index, because a deferred wrap can
 * leave it at the screen width. Row bounds use the bottom scroll margin turned into a 0-based row.
 * Edits that move cells within a line call breakWide and moveCodes alongside the text and
 * attribute copies, then mark the row so it is repainted.
 */
#include "term/OneLetterEdits.h"

#include <algorithm>

#include "term/Terminal.h"

namespace orv::term {
namespace {

// marginBottom is 1-based and clamped to the screen first: with 24 rows, a margin of 30 gives row
// 23 and a margin of 0 gives row 0.
int bottomMarginRow(const ScreenModel& s) { return std::clamp(s.marginBottom, 1, s.rows()) - 1; }

// The cursor column as a cell index: a deferred wrap leaves it at columns, never past 132.
int cursorCell(const ScreenModel& s) { return std::clamp(s.cursorCol, 0, kLineCells); }

// The range is cut to the screen, so callers may pass rows outside it; an empty range marks
// nothing.
void markRows(ScreenModel& s, int from, int to) {
    for (int r = std::max(from, 0); r <= std::min(to, s.rows() - 1); ++r) s.markRow(r);
}

}  // namespace

void cursorDownToMargin(Terminal& t) {
    ScreenModel& s = t.screen();
    // A cursor already at or below the margin row does not move.
    if (s.cursorRow < bottomMarginRow(s)) ++s.cursorRow;
}

void cursorForwardWrapping(Terminal& t) {
    ScreenModel& s = t.screen();
    // With autowrap and 80 columns, column 79 gives 80, which becomes column 0 one row down. A
    // deferred wrap at column 80 gives 81, which becomes column 1.
    int col = cursorCell(s) + 1;
    if (t.modes().autowrap) {
        const int bottom = bottomMarginRow(s);
        while (col >= s.columns()) {
            col -= s.columns();
            if (s.cursorRow < bottom) ++s.cursorRow;
        }
    }
    // Without autowrap, this cap is the only limit, so the column may pass the screen width.
    col = std::min(col, kLineCells - 1);
    s.cursorCol = col;
}

void eraseLineFromCursor(Terminal& t) {
    ScreenModel& s = t.screen();
    s.eraseToEndOfLine(s.cursorRow, cursorCell(s));
    s.markRow(s.cursorRow);
}

void eraseToEndOfScreen(Terminal& t, int pushAtHome) {
    ScreenModel& s = t.screen();
    // Only an exact home position triggers the push; the raw cursorCol is checked, not the clamped
    // cell.
    if (pushAtHome > 0 && s.cursorRow == 0 && s.cursorCol == 0) {
        s.pushScreenToHistory(std::min(pushAtHome, s.rows()));
        s.damage().markAll();
    }
    eraseLineFromCursor(t);
    for (int r = s.cursorRow + 1; r < s.rows(); ++r) {
        s.eraseToEndOfLine(r, 0);
        s.markRow(r);
    }
}

void clearScreenIntoHistory(Terminal& t) {
    ScreenModel& s = t.screen();
    s.setCursor(0, 0);
    s.pushScreenToHistory(s.rows());
    for (int r = 0; r < s.rows(); ++r) s.eraseToEndOfLine(r, 0);
    s.damage().markAll();
}

void insertLineAtCursor(Terminal& t) {
    ScreenModel& s = t.screen();
    s.insertLines(s.cursorRow, 1);
    // The upper bound is at least the cursor row, so a cursor below the region still has its own
    // row marked.
    markRows(s, s.cursorRow, std::max(bottomMarginRow(s), s.cursorRow));
}

void deleteLineAtCursor(Terminal& t) {
    ScreenModel& s = t.screen();
    s.deleteLines(s.cursorRow, 1);
    markRows(s, s.cursorRow, std::max(bottomMarginRow(s), s.cursorRow));
}

void deleteCharacter(Terminal& t) {
    ScreenModel& s = t.screen();
    const int col = cursorCell(s);
    ScreenLine& line = s.rowLine(s.cursorRow);
    const int length = std::clamp<int>(line.length, 0, kLineCells);
    // A cursor on or past the end of the text finds nothing to delete.
    if (col >= length) return;
    uint8_t* attrs = s.rowAttrs(s.cursorRow);
    // The cells after the cursor move one left; the last meaningful cell becomes blank. Deleting
    // the last character of a line also blanks it, so a repaint cannot bring it back.
    const int slot = s.slotOfRow(s.cursorRow);
    s.breakWide(slot, col, col + 1);
    // These are the same columns and count as the text and attribute copies below. With length 10
    // and col 3, cells 4..9 move to 3..8, cell 9 blanks and the length becomes 9.
    s.moveCodes(slot, col, col + 1, length - col - 1);
    std::copy(line.text.begin() + col + 1, line.text.begin() + length, line.text.begin() + col);
    std::copy(attrs + col + 1, attrs + length, attrs + col);
    line.text[length - 1] = ' ';
    attrs[length - 1] = 0;
    line.length = static_cast<int16_t>(length - 1);
    s.markRow(s.cursorRow);
}

void insertBlankCell(Terminal& t) {
    ScreenModel& s = t.screen();
    const int col = cursorCell(s);
    // The shift stops at the screen width, not at kLineCells.
    const int end = s.columns();  // a cell pushed past the last column is dropped
    if (col >= end) return;
    ScreenLine& line = s.rowLine(s.cursorRow);
    uint8_t* attrs = s.rowAttrs(s.cursorRow);
    const int slot = s.slotOfRow(s.cursorRow);
    s.breakWide(slot, col, col);
    s.breakWide(slot, end - 1, end - 1);
    s.moveCodes(slot, col + 1, col, end - 1 - col);
    // Copying backward lets the overlapping move run right to left without overwriting cells
    // before they are read. With 80 columns and col 5, cells 5..78 move to 6..79 and the old cell
    // 79 is lost.
    std::copy_backward(line.text.begin() + col, line.text.begin() + end - 1,
                       line.text.begin() + end);
    std::copy_backward(attrs + col, attrs + end - 1, attrs + end);
    line.text[col] = ' ';
    attrs[col] = 0;
    if (line.length < end) ++line.length;
    s.markRow(s.cursorRow);
}

}  // namespace orv::term
