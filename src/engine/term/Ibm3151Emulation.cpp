// IBM 3151 (terminal type 10): one-letter commands, ESC Y row column addressing, ESC S restarting
// a sequence, and attribute sequences that change the current attribute, i.e. the attribute of
// the characters written from then on; no cell already on the screen changes.

#include <utility>

#include "term/CursorAddress.h"
#include "term/Emulations.h"
#include "term/OneLetterEdits.h"
#include "term/Terminal.h"

namespace orv::term {
namespace {

class Ibm3151Emulation final : public Emulation {
  public:
    using Emulation::Emulation;

    void collect(uint8_t b) override {
        if (address_.collect(t_, b)) return;
        SequenceBuffer& seq = t_.seq();
        switch (b) {
            case 27:
            case 'S':  // ESC or S: restart the sequence
                seq.start();
                return;
            case '@':  // an attribute sequence follows
                attributePending_ = true;
                seq.end();
                return;
            case 'Y':  // cursor address: row and column follow
                address_.begin();
                return;
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'H':
            case 'I':
            case 'J':
            case 'K':
            case 'N':
            case 'O':
            case 'Q':
            case 'a':
            case 'b':
                execute(seq, b);
                seq.end();
                return;
            default:  // not a command: the sequence stays open
                return;
        }
    }

    void reset() override {
        address_.reset();
        attributePending_ = false;
    }
    void sessionStarted() override { reset(); }

  private:
    void execute(const SequenceBuffer& seq, uint8_t final) {
        ScreenModel& s = t_.screen();
        // The bytes between ESC and the final one. The argument forms are matched whole: ESC > B is
        // one byte before B, ESC 4 x a and ESC 4 x b are two, so ESC 4 ! ! a is none of them.
        const int arguments = seq.count - 2;
        const uint8_t first = arguments >= 1 ? seq.bytes[1] : 0;
        const uint8_t second = arguments == 2 ? seq.bytes[2] : 0;
        if (final != 'B') attributePending_ = false;
        switch (final) {
            case 'A':  // cursor up, not above row 0
                s.cursorUp(1);
                break;
            case 'B':
                if (seq.count == 2) {  // ESC B: cursor down, not below the bottom margin row
                    cursorDownToMargin(t_);
                } else if (arguments == 1 && first == '>' &&
                           attributePending_) {  // ESC @ … ESC > B
                    attributePending_ = false;
                    normalAttribute();
                }
                break;
            case 'C':  // cursor right, wrapping with autowrap
                cursorForwardWrapping(t_);
                break;
            case 'D':  // cursor left, not left of column 0
                s.cursorLeft(1);
                break;
            case 'H':  // cursor home
                s.setCursor(0, 0);
                break;
            case 'I':  // erase to end of line
                eraseLineFromCursor(t_);
                break;
            case 'J':  // erase to end of screen; at home the screen goes into the history first
                eraseToEndOfScreen(t_, s.rows());
                break;
            case 'Q':  // delete the character at the cursor
                deleteCharacter(t_);
                break;
            case 'O':  // delete line
                deleteLineAtCursor(t_);
                break;
            case 'N':  // insert line
                insertLineAtCursor(t_);
                break;
            case 'a':  // ESC 4 x a: set an attribute
                if (first == '4') setAttribute(second);
                break;
            case 'b':  // ESC 4 = b, ESC 4 > b: normal
                if (first == '4' && (second == '=' || second == '>')) normalAttribute();
                break;
            case 'K':  // clear screen into the history
                clearScreenIntoHistory(t_);
                break;
        }
    }

    void normalAttribute() {
        t_.modes().bold = false;
        t_.screen().currentAttr = 0x70;
    }

    void setAttribute(uint8_t kind) {
        uint8_t& attr = t_.screen().currentAttr;
        int fg = attr >> 4;
        int bg = attr & 0x0F;
        switch (kind) {
            case '!':  // reverse: swap foreground and background
                std::swap(fg, bg);
                break;
            case '"':
            case '$':
            case '(':  // bright
                t_.modes().bold = true;
                if (fg < 8) fg += 8;
                break;
            case 'P':  // invisible: foreground as background
                fg = bg;
                break;
            default:
                return;
        }
        attr = static_cast<uint8_t>(fg << 4 | bg);
    }

    CursorAddress address_;
    bool attributePending_ = false;
};

}  // namespace

std::unique_ptr<Emulation> makeIbm3151(Terminal& t) {
    return std::make_unique<Ibm3151Emulation>(t);
}

}  // namespace orv::term
