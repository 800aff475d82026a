// The VT100-family erase and edit sequences: ED, IL, DL, DCH, ICH, ECH (EL: Vt100DirectCsi.cpp).
#include <algorithm>

#include "term/SequenceText.h"
#include "term/Terminal.h"
#include "term/Vt100FamilyEmulation.h"

namespace orv::term {

// The first number of ED and EL, read whole (none is 0); -1 when the sequence is none of them:
// another marker, an intermediate byte, or the "?" form while selective erase is off.
int Vt100FamilyEmulation::eraseParameter(const SequenceText& s) const {
    const char* p = s.parameters();
    if (*p == '?') {
        if (!t_.modes().selectiveErase) return -1;
        ++p;
    }
    return isNumberList(p) ? leadingNumber(p) : -1;
}

// "0" at home first pushes the whole screen into the history, as "2" does. The screen then
// consists of new blank lines: erasing them again would change nothing.
void Vt100FamilyEmulation::eraseInDisplay(int parameter) {
    ScreenModel& scr = t_.screen();
    switch (parameter) {
        case 2:
            scr.cursorRow = 0;
            scr.cursorCol = 0;
            scr.pushScreenToHistory(scr.rows());
            break;
        case 0:
            if (scr.cursorRow == 0 && scr.cursorCol == 0) {
                scr.pushScreenToHistory(scr.rows());
                break;
            }
            scr.eraseToEndOfLine(scr.cursorRow, scr.cursorCol);
            for (int r = scr.cursorRow + 1; r < scr.rows(); ++r) scr.eraseToEndOfLine(r, 0);
            break;
        case 1:
            for (int r = 0; r < scr.cursorRow; ++r) scr.eraseToEndOfLine(r, 0);
            scr.eraseFromStartOfLine(scr.cursorRow, scr.cursorCol);
            break;
        default:
            return;
    }
    scr.damage().markAll();
}

// Lines are inserted and deleted inside the scroll region: the count never reaches past the
// bottom margin, and a cursor below the region changes nothing.
void Vt100FamilyEmulation::insertLines(int n) {
    ScreenModel& scr = t_.screen();
    n = std::min(n, scr.marginBottom - scr.cursorRow);
    if (n <= 0) return;
    scr.insertLines(scr.cursorRow, n);
    scr.damage().markAll();
}

void Vt100FamilyEmulation::deleteLines(int n) {
    ScreenModel& scr = t_.screen();
    n = std::min(n, scr.marginBottom - scr.cursorRow);
    if (n <= 0) return;
    scr.deleteLines(scr.cursorRow, n);
    scr.damage().markAll();
}

// The cells after the deleted ones move left, blanks fill the end; text left of the cursor keeps
// showing whatever the count.
void Vt100FamilyEmulation::deleteCharacters(int n) {
    ScreenModel& scr = t_.screen();
    ScreenLine& line = scr.rowLine(scr.cursorRow);
    uint8_t* attrs = scr.rowAttrs(scr.cursorRow);
    const int col = scr.cursorCol;
    const int length = std::min<int>(line.length, kLineCells);
    if (n <= 0 || length <= col) return;
    n = std::min(n, length - col);
    const int slot = scr.slotOfRow(scr.cursorRow);
    scr.breakWide(slot, col, col + n);
    scr.moveCodes(slot, col, col + n, length - col - n);
    for (int i = col; i < length; ++i) {
        if (i + n < length) {
            line.text[i] = line.text[i + n];
            attrs[i] = attrs[i + n];
        } else {
            line.text[i] = ' ';
            attrs[i] = 0;
        }
    }
    line.length = static_cast<int16_t>(length - n);
    scr.markRow(scr.cursorRow);
}

// Blanks open at the cursor; cells pushed to the right edge of the screen are dropped.
void Vt100FamilyEmulation::insertCharacters(int n) {
    ScreenModel& scr = t_.screen();
    ScreenLine& line = scr.rowLine(scr.cursorRow);
    uint8_t* attrs = scr.rowAttrs(scr.cursorRow);
    const int col = scr.cursorCol;
    const int columns = scr.columns();
    if (n < 1 || col >= columns) return;
    n = std::min(n, columns - col);
    const int slot = scr.slotOfRow(scr.cursorRow);
    scr.breakWide(slot, col, col);
    scr.breakWide(slot, columns - n, columns - n);
    scr.moveCodes(slot, col + n, col, columns - col - n);
    for (int i = columns - 1; i >= col + n; --i) {
        line.text[i] = line.text[i - n];
        attrs[i] = attrs[i - n];
    }
    std::fill_n(line.text.begin() + col, n, uint8_t(' '));
    std::fill_n(attrs + col, n, uint8_t(0));
    if (line.length < columns)
        line.length = static_cast<int16_t>(std::min(line.length + n, columns));
    scr.markRow(scr.cursorRow);
}

// ECH blanks cells without moving anything; the length stays.
void Vt100FamilyEmulation::eraseCharacters(int n) {
    ScreenModel& scr = t_.screen();
    const int col = scr.cursorCol;
    n = std::min(n, kLineCells - col);
    if (n <= 0) return;
    scr.eraseCells(scr.cursorRow, col, n);
    scr.markRow(scr.cursorRow);
}

}  // namespace orv::term
