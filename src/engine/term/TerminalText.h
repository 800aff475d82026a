#pragma once
// Text stored at once, for the dispatcher's fast paths and for the emulations' direct reading of
// control sequences, inline in both: a character or a word between two sequences is among the
// most frequent things a host sends.

#include <algorithm>
#include <cstring>

#include "term/Terminal.h"

namespace orv::term {

inline bool isAsciiPrintable(uint8_t b) { return b >= 32 && b < 127; }

inline bool Terminal::watchingLines() const {
    return wait_ != &defaultWait_ && wait_->watchingLines();
}

inline bool Terminal::copiesText() const {
    const bool lineDrawing = modes_.activeSet == 0 ? modes_.g0LineDrawing : modes_.g1LineDrawing;
    return modes_.autowrap && !modes_.insertMode && !lineDrawing;
}

// len bytes at col of the cursor row, where they fit; the cursor goes after them.
inline void Terminal::storeOnCursorRow(int col, const uint8_t* p, std::size_t len) {
    ScreenModel& s = screen_;
    const int slot = s.slotOfRow(s.cursorRow);
    ScreenLine& l = s.line(slot);
    uint8_t* attrs = s.attrs(slot) + col;
    s.breakWide(slot, col, col + static_cast<int>(len));
    if (len == 1) {  // a character between control sequences: no library call for one byte
        l.text[static_cast<std::size_t>(col)] = p[0];
        attrs[0] = s.currentAttr;
    } else {
        std::memcpy(l.text.data() + col, p, len);
        std::memset(attrs, s.currentAttr, len);
    }
    s.cursorCol = col + static_cast<int>(len);
    l.length = static_cast<int16_t>(std::max<int>(l.length, s.cursorCol));
    s.markRow(s.cursorRow);
}

// Only where printRun() copies: nothing watches the lines and copiesText() holds; text that
// fits on the line at the cursor without a return pending is stored at once.
inline std::size_t Terminal::textBeforeSequence(const uint8_t* p, std::size_t n) {
    std::size_t len = 0;
    while (len < n && isAsciiPrintable(p[len])) ++len;
    if (len == 0 || n - len < 3 || p[len] != 27 || p[len + 1] != '[') return 0;
    if (watchingLines() || !copiesText()) return 0;
    const ScreenModel& s = screen_;
    if (s.crPending ||
        s.cursorCol > s.columns() - static_cast<int>(len))  // a return or a wrap on the way
        copyText(p, len);
    else
        storeOnCursorRow(s.cursorCol, p, len);
    return len;
}

}  // namespace orv::term
