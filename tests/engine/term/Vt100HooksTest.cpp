// What the VT100 family does through the terminal's hooks and commands: printer controller,
// Reset Term, the column switch and the keypad mode.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "net/HostOutput.h"
#include "term/Terminal.h"

using namespace orv::term;

namespace {

// The fake printer keeps the state the terminal asks about. `enabled` is returned as transparent
// printing, and `on` says whether controller mode is running. The begins and ends counters let a
// test check that each mode change happened exactly once.
struct FakePrinter : PrinterHook {
    bool enabled = true;
    bool on = false;
    int begins = 0, ends = 0;
    std::string captured;
    bool transparentPrintEnabled() const override { return enabled; }
    bool controllerOn() const override { return on; }
    void beginPrinterController() override {
        on = true;
        ++begins;
    }
    void endPrinterController() override {
        on = false;
        ++ends;
    }
    // Every byte is kept, the closing ESC [ 4 i included, and the fake leaves controller mode
    // itself when the captured text ends with that sequence. The returned `on` tells the terminal
    // whether to keep sending bytes here. For "bc\x1b[4i" the sixth byte completes the ending,
    // `on` turns false and false is returned.
    bool printerControllerByte(uint8_t b) override {
        captured.push_back(static_cast<char>(b));
        if (captured.size() >= 4 && captured.ends_with("\x1b[4i")) endPrinterController();
        return on;
    }
};

// Only the last column count is kept, and keypad changes are counted without their new value.
struct FakeEvents : TerminalEvents {
    int columns = 0;
    int keypadChanges = 0;
    void columnsChanged(int c) override { columns = c; }
    void keypadModeChanged(bool) override { ++keypadChanges; }
};

struct Vt100Hooks : ::testing::Test {
    orv::book::SessionEntry entry;
    orv::net::RecordingHostOutput out;
    std::unique_ptr<Terminal> term;
    FakePrinter printer;
    FakeEvents events;
    // The type goes into the entry before the Terminal is built from it. Both hooks are installed
    // before sessionStarted, so they are in place for the session start and all later input.
    // Calling start again replaces the previous terminal.
    void start(int type) {
        entry.terminal_type = static_cast<int16_t>(type);
        term = std::make_unique<Terminal>(entry, out, 100);
        term->setPrinterHook(&printer);
        term->setEvents(&events);
        term->sessionStarted();
    }
    // The whole string goes to receive as one chunk of raw bytes.
    void push(std::string_view s) {
        term->receive(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    }
};

}  // namespace

TEST_F(Vt100Hooks, PrinterControllerCapturesUntilItsEnd) {
    start(kVt100);
    // "a" is printed, ESC [ 5 i hands "bc" and the closing sequence to the printer, and "d" is
    // printed again on the same row.
    push("a\x1b[5ibc\x1b[4id");
    EXPECT_EQ(printer.begins, 1);
    EXPECT_EQ(printer.ends, 1);
    EXPECT_EQ(printer.captured, "bc\x1b[4i");
    EXPECT_EQ(term->screen().rowLine(0).length,
              2);  // "ad": the printed bytes never reach the screen
}

TEST_F(Vt100Hooks, PrinterControllerNeedsTransparentPrinting) {
    printer.enabled = false;
    start(kVt100);
    // With transparent printing off, ESC [ 5 i starts nothing, so "b" and "c" land on the screen
    // and give length 2.
    push("\x1b[5ibc\x1b[4i");
    EXPECT_EQ(printer.begins, 0);
    EXPECT_EQ(printer.ends, 0);
    EXPECT_EQ(term->screen().rowLine(0).length, 2);
}

TEST_F(Vt100Hooks, ResetTermEndsPrinterAndAttributesAndKeepsEightBitOnVt220Only) {
    for (int type : {kVt100, kVt220}) {
        // The fake is reset on each pass so the counts and the captured text start from zero for
        // each type.
        printer = FakePrinter{};
        start(type);
        // ESC SP G asks for eight-bit controls, SGR 1;7;31 sets bold, reverse and red, and ESC [ 5
        // i then turns the printer controller on.
        push("\x1b G\x1b[1;7;31m\x1b[5i");
        ASSERT_TRUE(printer.on);
        term->resetTerm();
        EXPECT_FALSE(printer.on);
        EXPECT_EQ(printer.ends, 1);
        EXPECT_FALSE(term->modes().bold);
        EXPECT_FALSE(term->modes().reverse);
        // 0x70 is the same attribute the SGR test reaches after an SGR 0.
        EXPECT_EQ(term->screen().currentAttr, 0x70);
        EXPECT_EQ(term->modes().eightBitControls, type == kVt220) << type;
    }
}

TEST_F(Vt100Hooks, ColumnSwitchAndKeypadModeReachTheOwner) {
    start(kVt102);
    // ESC [ ? 3 h and l switch between 132 and 80 columns, and the owner hears each switch through
    // columnsChanged.
    push("\x1b[?3h");
    EXPECT_EQ(events.columns, 132);
    EXPECT_EQ(term->screen().columns(), 132);
    push("\x1b[?3l");
    EXPECT_EQ(events.columns, 80);
    // ESC = and ESC > set and clear keypad_application in the session entry, and each one is
    // reported once, hence the count of 2.
    push("\x1b=");
    EXPECT_EQ(entry.keypad_application, 1);
    push("\x1b>");
    EXPECT_EQ(entry.keypad_application, 0);
    EXPECT_EQ(events.keypadChanges, 2);
}
