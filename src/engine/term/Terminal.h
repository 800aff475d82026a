#pragma once
// One terminal: the screen model, the per-byte dispatcher with its fixed order of steps, the
// state shared by the emulations, and the one sink for answers to the host.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "book/SessionEntry.h"
#include "book/TerminalTypes.h"
#include "net/HostOutput.h"
#include "term/Emulation.h"
#include "term/Hooks.h"
#include "term/ScreenModel.h"
#include "term/Utf8Decoder.h"

namespace orv::net {
class TelnetHandler;
}

namespace orv::term {

// The emulation numbers (kTty .. kIbm3151) as the entry names them.
using enum book::TerminalType;

// The sequence collector shared by the emulations: byte 0 is always ESC.
struct SequenceBuffer {
    static constexpr int kCapacity = 255;
    std::array<uint8_t, kCapacity + 1> bytes{};  // +1 for the terminating NUL the parsers read
    int count = 0;
    bool collecting = false;
    bool deviceControl = false;
    void start() {
        bytes[0] = 27;
        count = 1;
        collecting = true;
        deviceControl = false;
    }
    void end() {
        collecting = false;
        count = 0;
    }
};

// Modes and flags set by the emulations and read by the keyboard, the view and the dispatcher.
struct TerminalModes {
    int activeSet = 0;  // 0 = G0, 1 = G1
    bool g0LineDrawing = false;
    bool g1LineDrawing = false;
    bool insertMode = false;
    bool autowrap = true;
    bool bold = false;
    bool reverse = false;
    bool eightBitControls = false;
    bool selectiveErase = false;
    bool newlineMode = false;
    bool cursorKeysApplication = false;
    bool autoRepeat = true;
    bool keypadApplication = false;  // live flag; the entry's keypad_application follows it
};

class Terminal {
  public:
    // The entry is the working session entry; it must outlive the terminal. ringSize is the
    // "scroll" setting. The terminal starts in the state of a session just established. Answers
    // that are data go to out; the Telnet handler's commands go to commands (out when null), so
    // that a session can encode the data (255 doubled) without touching the commands.
    Terminal(book::SessionEntry& entry, net::HostOutput& out, int ringSize,
             net::HostOutput* commands = nullptr);
    ~Terminal();

    // Dispatch one receive batch. Returns 0, or what the ZMODEM hook's batchEnd() returns.
    int receive(std::span<const uint8_t> bytes);
    // The display-controls view: the same contract, used while display_controls is set.
    int displayControls(std::span<const uint8_t> bytes);
    // Feed bytes as received, choosing between the two paths by display_controls.
    int feed(std::span<const uint8_t> bytes);

    // A session was established: current attribute 0x70, auto-repeat on, autowrap, keypad mode
    // and columns from the entry, terminal height from the entry, Telnet state cleared.
    void sessionStarted();
    // Reset Term (Settings menu).
    void resetTerm();
    // Columns 80/132 (ESC [ ? 3 h/l, preferences) and rows: a change is reported to the host
    // when it asked for the window size.
    void setColumns(int columns);
    void setTerminalHeight(int rows);

    // Takes the entry's character set: UTF-8 decodes the stream into the screen's code store,
    // the single-byte sets keep their byte cells only.
    void applyCharset();
    bool utf8() const { return utf8_; }

    // Network session: a 255 starts a Telnet command on Telnet sessions (login_protocol 0).
    void setNetworkSession(bool network) { network_ = network; }
    bool networkSession() const { return network_; }

    // Hooks; nullptr restores the no-op default.
    void setPrinterHook(PrinterHook* h);
    void setCaptureHook(CaptureHook* h);
    void setZmodemHook(ZmodemHook* h);
    void setWaitHook(WaitHook* h);
    void setEvents(TerminalEvents* e);

    // --- used by the emulations ---------------------------------------------------------------
    ScreenModel& screen() { return screen_; }
    const ScreenModel& screen() const { return screen_; }
    book::SessionEntry& entry() { return entry_; }
    const book::SessionEntry& entry() const { return entry_; }
    SequenceBuffer& seq() { return seq_; }
    TerminalModes& modes() { return modes_; }
    const TerminalModes& modes() const { return modes_; }
    net::TelnetHandler& telnet() { return *telnet_; }
    PrinterHook& printer() { return *printer_; }
    TerminalEvents& events() { return *events_; }
    int type() const { return entry_.terminal_type; }
    void reply(std::span<const uint8_t> bytes) { out_.sendToHost(bytes); }
    void reply(std::string_view text) { out_.sendToHost(text); }
    void setKeypadApplication(bool on);  // entry flag and live flag
    // Clears a pending carriage return: the flag is cleared and the cursor goes to column 0.
    void clearPendingReturn();
    // Stores one printable byte at the cursor: stripped to seven bits when the entry asks, after a
    // deferred wrap, shifting the line in insert mode, through the line-drawing set when active,
    // with the current attribute; the line watcher sees the line up to it.
    void printable(uint8_t b);
    // Printable bytes between two control sequences an emulation carries out at once: stored
    // here, as printRun() would store them, when the next "ESC [" follows them. Returns the bytes
    // taken, 0 when they are left to the dispatcher.
    std::size_t textBeforeSequence(const uint8_t* p, std::size_t n);
    // Wyse50 clear screen; also SUB.
    void wyseClearScreen();

  private:
    void sizeChanged();
    void dispatchByte(uint8_t b);
    // Fast paths of receive() (TerminalRuns.cpp): a run of bytes the per-byte steps would treat
    // alike is handled at once. Each returns the number of bytes it took, 0 when none.
    std::size_t fastRun(const uint8_t* p, std::size_t n);
    std::size_t printRun(const uint8_t* p, std::size_t n);
    std::size_t parameterRun(const uint8_t* p, std::size_t n);
    std::size_t utf8Run(const uint8_t* p, std::size_t n);
    bool decodesAtOnce() const;
    bool streamQuiet() const;     // no watcher and no Telnet command wants to see single bytes
    bool zmodemTakes(uint8_t b);  // the ZMODEM detector's step
    bool watchingLines() const;   // a wait hook sees the lines after every character
    bool copiesText() const;  // autowrap, no insert mode, no line drawing: text is copied at once
    void copyText(const uint8_t* p, std::size_t len, bool watched = false);
    void storeOnCursorRow(int col, const uint8_t* p, std::size_t len);
    void controlByte(uint8_t b);
    void collectByte(uint8_t b);
    void printableByte(uint8_t b);
    void destructiveBackspace();
    void horizontalTab();
    void zmodemCheck(int slot, int col);  // "**" in the two cells before col
    void translateC1(uint8_t b);
    bool telnetSession() const;
    bool capturesByte(uint8_t b) const;
    int batchEnd();
    Emulation* emulationFor(int type);
    void displayControlsByte(uint8_t b);
    void showName(const char* name);
    void showCell(uint8_t c);
    // UTF-8 mode (TerminalUnicode.cpp).
    void utf8Byte(uint8_t b);
    void flushDecoder();
    void codePoint(char32_t c);
    void printWide(char32_t c, int width);
    void combine(char32_t mark);
    bool decGraphic(uint8_t b);

    book::SessionEntry& entry_;
    net::HostOutput& out_;
    ScreenModel screen_;
    SequenceBuffer seq_;
    TerminalModes modes_;
    bool network_ = true;
    bool utf8_ = false;
    Utf8Decoder decoder_;
    std::unique_ptr<net::TelnetHandler> telnet_;
    std::unique_ptr<Emulation> vt100_, sco_, vt52_, wyse_, ibm_;
    PrinterHook defaultPrinter_;
    CaptureHook defaultCapture_;
    ZmodemHook defaultZmodem_;
    WaitHook defaultWait_;
    TerminalEvents defaultEvents_;
    PrinterHook* printer_;
    CaptureHook* capture_;
    ZmodemHook* zmodem_;
    WaitHook* wait_;
    TerminalEvents* events_;
};

}  // namespace orv::term
