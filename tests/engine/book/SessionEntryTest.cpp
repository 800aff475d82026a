/*
 * Checks the session entry codec against a hand-built file image and known byte offsets, then the
 * helpers that read rows, columns and terminal types from an entry. serialize and deserialize must
 * match the golden image from GoldenEntry.h for the template record, a default-constructed
 * SessionEntry. They must also be exact inverses on any image, not only on images they wrote
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GoldenEntry.h"
#include "book/SessionEntry.h"
#include "book/TerminalRows.h"
#include "book/TerminalTypes.h"

using namespace orv::book;

using orv::testing::Image;
using orv::testing::templateImage;

// Both directions are needed, because a serializer and a deserializer could agree with each other
// and still both miss the layout. The golden image is written from offsets alone.
TEST(SessionEntry, TemplateRecordHasTheExactFileImage) {
    EXPECT_EQ(serialize(SessionEntry{}), templateImage());
    EXPECT_EQ(deserialize(templateImage()), SessionEntry{});
}

TEST(SessionEntry, EveryFieldLandsAtItsOffsetLittleEndian) {
    SessionEntry e;
    setText(e.host_address, "h.example");
    setText(e.entry_name, "name");
    // A negative value fills its whole width: -2 in two bytes reads back as 0xFFFE at 152, and
    // font height -12 in four bytes as 0xFFFFFFF4 at 2318.
    e.reserved_152 = -2;
    e.transfer_protocol = 0x1234;
    e.ascii_end_char = {'^', 'C'};
    e.reserved_186 = {0xAB, 0xCD};
    e.reserved_200 = {0x01, 0x02};
    setText(e.download_dir, "/dl");
    setText(e.capture_dir, "/cap");
    e.use_firewall = 0x01020304;
    setText(e.rlogin_user, "user");
    e.login_protocol = 1;
    e.strip_high_bit = -1;
    e.reserved_2302[15] = 0xEE;
    e.font.height = -12;
    e.font.escapement = 0x11223344;
    e.font.italic = 1;
    e.font.quality = 9;
    setText(e.font.face, "Terminal");
    e.background_color = 0x00123456;
    e.text_color = 0x00C0FFEE;
    e.max_errors = 0xFFFF;
    e.telnet_binary = 1;
    e.port = 2323;
    e.scroll_lock = 0x7FFFFFFF;

    const Image img = serialize(e);
    using orv::testing::put;
    // Each check rebuilds a little-endian number from `width` bytes, so text shows up
    // byte-reversed: '^','C' (0x5E, 0x43) reads as 0x435E at 180, and "/dl" as 0x6c642f at 202.
    // Only the first bytes of each text are checked, which is enough to pin its offset.
    struct Check {
        std::size_t off, width;
        uint64_t value;
    } checks[] = {
        {0, 1, 'h'},
        {88, 4, 0x656d616e /* "name" */},
        {152, 2, 0xFFFE},
        {166, 2, 0x1234},
        {180, 2, 0x435E},
        {186, 2, 0xCDAB},
        {200, 2, 0x0201},
        {202, 3, 0x6c642f},
        {1230, 4, 0x7061632f},
        {2258, 4, 0x01020304},
        {2262, 4, 0x72657375},
        {2294, 4, 1},
        {2298, 4, 0xFFFFFFFF},
        {2317, 1, 0xEE},
        {2318, 4, 0xFFFFFFF4},
        {2326, 4, 0x11223344},
        {2338, 1, 1},
        {2344, 1, 9},
        {2346, 8, 0x6c616e696d726554 /* "Terminal" */},
        {2380, 4, 0x00123456},
        {2384, 4, 0x00C0FFEE},
        {2398, 2, 0xFFFF},
        {2408, 2, 1},
        {2426, 4, 2323},
        {2438, 4, 0x7FFFFFFF},
    };
    for (const auto& c : checks) {
        uint64_t got = 0;
        for (std::size_t i = 0; i < c.width; ++i) got |= uint64_t(img[c.off + i]) << (8 * i);
        EXPECT_EQ(got, c.value) << "at offset " << c.off;
    }
    // The same image must rebuild every field set above, reserved ones included.
    EXPECT_EQ(deserialize(img), e);
}

TEST(SessionEntry, AnyImageRoundTripsUnchangedIncludingBytesAfterTerminators) {
    // A pseudo-random image: every byte, reserved fields and bytes after each NUL included, must
    // come back as it was.
    Image img{};
    // A fixed seed gives the same image on every run. Each step is the common linear congruential
    // update, and bits 16 to 23 of the state become the byte.
    uint32_t x = 12345;
    for (auto& b : img) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    img[3] = 0;     // a terminator inside host_address with bytes after it
    img[2413] = 0;  // inside terminal_id
    // Only the round trip is compared, so the test holds whatever values the random bytes give the
    // typed fields.
    EXPECT_EQ(serialize(deserialize(img)), img);
}

TEST(SessionEntry, RowsAndColumns) {
    SessionEntry e;
    // 0 stands for 24; what only a damaged file holds is taken to the nearest bound, as the
    // terminal sizes its screen.
    struct {
        int16_t height;
        int rows;
        bool valid;
    } rows[] = {{0, 24, true},    {24, 24, true},  {50, 50, true},
                {99, 99, true},   {1, 24, false},  {23, 24, false},
                {100, 99, false}, {-5, 24, false}, {30000, 99, false}};
    // The valid heights are exactly 0 and 24 through 99. The row count and validity are asserted
    // separately because a clamped height such as 23 still gives a legal row count.
    for (auto r : rows) {
        e.term_height = r.height;
        EXPECT_EQ(entryRows(e), r.rows) << r.height;
        EXPECT_EQ(isValidTermHeight(r.height), r.valid) << r.height;
    }
    // Only the values 0 and 1 are checked, for 80 and 132 columns.
    e.wide_columns = 0;
    EXPECT_EQ(entryColumns(e), 80);
    e.wide_columns = 1;
    EXPECT_EQ(entryColumns(e), 132);
}

TEST(TerminalTypes, NamesDefaultIdsAndColour) {
    const struct {
        int type;
        const char* name;
        const char* id;
        bool colour;
    } cases[] = {
        {1, "TTY", "UNKNOWN", false},  {2, "VT100(Ansi Color)", "ANSI", true},
        {3, "VT52", "vt52", false},    {4, "VT100", "vt100", false},
        {7, "VT320", "vt320", false},  {8, "Wyse50", "Wyse50", false},
        {9, "SCO-ANSI", "ansi", true}, {10, "IBM3151", "ibm3151", false},
        {11, "", "vt100", false},      {0, "", "vt100", false},  // no type: reported as VT100
    };
    // Types 0 and 11 sit outside the named range and fall back to an empty name, the id vt100 and
    // no colour. Of the listed types, only 2 and 9 are colour types.
    for (const auto& c : cases) {
        EXPECT_STREQ(terminalTypeName(c.type), c.name) << c.type;
        EXPECT_STREQ(defaultTerminalId(c.type), c.id) << c.type;
        EXPECT_EQ(isColorType(c.type), c.colour) << c.type;
    }
}
