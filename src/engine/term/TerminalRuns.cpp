// The fast paths of the dispatcher. Plain text and the parameter digits of a control sequence
// make up most of a stream; while nothing watches single bytes, a run of them is handled at once
// with exactly the result the per-byte steps would give.
#include <algorithm>
#include <cstring>

#include "net/TelnetHandler.h"
#include "term/Terminal.h"
#include "term/TerminalText.h"
#include "term/WatchedText.h"

namespace orv::term {

// No watcher wants single bytes now (the printer controller is off, capture is off, the ZMODEM
// detector is not collecting) and no Telnet command is being read. The bytes the fast paths take
// are seven-bit, which a running script leaves as they are; a wait hook that watches the lines is
// served by printRun().
bool Terminal::streamQuiet() const {
    return !telnet_->commandInProgress() && !printer_->controllerOn() && !capture_->captureOn() &&
           !zmodem_->detecting();
}

// Text goes to printRun(). A sequence is taken from its ESC through the parameter bytes the
// emulation only keeps, up to and including the next printable byte, which goes to the collector
// as the per-byte path would hand it over; sequences that follow one another are taken in turn,
// each after checking again that the stream is quiet (what a sequence did may have changed it).
std::size_t Terminal::fastRun(const uint8_t* p, std::size_t n) {
    if (n == 0 || !(isAsciiPrintable(p[0]) || p[0] == 27 || (p[0] >= 0x80 && decodesAtOnce())) ||
        !streamQuiet() || decoder_.pending())
        return 0;
    // What the per-byte path does for every byte while the controller is off.
    printer_->resetTerminator();
    std::size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        if (b >= 0x80 && !seq_.collecting && decodesAtOnce() && streamQuiet()) {
            const std::size_t taken = utf8Run(p + i, n - i);
            i += taken;
            // A character cut off by the end of the batch waits in the decoder; one cut off by
            // a byte below 128 is shown by the per-byte path first.
            if (taken == 0 || decoder_.pending()) break;
            continue;
        }
        if (!(isAsciiPrintable(b) || b == 27) || !streamQuiet()) break;
        if (!seq_.collecting) {
            if (b != 27) {
                i += printRun(p + i, n - i);
                continue;
            }
            if (type() == kTty) break;
            clearPendingReturn();  // ESC as controlByte() takes it
            seq_.start();
            ++i;
        }
        const std::size_t taken = parameterRun(p + i, n - i);
        i += taken;
        if (i < n && seq_.collecting && isAsciiPrintable(p[i])) {
            collectByte(p[i++]);
        } else if (taken == 0) {
            break;
        }
    }
    return i;
}

// UTF-8 mode: the bytes from 128 up, through the decoder as the per-byte path takes them, up to
// the next byte below 128, a Telnet IAC, or a C1 control that starts a sequence.
std::size_t Terminal::utf8Run(const uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && p[i] >= 0x80 && p[i] != 0xFF && !seq_.collecting) utf8Byte(p[i++]);
    return i;
}

// The fast path may decode UTF-8: no seven-bit stripping (network data, no script running).
bool Terminal::decodesAtOnce() const {
    return utf8_ && !entry_.strip_high_bit && network_ &&
           !(wait_ != &defaultWait_ && wait_->scriptActive());
}

// Bytes the emulation only keeps in the sequence buffer, up to its capacity (the byte that finds
// it full goes the per-byte way and drops the sequence).
std::size_t Terminal::parameterRun(const uint8_t* p, std::size_t n) {
    if (n == 0 || seq_.deviceControl) return 0;
    Emulation* e = emulationFor(type());
    if (!e) return 0;
    const std::size_t room = static_cast<std::size_t>(SequenceBuffer::kCapacity - seq_.count);
    return e->collectRun(seq_, p, std::min(n, room));
}

// Printable ASCII outside a sequence. While a wait hook watches the lines, byte by byte. With
// autowrap, no insert mode and no line drawing, each stretch up to the right edge is copied into
// the line at once; otherwise byte by byte.
std::size_t Terminal::printRun(const uint8_t* p, std::size_t n) {
    std::size_t len = 1;
    while (len < n && isAsciiPrintable(p[len])) ++len;
    if (watchingLines() && wait_->takesRuns() && copiesText()) {
        copyText(p, len, true);
        return len;
    }
    if (watchingLines()) {
        // The watcher sees the line after every character and may act on the terminal: each
        // byte goes as on the per-byte path, and the run ends where that path would differ.
        std::size_t i = 0;
        do {
            clearPendingReturn();
            printable(p[i++]);
        } while (i < len && !seq_.collecting && streamQuiet());
        return i;
    }
    if (!copiesText()) {
        for (std::size_t i = 0; i < len; ++i) {
            clearPendingReturn();
            printable(p[i]);
        }
        return len;
    }
    copyText(p, len);
    return len;
}

void Terminal::copyText(const uint8_t* p, std::size_t len, bool watched) {
    ScreenModel& s = screen_;
    for (std::size_t i = 0; i < len;) {
        clearPendingReturn();
        if (s.cursorCol >= s.columns()) {
            s.crPending = false;
            s.carriageReturn();
            s.lineFeed();
        }
        const int col = std::min(s.cursorCol, kLineCells - 1);
        // A return still pending after the wrap (scroll lock) is taken by the next byte: one byte.
        const std::size_t take =
            s.crPending
                ? 1
                : std::min(len - i, static_cast<std::size_t>(std::max(1, s.columns() - col)));
        storeOnCursorRow(col, p + i, take);
        i += take;
        if (watched && watchingLines()) {
            std::string buffer;
            std::size_t first = static_cast<std::size_t>(col);
            const std::string_view text = watchedText(s, s.slotOfRow(s.cursorRow),
                                                      col + static_cast<int>(take), buffer, &first);
            wait_->runWritten(text, first);
        }
    }
}

}  // namespace orv::term
