/*
 * Checks the text dumps of the screen model. escapeCells escapes only bytes below 0x20 and the
 * backslash, leaving 0x7f, 0xff and space raw. The screen dump gives one line per row and then a
 * 1-based cursor line. The attribute dump uses two hex digits per cell. The history dump equals
 * the screen dump without its cursor line.
 */
#include <gtest/gtest.h>

#include "term/ScreenDump.h"

using namespace orv::term;

TEST(ScreenDump, EscapesControlsAndBackslashOnly) {
    const uint8_t cells[] = {0x01, '\\', 'a', 0x1f, 0x7f, 0xff, ' '};
    EXPECT_EQ(escapeCells(cells), "\\x01\\\\a\\x1f\x7f\xff ");
}

TEST(ScreenDump, ScreenAttributesAndHistory) {
    ScreenModel s(24, 24, 80);
    auto& l = s.rowLine(1);
    l.text[0] = 'q';
    l.text[1] = 0x0b;
    l.length = 2;
    s.rowAttrs(1)[1] = 0xa7;
    s.cursorRow = 1;
    s.cursorCol = 80;
    const std::string screen = dumpScreen(s);
    EXPECT_EQ(screen, "\nq\\x0b\n" + std::string(22, '\n') + "cursor: 2,81\n");
    const std::string attrs = dumpAttributes(s);
    // Each attribute row is 80 cells times two digits plus a newline, 161 characters, so row 1
    // starts at offset 161. Its cell 1 shows the 0xa7.
    EXPECT_EQ(attrs.substr(161, 161), "00a7" + std::string(156, '0') + "\n");
    EXPECT_EQ(dumpHistory(s), screen.substr(0, screen.find("cursor")));
}
