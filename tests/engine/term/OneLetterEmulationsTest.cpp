// VT52, Wyse50 and IBM 3151: what the text fixtures cannot show (the printer hook) and hostile
// input that must never move the cursor off the screen or touch cells outside a line.
#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "term/Terminal.h"

using namespace orv::term;

namespace {

class FakePrinter : public PrinterHook {
  public:
    bool enabled = true;
    bool on = false;
    int begins = 0, ends = 0;
    std::vector<uint8_t> bytes;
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
    bool printerControllerByte(uint8_t b) override {
        bytes.push_back(b);
        // The closing ESC [ 4 i.
        if (bytes.size() >= 4 &&
            std::string_view(reinterpret_cast<const char*>(&bytes[bytes.size() - 4]), 4) ==
                "\x1b[4i")
            endPrinterController();
        return on;
    }
};

void push(Terminal& t, std::string_view s) {
    t.receive({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
}

}  // namespace

TEST(Vt52Printer, EscWStartsTheControllerOnlyWhenTransparentPrintIsEnabled) {
    orv::book::SessionEntry entry;
    entry.terminal_type = kVt52;
    orv::net::RecordingHostOutput out;
    Terminal t(entry, out, 100);
    FakePrinter printer;
    t.setPrinterHook(&printer);

    printer.enabled = false;
    push(t, "\x1bWa");
    EXPECT_EQ(printer.begins, 0);
    EXPECT_EQ(t.screen().rowLine(0).text[0], 'a');

    printer.enabled = true;
    push(t, "\x1bWxy\x1bX\x1b[4iz");
    EXPECT_EQ(printer.begins, 1);
    EXPECT_EQ(printer.ends, 1);
    EXPECT_EQ(std::string(printer.bytes.begin(), printer.bytes.end()), "xy\x1bX\x1b[4i");
    EXPECT_EQ(t.screen().rowLine(0).length, 2);  // only "z" after the controller reached the screen
    EXPECT_EQ(t.screen().rowLine(0).text[1], 'z');
}

TEST(OneLetterEmulations, HostileStreamsKeepTheCursorOnTheScreen) {
    // Commands, address bytes and printable text mixed at random, on both widths.
    const std::string_view alphabet =
        "\x1b\x1b\x1b\x1bYYY=ABCDHIJKNOQRSTWXYZabjqrtwyG0148*+@>!\"$(P "
        "\x7f\x0d\x0a\x0b\x0c\x08\x1a\x1e";
    for (int type : {kVt52, kWyse50, kIbm3151}) {
        for (int columns : {80, 132}) {
            for (bool autowrap : {true, false}) {
                orv::book::SessionEntry entry;
                entry.terminal_type = static_cast<int16_t>(type);
                entry.wide_columns = columns == 132;
                entry.autowrap = autowrap;
                orv::net::RecordingHostOutput out;
                Terminal t(entry, out, 50);
                std::mt19937 random(type * 1000 + columns + autowrap);
                std::vector<uint8_t> bytes(20000);
                for (uint8_t& b : bytes)  // no 255: that starts a Telnet command, which may answer
                    b = random() % 4 == 0
                            ? static_cast<uint8_t>(random() % 255)
                            : static_cast<uint8_t>(alphabet[random() % alphabet.size()]);
                for (size_t i = 0; i < bytes.size(); i += 7) {
                    const size_t n = std::min<size_t>(7, bytes.size() - i);
                    t.receive({bytes.data() + i, n});
                    const ScreenModel& s = t.screen();
                    ASSERT_GE(s.cursorRow, 0);
                    ASSERT_LT(s.cursorRow, s.rows());
                    ASSERT_GE(s.cursorCol, 0);
                    // Without autowrap text and the cursor may run on to the last cell of a line.
                    ASSERT_LE(s.cursorCol, autowrap ? s.columns() : kLineCells) << "type " << type;
                    for (int r = 0; r < s.rows(); ++r) {
                        const int length = t.screen().line(s.slotOfRow(r)).length;
                        ASSERT_GE(length, 0);
                        ASSERT_LE(length, kLineCells);
                    }
                }
                // Only VT52 ever answers, and only with its identify string.
                for (const auto& w : out.writes) {
                    ASSERT_EQ(type, kVt52);
                    ASSERT_EQ(std::string(w.begin(), w.end()), "\x1b/Z");
                }
            }
        }
    }
}
