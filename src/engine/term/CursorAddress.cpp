/*
 * Takes the row and the column byte after a cursor-address command in two calls, and moves the
 * cursor once both are in.
 */
#include "term/CursorAddress.h"

#include <algorithm>

#include "term/Terminal.h"

namespace orv::term {

bool CursorAddress::take(Terminal& t, uint8_t b) {
    if (!haveRow_) {
        row_ = b;
        haveRow_ = true;
        return false;
    }
    ScreenModel& s = t.screen();
    // Byte − 31 is 1-based; anything outside the screen is limited to it.
    const int row = std::clamp(int(row_) - 31, 1, s.rows());
    // Byte 40 gives column 9, set as index 8; byte 200 on an 80-column screen gives column 80.
    const int col = std::clamp(int(b) - 31, 1, s.columns());
    s.setCursor(row - 1, col - 1);
    reset();
    return true;
}

bool CursorAddress::collect(Terminal& t, uint8_t b) {
    SequenceBuffer& seq = t.seq();
    if (seq.count <= 2) reset();
    if (!active_) return false;
    if (take(t, b)) seq.end();
    return true;
}

}  // namespace orv::term
