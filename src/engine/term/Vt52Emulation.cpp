// VT52 (terminal type 3): one-letter escape commands, ESC Y row column addressing, the identify
// answer ESC / Z and the printer controller through the printer hook.

#include <string_view>

#include "term/CursorAddress.h"
#include "term/Emulations.h"
#include "term/OneLetterEdits.h"
#include "term/Terminal.h"

namespace orv::term {
namespace {

class Vt52Emulation final : public Emulation {
  public:
    using Emulation::Emulation;

    void collect(uint8_t b) override {
        if (address_.collect(t_, b)) return;
        SequenceBuffer& seq = t_.seq();
        switch (b) {
            case 27:  // ESC: restart the sequence
                address_.reset();
                seq.start();
                return;
            case '<':
            case 'V':
            case ']':
            case '^':
            case '_':  // accepted, no effect
                seq.end();
                return;
            case '=':  // keypad application mode
                t_.setKeypadApplication(true);
                seq.end();
                return;
            case '>':  // keypad numeric mode
                t_.setKeypadApplication(false);
                seq.end();
                return;
            case 'Y':  // direct cursor address: row and column follow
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
            case 'W':
            case 'X':
            case 'Z':
                seq.end();
                execute(b);
                return;
            default:  // not a command: the sequence stays open
                return;
        }
    }

    void reset() override { address_.reset(); }
    void sessionStarted() override { address_.reset(); }

  private:
    void execute(uint8_t final) {
        ScreenModel& s = t_.screen();
        switch (final) {
            case 'A':  // cursor up, not above row 0
                s.cursorUp(1);
                break;
            case 'B':  // cursor down, not below the bottom margin row
                cursorDownToMargin(t_);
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
            case 'I':  // reverse line feed: at row 0 the region scrolls down
                if (s.cursorRow == 0) {
                    s.scrollRegionDown();
                    for (int r = 0; r < s.rows(); ++r) s.markRow(r);
                } else {
                    s.cursorUp(1);
                }
                break;
            case 'J':  // erase to end of screen; at home the screen goes into the history first
                eraseToEndOfScreen(t_, s.marginBottom);
                break;
            case 'K':  // erase to end of line
                eraseLineFromCursor(t_);
                break;
            case 'W':  // printer controller on
                if (t_.printer().transparentPrintEnabled()) t_.printer().beginPrinterController();
                break;
            case 'X':  // printer controller off: what was captured is printed
                if (t_.printer().controllerOn()) t_.printer().endPrinterController();
                break;
            case 'Z':  // identify
                t_.reply(std::string_view("\x1b/Z", 3));
                break;
        }
    }

    CursorAddress address_;
};

}  // namespace

std::unique_ptr<Emulation> makeVt52(Terminal& t) { return std::make_unique<Vt52Emulation>(t); }

}  // namespace orv::term
