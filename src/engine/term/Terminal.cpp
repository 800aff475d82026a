#include "term/Terminal.h"

#include <algorithm>
#include <string_view>

#include "net/TelnetHandler.h"
#include "term/Emulations.h"
#include "term/TerminalText.h"
#include "term/WatchedText.h"

namespace orv::term {

namespace {

constexpr uint8_t kIac = 255;
constexpr int kZmodem = 2;  // transfer_protocol

bool hasC1(int type) { return type == kVt220 || type == kVt320; }
bool isC1(uint8_t b) { return b >= 132 && b <= 159; }

}  // namespace

// --- construction and hooks ----------------------------------------------------------------------

Terminal::Terminal(book::SessionEntry& entry, net::HostOutput& out, int ringSize,
                   net::HostOutput* commands)
    : entry_(entry),
      out_(out),
      screen_(ringSize, book::entryRows(entry), book::entryColumns(entry)),
      telnet_(std::make_unique<net::TelnetHandler>(entry, commands ? *commands : out)),
      printer_(&defaultPrinter_),
      capture_(&defaultCapture_),
      zmodem_(&defaultZmodem_),
      wait_(&defaultWait_),
      events_(&defaultEvents_) {
    vt100_ = makeVt100Family(*this);
    sco_ = makeScoAnsi(*this);
    vt52_ = makeVt52(*this);
    wyse_ = makeWyse50(*this);
    ibm_ = makeIbm3151(*this);
    sessionStarted();
}

Terminal::~Terminal() = default;

void Terminal::setPrinterHook(PrinterHook* h) { printer_ = h ? h : &defaultPrinter_; }
void Terminal::setCaptureHook(CaptureHook* h) { capture_ = h ? h : &defaultCapture_; }
void Terminal::setZmodemHook(ZmodemHook* h) { zmodem_ = h ? h : &defaultZmodem_; }
void Terminal::setWaitHook(WaitHook* h) { wait_ = h ? h : &defaultWait_; }
void Terminal::setEvents(TerminalEvents* e) { events_ = e ? e : &defaultEvents_; }

Emulation* Terminal::emulationFor(int type) {
    switch (type) {
        case kVt100Color:
        case kVt100:
        case kVt102:
        case kVt220:
        case kVt320:
            return vt100_.get();
        case kVt52:
            return vt52_.get();
        case kWyse50:
            return wyse_.get();
        case kScoAnsi:
            return sco_.get();
        case kIbm3151:
            return ibm_.get();
        default:
            return nullptr;
    }
}

// --- session life --------------------------------------------------------------------------------

void Terminal::sessionStarted() {
    screen_.currentAttr = 0x70;
    modes_.autoRepeat = true;
    modes_.autowrap = entry_.autowrap != 0;
    modes_.keypadApplication = entry_.keypad_application != 0;
    screen_.scrollLock = entry_.scroll_lock != 0;
    applyCharset();
    decoder_.reset();
    telnet_->sessionStarted();
    screen_.setColumns(book::entryColumns(entry_));
    setTerminalHeight(book::entryRows(entry_));
    for (Emulation* e : {vt100_.get(), sco_.get(), vt52_.get(), wyse_.get(), ibm_.get()})
        if (e) e->sessionStarted();
}

void Terminal::resetTerm() {
    screen_.marginTop = 1;
    screen_.marginBottom = screen_.rows();
    modes_.g0LineDrawing = modes_.g1LineDrawing = false;
    modes_.activeSet = 0;
    modes_.bold = modes_.reverse = false;
    screen_.currentAttr = 0x70;
    if (!hasC1(type())) modes_.eightBitControls = false;
    if (printer_->controllerOn()) printer_->endPrinterController();
    if (screen_.cursorRow > screen_.rows() - 1) screen_.cursorRow = screen_.rows() - 1;
    if (Emulation* e = emulationFor(type())) e->reset();
}

void Terminal::setColumns(int columns) {
    const int before = screen_.columns();
    screen_.setColumns(columns);
    events_->columnsChanged(screen_.columns());
    if (screen_.columns() != before) sizeChanged();
}

void Terminal::setTerminalHeight(int rows) {
    screen_.setTerminalHeight(rows);
    sizeChanged();
}

// The host that asked for the window size hears of every change (Telnet here, Rlogin through the
// events).
void Terminal::sizeChanged() {
    telnet_->setTerminalSize(screen_.columns(), screen_.rows());
    if (telnetSession() && telnet_->reportingWindowSize()) telnet_->sendWindowSizeReport();
    events_->terminalSizeChanged(screen_.columns(), screen_.rows());
}

void Terminal::setKeypadApplication(bool on) {
    entry_.keypad_application = on ? 1 : 0;
    modes_.keypadApplication = on;
    events_->keypadModeChanged(on);
}

void Terminal::clearPendingReturn() {
    if (!screen_.crPending) return;
    screen_.crPending = false;
    screen_.cursorCol = 0;
}

bool Terminal::telnetSession() const { return network_ && entry_.login_protocol == 0; }

// --- batches -------------------------------------------------------------------------------------

int Terminal::feed(std::span<const uint8_t> bytes) {
    return entry_.display_controls ? displayControls(bytes) : receive(bytes);
}

int Terminal::receive(std::span<const uint8_t> bytes) {
    screen_.snapViewToLive();
    screen_.scrollLock = entry_.scroll_lock != 0;
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const size_t run = fastRun(p + i, n - i);
        if (run > 0)
            i += run;
        else
            dispatchByte(p[i++]);
    }
    return batchEnd();
}

int Terminal::batchEnd() { return zmodem_->batchEnd(); }

void Terminal::dispatchByte(uint8_t b) {
    // The printer controller takes every byte until it recognises its end. (The default hooks do
    // nothing: their calls are skipped.)
    if (printer_ != &defaultPrinter_) {
        if (printer_->controllerOn()) {
            printer_->printerControllerByte(b);
            return;
        }
        printer_->resetTerminator();
    }
    // A Telnet command being read takes the byte; the data byte of IAC IAC comes back as text
    // (or as data to the ZMODEM detector while it collects).
    if (telnet_->commandInProgress()) {
        if (telnet_->byte(b) == net::TelnetHandler::Result::Data255) {
            if (zmodem_->detecting() && zmodem_->take(kIac)) {
                telnet_->dataByteShown();
                return;
            }
            if (capture_->captureOn()) capture_->captureByte(kIac);  // an escaped data byte
            printableByte(kIac);
        }
        return;
    }
    // The ZMODEM detector takes every byte while it collects a header.
    if (zmodem_->detecting() && zmodemTakes(b)) return;
    // Seven-bit data off the network and while a script runs. A Telnet IAC keeps its value so
    // that a firewall which is itself a Telnet host still gets its negotiation answered.
    if (!network_ ||
        (wait_ != &defaultWait_ && wait_->scriptActive() && !(b == 255 && telnetSession())))
        b &= 0x7f;
    // UTF-8: a byte below 128 ends a sequence still open, which shows as U+FFFD first.
    const bool decoding = utf8_ && !entry_.strip_high_bit;
    if (decoding && b < 0x80 && decoder_.pending()) flushDecoder();
    // CR abandons a sequence and is then handled as a control; inside a sequence every other
    // byte goes to the collector.
    if (b == 13) seq_.collecting = false;
    if (seq_.collecting) {
        collectByte(b);
        return;
    }
    // Capture. With an emulation that reads sequences, ESC (and a C1 control on VT220/VT320)
    // starts one at once and is not captured; any other byte is captured, then interpreted.
    const int t = type();
    if (capture_ != &defaultCapture_ && capture_->captureOn()) {
        if (t != 0 && t != kTty) {
            if (b == 27) {
                clearPendingReturn();
                seq_.start();
                return;
            }
            if (hasC1(t) && isC1(b) && !decoding) {
                clearPendingReturn();
                translateC1(b);
                return;
            }
        }
        if (capturesByte(b)) capture_->captureByte(b);
    }
    if (b < 32 || b == 127)
        controlByte(b);
    else if (decoding && b >= 0x80 && !(b == kIac && telnetSession()))
        utf8Byte(b);
    else
        printableByte(b);
}

// The byte that starts a Telnet command is protocol, not text: it is not captured.
bool Terminal::capturesByte(uint8_t b) const {
    return !(b == kIac && telnetSession() && telnet_->stateByte() != kIac);
}

void Terminal::translateC1(uint8_t b) {
    if (Emulation* e = emulationFor(type())) e->translateC1(b);
}

void Terminal::collectByte(uint8_t b) {
    const int t = type();
    Emulation* e = emulationFor(t);
    if (b == 24) {  // CAN abandons the sequence, or closes a device-control string
        if (seq_.deviceControl && e) e->endDeviceControl();
        seq_.deviceControl = false;
        seq_.end();
        return;
    }
    if (hasC1(t) && isC1(b) && !utf8_) {
        translateC1(b);
        return;
    }
    if (seq_.count >= SequenceBuffer::kCapacity) {
        // Overlong: the sequence is dropped silently.
        if (seq_.deviceControl && e) e->endDeviceControl();
        seq_.deviceControl = false;
        seq_.end();
        return;
    }
    seq_.bytes[static_cast<size_t>(seq_.count++)] = b;
    seq_.bytes[static_cast<size_t>(seq_.count)] = 0;
    if (!e) return;  // no collector: the bytes wait for CR, CAN or a full buffer
    if (seq_.deviceControl)
        e->deviceControlByte(b);
    else
        e->collect(b);
}

void Terminal::controlByte(uint8_t b) {
    const bool wyse = type() == kWyse50;
    ScreenModel& s = screen_;
    switch (b) {
        case 10:
            s.lineFeed();
            return;
        case 11:
            if (wyse)
                s.cursorUp(1);
            else
                s.lineFeed();
            return;
        case 12:
            if (!wyse) {
                s.lineFeed();
            } else if (modes_.autowrap) {
                s.cursorCol = std::min(s.cursorCol + 1, kLineCells);
                if (s.cursorCol >= s.columns()) {
                    s.carriageReturn();
                    s.lineFeed();
                }
            } else {
                s.cursorCol = std::min(s.cursorCol + 1, std::max(s.cursorCol, s.columns() - 1));
            }
            return;
        case 30:
            if (wyse) s.setCursor(0, 0);
            return;
        case 26:
            if (wyse) wyseClearScreen();
            return;
        case 13:
            s.carriageReturn();
            return;
        default:
            break;
    }
    clearPendingReturn();
    switch (b) {
        case 14:
            modes_.activeSet = 1;
            break;
        case 15:
            modes_.activeSet = 0;
            break;
        case 127:
            destructiveBackspace();
            break;
        case 8:
            s.cursorLeft(1);
            break;
        case 7:
            events_->bell();
            break;
        case 27:
            if (type() != kTty) seq_.start();
            break;
        case 24:
            if (entry_.transfer_protocol == kZmodem)
                zmodemCheck(s.slotOfRow(s.cursorRow), s.cursorCol);
            break;
        case 9:
            horizontalTab();
            break;
        default:
            break;
    }
}

void Terminal::destructiveBackspace() {
    ScreenModel& s = screen_;
    if (s.cursorCol <= 0) return;
    const int col = std::min(s.cursorCol - 1, kLineCells - 1);
    s.cursorCol = col;
    ScreenLine& l = s.rowLine(s.cursorRow);
    s.breakWide(s.slotOfRow(s.cursorRow), col, col + 1);
    // The cell becomes the blank that is shown, so an erased character can never reappear when
    // the line grows again; the line only gets shorter when its last character was erased.
    l.text[static_cast<size_t>(col)] = ' ';
    if (col == l.length - 1) {
        l.length = static_cast<int16_t>(col);
        l.seconds = static_cast<int16_t>(std::max(0, l.seconds - 1));
    }
    s.rowAttrs(s.cursorRow)[col] = s.currentAttr;
    s.markRow(s.cursorRow);
}

void Terminal::horizontalTab() {
    ScreenModel& s = screen_;
    const int next = (s.cursorCol / 8 + 1) * 8;
    s.cursorCol = std::min(next, s.columns() - 1);
}

// While the detector collects, an IAC still starts a Telnet command (the detector sees the data
// only); any other byte is the detector's unless it gives it back.
bool Terminal::zmodemTakes(uint8_t b) {
    if (b == kIac && telnetSession()) {
        telnet_->startCommand();
        return true;
    }
    return zmodem_->take(b);
}

// "**" followed by CAN at the cursor starts ZMODEM detection.
void Terminal::zmodemCheck(int slot, int col) {
    if (col <= 1 || col > kLineCells) return;
    const ScreenLine& l = screen_.line(slot);
    if (l.text[static_cast<size_t>(col - 1)] == '*' && l.text[static_cast<size_t>(col - 2)] == '*')
        zmodem_->start();
}

// A printable byte outside a sequence. On Telnet a 255 starts a command, unless it is the data
// byte of IAC IAC; VT220 and VT320 take 132..159 as C1 controls; anything else is printable().
void Terminal::printableByte(uint8_t b) {
    clearPendingReturn();
    if (b == kIac && telnetSession()) {
        if (telnet_->stateByte() != kIac) {
            telnet_->startCommand();
            return;
        }
        if (utf8_ && !entry_.strip_high_bit)
            utf8Byte(b);  // the data byte of IAC IAC: never valid UTF-8
        else
            printable(b);  // the data byte of IAC IAC
        telnet_->dataByteShown();
        return;
    }
    if (hasC1(type()) && isC1(b)) {
        translateC1(b);
        return;
    }
    printable(b);
}

void Terminal::printable(uint8_t b) {
    ScreenModel& s = screen_;
    if (entry_.strip_high_bit) b &= 0x7f;
    if (utf8_ && decGraphic(b)) return;
    if (modes_.autowrap) {
        if (s.cursorCol >= s.columns()) {
            s.crPending = false;
            s.carriageReturn();
            s.lineFeed();
        }
    } else if (s.cursorCol >= kLineCells) {
        s.cursorCol = kLineCells - 1;
    }
    const int col = std::min(s.cursorCol, kLineCells - 1);
    ScreenLine& l = s.rowLine(s.cursorRow);
    if (modes_.insertMode) {
        s.resetHorizontalOffset();
        const int end = std::min<int>(l.length, s.columns());
        if (s.unicode()) {
            const int slot = s.slotOfRow(s.cursorRow);
            s.breakWide(slot, col, col);
            s.breakWide(slot, s.columns() - 1, s.columns() - 1);
            s.moveCodes(slot, col + 1, col, std::max(0, std::min(end, s.columns() - 1) - col));
        }
        for (int i = end - 1; i >= col; --i)
            if (i + 1 < s.columns())
                l.text[static_cast<size_t>(i + 1)] = l.text[static_cast<size_t>(i)];
        if (l.length < s.columns()) ++l.length;
    }
    if (s.unicode()) s.breakWide(s.slotOfRow(s.cursorRow), col, col + 1);
    const bool lineDrawing = modes_.activeSet == 0 ? modes_.g0LineDrawing : modes_.g1LineDrawing;
    if (lineDrawing) {
        if ((b >= 106 && b <= 110) || (b >= 116 && b <= 120))
            b = '|';
        else if (b >= 111 && b <= 115)
            b = '-';
    }
    l.text[static_cast<size_t>(col)] = b;
    s.rowAttrs(s.cursorRow)[col] = s.currentAttr;
    if (watchingLines()) {
        std::string text;
        wait_->lineWritten(watchedText(s, s.slotOfRow(s.cursorRow), col + 1, text));
    }
    s.cursorCol = col + 1;
    l.length = static_cast<int16_t>(std::max<int>(l.length, col + 1));
    s.markRow(s.cursorRow);
}

void Terminal::wyseClearScreen() {
    ScreenModel& s = screen_;
    s.cursorCol = 0;
    s.cursorRow = 0;
    s.pushScreenToHistory(s.rows());
    for (int r = 0; r < s.rows(); ++r) s.eraseToEndOfLine(r, 0);
}

}  // namespace orv::term
