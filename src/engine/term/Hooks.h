#pragma once
// Small interfaces through which the dispatcher hands bytes to the parts that watch the stream.
// Each has a no-op default so that a terminal works with none of them attached.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orv::term {

// Transparent (printer controller) printing.
class PrinterHook {
  public:
    virtual ~PrinterHook() = default;
    virtual bool transparentPrintEnabled() const { return false; }
    // Printer-controller mode is on: the dispatcher hands every received byte to the hook.
    virtual bool controllerOn() const { return false; }
    virtual void beginPrinterController() {}
    virtual void endPrinterController() {}  // prints what was captured
    // While the controller is on, every received byte goes here; returns false once the closing
    // ESC [ 4 i has been recognised and the controller is off again.
    virtual bool printerControllerByte(uint8_t) { return false; }
    virtual void resetTerminator() {}
};

// Session capture.
class CaptureHook {
  public:
    virtual ~CaptureHook() = default;
    virtual bool captureOn() const { return false; }
    virtual void captureByte(uint8_t) {}
};

// ZMODEM auto-start detector: the dispatcher reports "**" followed by CAN and feeds the bytes
// that follow while the detector is active.
class ZmodemHook {
  public:
    virtual ~ZmodemHook() = default;
    virtual bool detecting() const { return false; }
    virtual void start() {}        // "**" CAN seen at the cursor
    virtual void feed(uint8_t) {}  // bytes after the start, while detecting
    // The same, for a detector that may give a byte back: false when the byte was not taken and
    // goes on to the terminal's usual steps.
    virtual bool take(uint8_t b) {
        feed(b);
        return true;
    }
    // At the end of a receive batch: 0 normally, 1 a receive was started, −16 connection lost.
    virtual int batchEnd() { return 0; }
};

// The script's wait-for-string check.
class WaitHook {
  public:
    virtual ~WaitHook() = default;
    virtual bool scriptActive() const { return false; }
    // Whether lineWritten() is wanted. A script wants it while it runs; a watcher that must not
    // change the received bytes (scriptActive() strips them to 7 bits) returns true here only.
    virtual bool watchingLines() const { return scriptActive(); }
    // The cursor line's text from column 0 through the character just written.
    virtual void lineWritten(std::string_view) {}
    // A watcher that only looks (it does not act on the terminal from lineWritten()) may be told
    // of a run of characters at once, so that the text is still copied in runs: line holds the
    // cursor line from column 0 through the run's last character, first is the run's first
    // column. It stands for lineWritten() after each character of the run.
    virtual bool takesRuns() const { return false; }
    virtual void runWritten(std::string_view line, std::size_t first) {
        for (std::size_t end = first + 1; end <= line.size(); ++end)
            lineWritten(line.substr(0, end));
    }
};

// Everything else the terminal tells its owner.
class TerminalEvents {
  public:
    virtual ~TerminalEvents() = default;
    virtual void bell() {}
    virtual void columnsChanged(int /*columns*/) {}
    virtual void keypadModeChanged(bool /*application*/) {}
    // The terminal height changed. On Rlogin sessions the session layer reports the size when
    // its host has asked for window-size messages (Telnet reports go out from the terminal).
    virtual void terminalSizeChanged(int /*columns*/, int /*rows*/) {}
};

}  // namespace orv::term
