// Wyse50 (terminal type 8): every command acts inside the collector as soon as its byte arrives.
// ESC = row column addresses the cursor; ESC G 0/4/8/T/t set the attribute of column 0 of the
// cursor row. RS, SUB, VT, FF, BS and LF are handled by the dispatcher.

#include "term/Wyse50Emulation.h"

#include <algorithm>

#include "term/CursorAddress.h"
#include "term/Emulations.h"
#include "term/OneLetterEdits.h"
#include "term/Terminal.h"

namespace orv::term {

void wyseClearScreen(Terminal& t) { clearScreenIntoHistory(t); }

namespace {

class Wyse50Emulation final : public Emulation {
  public:
    using Emulation::Emulation;

    void collect(uint8_t b) override {
        if (address_.collect(t_, b)) return;
        SequenceBuffer& seq = t_.seq();
        ScreenModel& s = t_.screen();
        switch (b) {
            case 27:  // ESC: restart the sequence
                seq.start();
                return;
            case '(':
            case '1':
            case '6':
            case '7':
            case '9':
            case ':':
            case 'C':
            case 'F':
                seq.end();  // accepted, no effect
                return;
            case '*':  // clear screen
            case '+':  // clear screen, cursor home
                wyseClearScreen(t_);
                break;
            case '0':  // ESC G 0: normal attribute on column 0 of the cursor row
                if (isAttributeCommand(seq)) normalAttribute();
                break;
            case '4':
            case '8':  // ESC G 4, ESC G 8: bright attribute; otherwise keep collecting
                if (!isAttributeCommand(seq)) return;
                brightAttribute();
                break;
            case 'T':
            case 't':  // ESC G T / G t: bright attribute; otherwise erase to end of line
                if (isAttributeCommand(seq))
                    brightAttribute();
                else
                    eraseLineFromCursor(t_);
                break;
            case '=':  // cursor address: row and column follow
                address_.begin();
                return;
            case 'E':
            case 'e':  // insert line
                insertLineAtCursor(t_);
                break;
            case 'R':  // delete line
                deleteLineAtCursor(t_);
                break;
            case 'I':
            case 'i':  // back to the start of the current 8-column tab block
                s.setCursor(s.cursorRow, std::min(s.cursorCol - s.cursorCol % 8, s.columns() - 1));
                break;
            case 'Q':  // insert one blank cell at the cursor
                insertBlankCell(t_);
                break;
            case 'W':
            case 'w':  // delete the character at the cursor
                deleteCharacter(t_);
                break;
            case 'Y':
            case 'y':  // erase to end of screen
                eraseToEndOfScreen(t_, 0);
                break;
            case 'j':  // scroll the region down; the cursor stays
                s.scrollRegionDown();
                for (int r = 0; r < s.rows(); ++r) s.markRow(r);
                break;
            case 'q':  // insert mode on
                t_.modes().insertMode = true;
                break;
            case 'r':  // insert mode off
                t_.modes().insertMode = false;
                break;
            default:  // not a command: the sequence stays open
                return;
        }
        seq.end();
    }

    void reset() override { address_.reset(); }
    void sessionStarted() override { address_.reset(); }

  private:
    // The body so far is "G" followed by the byte just collected.
    static bool isAttributeCommand(const SequenceBuffer& seq) {
        return seq.count == 3 && seq.bytes[1] == 'G';
    }

    void normalAttribute() {
        ScreenModel& s = t_.screen();
        t_.modes().bold = false;
        s.currentAttr = 0x70;
        s.rowAttrs(s.cursorRow)[0] = 0x70;
        s.markRow(s.cursorRow);
    }

    // The Wyse marks the start of the row, not the cell under the cursor.
    void brightAttribute() {
        ScreenModel& s = t_.screen();
        t_.modes().bold = true;
        const uint8_t attr = static_cast<uint8_t>(s.currentAttr | 0x80);
        s.rowAttrs(s.cursorRow)[0] = attr;
        s.currentAttr = attr;
        s.markRow(s.cursorRow);
    }

    CursorAddress address_;
};

}  // namespace

std::unique_ptr<Emulation> makeWyse50(Terminal& t) { return std::make_unique<Wyse50Emulation>(t); }

}  // namespace orv::term
