// The display-controls view of Terminal: every byte is shown, controls by name, nothing is
// interpreted. Used instead of the dispatcher while the entry's display_controls is set.

#include <string_view>

#include "net/TelnetHandler.h"
#include "term/Terminal.h"

namespace orv::term {

namespace {

constexpr const char* kControlNames[32] = {
    "<null>", "<soh>", "<stx>", "<etx>", "<eot>", "<enq>", "<ack>", "<bel>",
    "<bs>",   "<ht>",  "<lf>",  "<vt>",  "<ff>",  "<cr>",  "<so>",  "<si>",
    "<dle>",  "<dc1>", "<dc2>", "<dc3>", "<dc4>", "<nak>", "<syn>", "<etb>",
    "<can>",  "<em>",  "<sub>", "<esc>", "<fs>",  "<gs>",  "<rs>",  "<us>",
};
constexpr uint8_t kShownAttr = 0x70;

}  // namespace

int Terminal::displayControls(std::span<const uint8_t> bytes) {
    screen_.snapViewToLive();
    for (uint8_t b : bytes) displayControlsByte(b);
    return batchEnd();
}

void Terminal::displayControlsByte(uint8_t b) {
    if (telnet_->commandInProgress()) {
        if (telnet_->byte(b) == net::TelnetHandler::Result::Data255) {
            if (!(zmodem_->detecting() && zmodem_->take(255))) showCell(255);
            telnet_->dataByteShown();
        }
        return;
    }
    if (zmodem_->detecting() && zmodemTakes(b)) return;
    if (!network_) b &= 0x7f;
    if (b == 255 && telnetSession()) {
        telnet_->startCommand();
        return;
    }
    if (capture_->captureOn()) capture_->captureByte(b);
    if (b < 32) {
        // The ZMODEM check looks at the two cells before the name, where "**" was shown.
        ScreenModel& s = screen_;
        const int slot = s.slotOfRow(s.cursorRow);
        const int col = s.cursorCol;
        showName(kControlNames[b]);
        if (b == 24 && entry_.transfer_protocol == 2) zmodemCheck(slot, col);
        return;
    }
    if (b == 127) {
        showName("<del>");
        return;
    }
    if (entry_.strip_high_bit) b &= 0x7f;
    showCell(b);
    if (wait_->watchingLines()) {
        const ScreenLine& l = screen_.rowLine(screen_.cursorRow);
        wait_->lineWritten(std::string_view(reinterpret_cast<const char*>(l.text.data()),
                                            static_cast<size_t>(screen_.cursorCol)));
    }
}

void Terminal::showName(const char* name) {
    for (const char* p = name; *p; ++p) showCell(static_cast<uint8_t>(*p));
}

// One shown character: wrap when the cursor has left the columns, store with the fixed
// attribute, and the line ends right after it.
void Terminal::showCell(uint8_t c) {
    ScreenModel& s = screen_;
    s.wrapToNextLine();
    const int col = s.cursorCol;
    ScreenLine& l = s.rowLine(s.cursorRow);
    const int slot = s.slotOfRow(s.cursorRow);
    s.breakWide(slot, col, col + 1);
    l.text[static_cast<size_t>(col)] = c;
    // The byte that marks a code cell in UTF-8 mode is shown as its own value there too.
    if (c == kCodeCell && s.unicode()) s.codes(slot)[col] = kCodeCell;
    s.rowAttrs(s.cursorRow)[col] = kShownAttr;
    l.length = static_cast<int16_t>(col + 1);
    s.cursorCol = col + 1;
    s.markRow(s.cursorRow);
}

}  // namespace orv::term
