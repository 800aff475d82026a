// UTF-8 mode of the dispatcher: bytes from 128 up are decoded (a sequence may be split across
// receive batches anywhere), the characters are stored in the screen's code store by width, C1
// controls act as the 8-bit controls of the types that have them.
#include <algorithm>

#include "term/CharWidth.h"
#include "term/Terminal.h"
#include "term/TerminalText.h"
#include "term/WatchedText.h"

namespace orv::term {

void Terminal::applyCharset() {
    const bool utf8 = book::entryCharset(entry_) == book::Charset::Utf8;
    if (utf8 == utf8_) return;
    utf8_ = utf8;
    decoder_.reset();
    screen_.setUnicode(utf8);
}

// In UTF-8 mode the line-drawing set's corners, lines and tees are stored as the box-drawing
// characters they stand for (the single-byte sets keep the bytes "|" and "-").
bool Terminal::decGraphic(uint8_t b) {
    static constexpr char32_t kBoxes[] = {
        U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',  // j k l m n
        U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD',  // o p q r s: scan lines
        U'\u251C', U'\u2524', U'\u2534', U'\u252C', U'\u2502',  // t u v w x
    };
    const bool lineDrawing = modes_.activeSet == 0 ? modes_.g0LineDrawing : modes_.g1LineDrawing;
    if (!lineDrawing || b < 'j' || b > 'x') return false;
    printWide(kBoxes[b - 'j'], 1);
    return true;
}

void Terminal::utf8Byte(uint8_t b) {
    decoder_.feed(b, [this](char32_t c) { codePoint(c); });
}

// A sequence cut off by a byte below 128 is shown as one U+FFFD before that byte is taken.
void Terminal::flushDecoder() {
    decoder_.flush([this](char32_t c) { codePoint(c); });
}

void Terminal::codePoint(char32_t c) {
    if (c < 0xA0) {
        // U+0080..U+009F: the 8-bit controls of VT220 and VT320, nothing for the other types.
        if (c >= 132 && (type() == kVt220 || type() == kVt320)) {
            clearPendingReturn();
            translateC1(static_cast<uint8_t>(c));
        }
        return;
    }
    switch (charClass(c)) {
        case CharClass::Zero:
            return;
        case CharClass::Combining:
            combine(c);
            return;
        case CharClass::Wide:
            printWide(c, 2);
            return;
        case CharClass::Narrow:
            printWide(c, 1);
            return;
    }
}

// A character of one or two cells at the cursor. A wide character that does not fit before the
// right edge wraps first (with autowrap) or takes the last two cells; it is never split.
void Terminal::printWide(char32_t c, int width) {
    clearPendingReturn();
    ScreenModel& s = screen_;
    const int columns = s.columns();
    if (modes_.autowrap) {
        if (s.cursorCol + width > columns) {
            s.crPending = false;
            s.carriageReturn();
            s.lineFeed();
        }
    } else if (s.cursorCol + width > columns) {
        s.cursorCol = columns - width;
    }
    const int col = std::clamp(s.cursorCol, 0, kLineCells - width);
    const int slot = s.slotOfRow(s.cursorRow);
    ScreenLine& l = s.line(slot);
    uint8_t* attrs = s.attrs(slot);
    char32_t* codes = s.codes(slot);
    if (modes_.insertMode) {
        s.resetHorizontalOffset();
        const int end = std::min<int>(l.length, columns);
        const int moved = std::max(0, std::min(end, columns - width) - col);
        s.breakWide(slot, col, col);  // a wide character the insertion splits
        s.breakWide(slot, columns - width, columns - width);  // one pushed half off the edge
        std::copy_backward(l.text.begin() + col, l.text.begin() + col + moved,
                           l.text.begin() + col + moved + width);
        std::copy_backward(attrs + col, attrs + col + moved, attrs + col + moved + width);
        s.moveCodes(slot, col + width, col, moved);
        l.length = static_cast<int16_t>(std::min(columns, l.length + width));
    }
    s.breakWide(slot, col, col + width);
    for (int i = 0; i < width; ++i) {
        l.text[static_cast<std::size_t>(col + i)] = kCodeCell;
        codes[col + i] = i == 0 ? c : kWideTail;
        attrs[col + i] = s.currentAttr;
    }
    s.cursorCol = col + width;
    l.length = static_cast<int16_t>(std::max<int>(l.length, col + width));
    s.markRow(s.cursorRow);
    if (watchingLines()) {
        std::string text;
        wait_->lineWritten(watchedText(s, slot, col + width, text));
    }
}

// A combining mark joins the character left of the cursor (the left half of a wide one). At the
// start of a line, with nothing to join, it stands on a space of its own.
void Terminal::combine(char32_t mark) {
    ScreenModel& s = screen_;
    if (s.crPending || s.cursorCol == 0) {
        printWide(s.cluster(std::u32string{U' ', mark}), 1);
        return;
    }
    const int slot = s.slotOfRow(s.cursorRow);
    ScreenLine& l = s.line(slot);
    char32_t* codes = s.codes(slot);
    int col = std::min(s.cursorCol, kLineCells) - 1;
    if (col > 0 && l.text[static_cast<std::size_t>(col)] == kCodeCell && codes[col] == kWideTail)
        --col;
    std::u32string chars = s.cellText(slot, col);
    if (chars.empty()) chars = U" ";
    // Every longer cluster is a new entry of the model's table: a host sending mark after mark
    // would make it grow with the square of their number. Marks past the limit are dropped.
    if (chars.size() >= kMaxCellChars) return;
    chars += mark;
    l.text[static_cast<std::size_t>(col)] = kCodeCell;
    codes[col] = s.cluster(chars);
    s.markRow(s.cursorRow);
}

}  // namespace orv::term
