// What the text fixtures cannot express: the hooks, the Telnet size report, session start and
// reset, and modes that only an emulation would switch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../SingleByteEntry.h"
#include "book/TerminalRows.h"
#include "net/HostOutput.h"
#include "net/TelnetHandler.h"
#include "term/Terminal.h"

using orv::book::SessionEntry;
using orv::net::RecordingHostOutput;
using orv::term::Terminal;
using Bytes = std::vector<uint8_t>;

namespace {

// One object stands in for all five hook interfaces and records what the terminal passes to it;
// the bool fields set by a test decide what each query reports.
struct RecordingHooks : orv::term::ZmodemHook,
                        orv::term::CaptureHook,
                        orv::term::WaitHook,
                        orv::term::PrinterHook,
                        orv::term::TerminalEvents {
    // ZMODEM
    bool detect = false;
    int starts = 0;
    Bytes zmodemBytes;
    int batchResult = 0;
    bool detecting() const override { return detect; }
    // Setting detect here makes detecting() report true after a start, so the bytes that follow
    // reach feed instead of the screen, which the detector test relies on.
    void start() override {
        ++starts;
        detect = true;
    }
    void feed(uint8_t b) override { zmodemBytes.push_back(b); }
    // Whatever a test puts in batchResult comes back from Rig::push, since the detector test
    // expects feed to return 1 once batchResult is 1.
    int batchEnd() override { return batchResult; }
    // capture
    bool capture = false;
    Bytes captured;
    bool captureOn() const override { return capture; }
    void captureByte(uint8_t b) override { captured.push_back(b); }
    // script wait
    bool script = false;
    std::vector<std::string> lines;
    bool scriptActive() const override { return script; }
    void lineWritten(std::string_view text) override { lines.emplace_back(text); }
    // printer controller
    bool controller = false;
    Bytes printed;
    int ends = 0;
    bool controllerOn() const override { return controller; }
    // Returning true for each byte: with the controller on, the test finds every byte here and
    // nothing on the screen.
    bool printerControllerByte(uint8_t b) override {
        printed.push_back(b);
        return true;
    }
    // Clearing controller here means one resetTerm both counts an end and leaves the controller
    // off.
    void endPrinterController() override {
        ++ends;
        controller = false;
    }
    // events
    int bells = 0;
    std::vector<std::pair<int, int>> sizes;
    void bell() override { ++bells; }
    void terminalSizeChanged(int c, int r) override { sizes.emplace_back(c, r); }
};

// The members are declared before term, so entry, out and hooks are built before the Terminal and
// destroyed after it; tests change fields of entry after construction and expect the change to
// take effect.
struct Rig {
    SessionEntry entry = orv::test::singleByteEntry();
    RecordingHostOutput out;
    RecordingHooks hooks;
    std::unique_ptr<Terminal> term;

    explicit Rig(int type = 4) {
        entry.terminal_type = static_cast<int16_t>(type);
        term = std::make_unique<Terminal>(entry, out, 1000);
        term->setZmodemHook(&hooks);
        term->setCaptureHook(&hooks);
        term->setWaitHook(&hooks);
        term->setPrinterHook(&hooks);
        term->setEvents(&hooks);
    }
    // Returns what Terminal::feed returns, which is the batch result in the ZMODEM test.
    int push(std::string_view s) {
        return term->feed(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    }
    // Reads the text of screen row r only up to the line's length, so an untouched row gives "".
    std::string row(int r) const {
        const auto& l = term->screen().line(term->screen().slotOfRow(r));
        return std::string(l.text.begin(), l.text.begin() + l.length);
    }
};

// The screen has the rows the entry's rule gives, at start and when the height is set.
TEST(Terminal, RowsFollowTheEntrysRule) {
    // The heights include 0, a negative value and values past 99 so that both rules are checked at
    // their edges.
    for (int16_t height : {0, 1, 23, 24, 40, 99, 100, -3}) {
        SessionEntry entry;
        entry.term_height = height;
        RecordingHostOutput out;
        Terminal term(entry, out, 1000);
        EXPECT_EQ(term.screen().rows(), orv::book::entryRows(entry)) << height;
        term.setTerminalHeight(height);
        EXPECT_EQ(term.screen().rows(), orv::book::terminalRows(height)) << height;
    }
}

// CAN is 0x18: with protocol 2, two asterisks right before it start the detector even after other
// text, while one asterisk, another byte before it, protocol 1 or a CR between them do not.
TEST(Terminal, ZmodemStartsOnTwoAsterisksBeforeCan) {
    struct Case {
        const char* bytes;
        int protocol;
        bool starts;
    } cases[] = {
        {"**\x18", 2, true},  {"rz\r**\x18", 2, true}, {"*\x18", 2, false},
        {"a*\x18", 2, false}, {"**\x18", 1, false},    {"**\r\x18", 2, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.entry.transfer_protocol = static_cast<int16_t>(c.protocol);
        rig.push(c.bytes);
        EXPECT_EQ(rig.hooks.starts, c.starts ? 1 : 0) << c.bytes;
    }
    // In the display-controls view the asterisks sit before the shown name.
    Rig dc;
    dc.entry.display_controls = 1;
    dc.push("**\x18");
    EXPECT_EQ(dc.hooks.starts, 1);
    EXPECT_EQ(dc.row(0), "**<can>");
}

// The detector gets the data: a Telnet command inside the header is answered, IAC IAC is one 255.
TEST(Terminal, DetectorTakesTheBytesAfterTheStartAndTheBatchResultIsReturned) {
    // Trace: after "**" CAN the bytes B, 0, IAC DO 0x27, 0, IAC IAC arrive; the detector gets B,
    // 0, 0 and one 0xff, the screen keeps only "**", and the DO is answered with IAC WONT 0x27.
    Rig rig;
    rig.hooks.batchResult = 1;
    EXPECT_EQ(rig.push("**\x18"
                       "B0\xff\xfd\x27"
                       "0\xff\xff"),
              1);
    EXPECT_EQ(rig.hooks.zmodemBytes, (Bytes{'B', '0', '0', 0xff}));
    EXPECT_EQ(rig.row(0), "**");
    EXPECT_EQ(rig.out.all, (Bytes{0xff, 0xfc, 0x27}));  // WONT for the unknown option
}

// ESC [ 1 is cut off by CAN, and neither those bytes nor CAN are captured; IAC WILL 1 is dropped
// and IAC IAC gives one 0xff. Under terminal type 1 ESC is captured as data and the screen shows
// only "ab".
TEST(Terminal, CaptureGetsTextAndControlsButNoSequenceOrTelnetBytes) {
    Rig rig;
    rig.hooks.capture = true;
    rig.push(
        "a\r\n\x1b[1\x18"
        "b\xff\xfb\x01\xff\xff");
    EXPECT_EQ(rig.hooks.captured, (Bytes{'a', '\r', '\n', 'b', 0xff}));
    Rig tty(1);
    tty.hooks.capture = true;
    tty.push(
        "a\x1b"
        "b");
    EXPECT_EQ(tty.hooks.captured, (Bytes{'a', 0x1b, 'b'}));
    EXPECT_EQ(tty.row(0), "ab");
}

// One line is reported after each character, three in all; 0xe3 with its top bit cleared is 0x63,
// so the last line reads "abc".
TEST(Terminal, ScriptWaitSeesTheLineAndSevenBitData) {
    Rig rig;
    rig.hooks.script = true;
    rig.push("ab\xe3");
    ASSERT_EQ(rig.hooks.lines.size(), 3u);
    EXPECT_EQ(rig.hooks.lines[2], "abc");
}

// All six bytes, including ESC [ 4 i, go to the printer hook and none reach the screen.
TEST(Terminal, PrinterControllerTakesEveryByte) {
    Rig rig;
    rig.hooks.controller = true;
    rig.push("x\xff\x1b[4i");
    EXPECT_EQ(rig.hooks.printed.size(), 6u);
    EXPECT_EQ(rig.row(0), "");
    rig.term->resetTerm();
    EXPECT_EQ(rig.hooks.ends, 1);
}

TEST(Terminal, BellIsAnEvent) {
    Rig rig;
    rig.push("\a\a");
    EXPECT_EQ(rig.hooks.bells, 2);
}

// Nothing is sent until the host sends IAC DO NAWS (option 31). Then each change sends IAC SB 31,
// width and height as two bytes each high first (0 80 0 40), IAC SE. Setting the same width sends
// nothing, and a repeated DO for the option already on gets no answer.
TEST(Terminal, HeightChangeIsReportedToTelnetHostsThatAskedForIt) {
    Rig rig;
    rig.term->setTerminalHeight(30);
    EXPECT_TRUE(rig.out.all.empty());
    rig.push("\xff\xfd\x1f");  // IAC DO NAWS
    rig.out.all.clear();
    rig.term->setTerminalHeight(40);
    EXPECT_EQ(rig.out.all, (Bytes{255, 250, 31, 0, 80, 0, 40, 255, 240}));
    EXPECT_EQ(rig.hooks.sizes.back(), std::make_pair(80, 40));
    rig.out.all.clear();
    rig.push("\x1b[?3h");  // DECCOLM from the host: the new width is reported too
    EXPECT_EQ(rig.out.all, (Bytes{255, 250, 31, 0, 132, 0, 40, 255, 240}));
    EXPECT_EQ(rig.hooks.sizes.back(), std::make_pair(132, 40));
    rig.out.all.clear();
    rig.term->setColumns(132);  // no change, no report
    rig.push("\xff\xfd\x1f");   // asked again for what is on: nothing
    EXPECT_TRUE(rig.out.all.empty());
    rig.term->setColumns(80);
    EXPECT_EQ(rig.out.all, (Bytes{255, 250, 31, 0, 80, 0, 40, 255, 240}));

    // With login_protocol 1 and reporting switched on, a height change reaches the size event but
    // writes nothing to the host.
    Rig rlogin;
    rlogin.entry.login_protocol = 1;
    rlogin.term->telnet().setReportingWindowSize(true);
    rlogin.term->setTerminalHeight(30);
    EXPECT_TRUE(rlogin.out.all.empty());
    EXPECT_EQ(rlogin.hooks.sizes.back(), std::make_pair(80, 30));
}

// currentAttr and autoRepeat are set to other values first, so the checks show sessionStarted
// resetting them while taking autowrap, keypad, 132 columns and 30 rows from the entry.
TEST(Terminal, SessionStartTakesModesFromTheEntry) {
    SessionEntry entry;
    entry.autowrap = 0;
    entry.keypad_application = 1;
    entry.wide_columns = 1;
    entry.term_height = 30;
    RecordingHostOutput out;
    Terminal t(entry, out, 1000);
    t.screen().currentAttr = 0x12;
    t.modes().autoRepeat = false;
    t.sessionStarted();
    EXPECT_EQ(t.screen().currentAttr, 0x70);
    EXPECT_TRUE(t.modes().autoRepeat);
    EXPECT_FALSE(t.modes().autowrap);
    EXPECT_TRUE(t.modes().keypadApplication);
    EXPECT_EQ(t.screen().columns(), 132);
    EXPECT_EQ(t.screen().rows(), 30);
}

// Terminal type 7; every changed field is reset except eightBitControls.
TEST(Terminal, ResetTermRestoresRegionCharacterSetsAndAttribute) {
    Rig rig(7);
    auto& s = rig.term->screen();
    s.marginTop = 3;
    s.marginBottom = 9;
    s.currentAttr = 0x1f;
    rig.term->modes().g1LineDrawing = true;
    rig.term->modes().activeSet = 1;
    rig.term->modes().eightBitControls = true;
    rig.term->resetTerm();
    EXPECT_TRUE(s.fullRegion());
    EXPECT_EQ(s.currentAttr, 0x70);
    EXPECT_FALSE(rig.term->modes().g1LineDrawing);
    EXPECT_EQ(rig.term->modes().activeSet, 0);
    EXPECT_TRUE(rig.term->modes().eightBitControls);  // kept on VT320
}

// SO (0x0e) selects G1, so "joqtx" shows as "|--||"; SI (0x0f) goes back, and j before and after
// is plain.
TEST(Terminal, LineDrawingAndInsertMode) {
    Rig rig;
    rig.term->modes().g1LineDrawing = true;
    rig.push("jo\x0ejoqtx\x0fj");
    EXPECT_EQ(rig.row(0), "jo|--||j");

    // "X" overwrites the "a" of "abc"; with insert mode on, "Y" at column 0 pushes the rest right,
    // giving "YXbc".
    Rig ins;
    ins.push("abc\rX");
    ins.term->modes().insertMode = true;
    ins.push("\rY");
    EXPECT_EQ(ins.row(0), "YXbc");
}

// The region covers rows 1 to 4 here: e lands on row 4, and the line feed after it moves c, d and
// e up one, drops b and writes f on row 4, while the held lines stay at 24.
TEST(Terminal, LineFeedInsideARegionKeepsHistory) {
    Rig rig;
    rig.term->screen().marginTop = 2;
    rig.term->screen().marginBottom = 5;
    rig.push("a\r\nb\r\nc\r\nd\r\ne\r\nf");
    EXPECT_EQ(rig.term->screen().heldLines(), 24);
    EXPECT_EQ(rig.row(0), "a");
    EXPECT_EQ(rig.row(1), "c");
    EXPECT_EQ(rig.row(4), "f");
}

}  // namespace
