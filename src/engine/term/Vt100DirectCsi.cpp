// The common CSI sequences read straight from the received bytes: cursor moves, positioning,
// erases and SGR make up most of a screen redraw. Their numbers are read in the same pass that
// finds the final byte, and the sequence is carried out without going through the buffer. Anything
// else (a private marker, an intermediate, many numbers, a sequence not complete in the bytes at
// hand, another final) is left to the collector, which gives the same result byte by byte.
#include <algorithm>

#include "term/Branchless.h"
#include "term/SequenceText.h"
#include "term/Sgr.h"
#include "term/Terminal.h"
#include "term/TerminalText.h"
#include "term/Vt100FamilyEmulation.h"

namespace orv::term {

namespace {

// More numbers than this leave the sequence to the collector.
constexpr int kMaxNumbers = 16;

}  // namespace

// ESC [ m keeps reverse.
void Vt100FamilyEmulation::plainGraphicRendition() {
    ScreenModel& scr = t_.screen();
    t_.modes().bold = false;
    scr.currentAttr = 0x70;
    scr.setAttrUnderCursor(0x70);
}

// The numbers of an SGR with parameters, already read.
inline void Vt100FamilyEmulation::applyGraphicRendition(const int* numbers, int count) {
    TerminalModes& m = t_.modes();
    SgrState st{t_.screen().currentAttr, m.bold, m.reverse};
    for (int i = 0; i < count; ++i) applySgr(st, numbers[i]);
    finishGraphicRendition(st);
}

// Each number writes the cell under the cursor in turn; the last one is what stays.
void Vt100FamilyEmulation::finishGraphicRendition(const SgrState& st) {
    ScreenModel& scr = t_.screen();
    TerminalModes& m = t_.modes();
    scr.setAttrUnderCursor(st.attr);
    scr.currentAttr = st.attr;
    m.bold = st.bold;
    m.reverse = st.reverse;
}

// Cursor forward and erase in line live here, next to the direct reading that carries out most
// of them, so that it can take them inline; the buffered parser calls them too.

// With autowrap a move past the last column carries over into the following rows.
void Vt100FamilyEmulation::cursorForward(int n) {
    ScreenModel& scr = t_.screen();
    const int columns = scr.columns();
    int col = scr.cursorCol + n;
    if (t_.modes().autowrap && col >= columns) {
        scr.cursorRow = std::min(scr.cursorRow + col / columns, scr.rows() - 1);
        col %= columns;
    }
    scr.cursorCol = std::min(col, columns - 1);
}

namespace {
// EL 0 (or none) erases to the end of the line, EL 1 from its start through the cell before the
// cursor, EL 2 all of it; worked out without a branch on which. Any other number does nothing.
[[gnu::always_inline]] inline void eraseLine(ScreenModel& scr, int parameter) {
    if (static_cast<unsigned>(parameter) > 2u) return;
    const int col = std::clamp(scr.cursorCol, 0, kLineCells);
    const bool fromStart = parameter == 1;
    const bool whole = parameter == 2;
    const int from = pick(fromStart | whole, 0, col);
    const int to = pick(fromStart, col, kLineCells);
    const int length = pick(fromStart, scr.rowLine(scr.cursorRow).length, pick(whole, 0, col));
    scr.eraseSpan(scr.cursorRow, from, to, length);
}
}  // namespace

void Vt100FamilyEmulation::eraseInLine(int parameter) { eraseLine(t_.screen(), parameter); }

// p starts right after "ESC [". Returns the bytes taken through the final byte, or 0 when the
// sequence is not one taken here. The numbers are read in the same loop that meets the final byte,
// which is carried out at once, so a byte is looked at only once.
[[gnu::always_inline]] inline std::size_t Vt100FamilyEmulation::directCsi(const uint8_t* p,
                                                                          std::size_t n) {
    int numbers[kMaxNumbers];
    numbers[1] = 0;  // CUP without a column
    int count = 0;   // numbers completed; an empty one is 0
    int value = 0;
    ScreenModel& scr = t_.screen();
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t b = p[i];
        switch (b) {
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                value = std::min(value * 10 + (b - '0'), kMaxParameter);
                continue;
            case ';':
                if (count == kMaxNumbers - 1) return 0;
                numbers[count++] = value;
                value = 0;
                continue;
            default:
                break;
        }
        numbers[count++] = value;
        // The number rules of the buffered parser: a missing count is 1, the first number is read
        // from the start of the parameters, ED and EL take the first number (none is 0).
        const bool hasParameters = i > 0;
        const int first = numbers[0];
        const int countOrOne = hasParameters ? first : 1;
        switch (b) {
            case 'A':
                scr.cursorUp(countOrOne);
                break;
            case 'B':
                scr.cursorDown(countOrOne, scr.rows() - 1);
                break;
            case 'C':
                cursorForward(countOrOne);
                break;
            case 'D':
                scr.cursorLeft(countOrOne);
                break;
            case 'H':
            case 'f':
                scr.cursorRow = std::clamp(first, 1, scr.rows()) - 1;
                scr.cursorCol = std::clamp(numbers[1], 1, scr.columns()) - 1;
                break;
            case 'J':
                eraseInDisplay(first);
                break;
            case 'K':
                eraseLine(scr, first);
                break;
            case 'm':
                if (hasParameters)
                    applyGraphicRendition(numbers, count);
                else
                    plainGraphicRendition();
                break;
            default:
                return 0;
        }
        return i + 1;
    }
    return 0;  // the final byte is still to come
}

// The sequence at p and those that follow at once, with the text between them (a colour change
// every few words). The sequences taken directly change neither the hooks nor a pending return
// nor how text is stored, so the next one needs no fresh check by the dispatcher: its ESC starts
// it anew. The sequence buffer is left empty once, at the end.
std::size_t Vt100FamilyEmulation::directCsiRun(const uint8_t* p, std::size_t n) {
    std::size_t taken = directCsi(p, n);
    if (taken == 0) return 0;
    for (;;) {
        while (n - taken > 2 && p[taken] == 27 && p[taken + 1] == '[') {
            const std::size_t next = directCsi(p + taken + 2, n - taken - 2);
            if (next == 0) {
                t_.seq().end();
                return taken;
            }
            taken += next + 2;
        }
        const std::size_t text = t_.textBeforeSequence(p + taken, n - taken);
        if (text == 0) break;
        taken += text;
    }
    t_.seq().end();
    return taken;
}

}  // namespace orv::term
