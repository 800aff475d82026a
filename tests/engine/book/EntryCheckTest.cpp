/*
 * Tests checkEntryNumbers, which returns a correction (field, value found, default used, range as
 * text) for each numeric field out of range. It also returns a refusal message when a non-serial
 * entry's port lies outside 0..65535. applyCorrections puts the defaults in for the session.
 * undoCorrections puts the found values back before saving, but keeps a value the user set
 * meanwhile. correctionText words a correction for the user. The named helper supplies a name and
 * host, so only the field under test can cause a correction.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "TempFolder.h"
#include "book/EntryCheck.h"
#include "book/EntryFile.h"
#include "book/TerminalRows.h"

using namespace orv::book;

namespace {

SessionEntry named(const char* name) {
    SessionEntry e;
    setText(e.entry_name, name);
    setText(e.host_address, "127.0.0.1");
    return e;
}

}  // namespace

// Every kind of range: the values at its ends are kept, a value just outside it is replaced by
// the field's default.
TEST(EntryCheck, EachNumberOutsideItsRangeIsReplacedByItsDefault) {
    using Set = std::function<void(SessionEntry&, int64_t)>;
    // Each case gives a setter that narrows the test value to the field's own type, the in-range
    // values including both ends, the values just outside, and the default that replaces a bad
    // value.
    struct Case {
        const char* field;
        Set set;
        std::vector<int64_t> good, bad;
        int64_t defaultValue;
    };
    // Most ranges are plain intervals. term_height allows 0 or 24..99, so 0 is good while 1 and 23
    // are bad. font.height is also tried at INT32_MIN, the lowest 32-bit value.
    const Case cases[] = {
        {"transfer_protocol",
         [](SessionEntry& e, int64_t v) { e.transfer_protocol = int16_t(v); },
         {0, 7},
         {-1, 8},
         2},
        {"terminal_type",
         [](SessionEntry& e, int64_t v) { e.terminal_type = int16_t(v); },
         {1, 10},
         {0, 11},
         4},
        {"login_protocol",
         [](SessionEntry& e, int64_t v) { e.login_protocol = int32_t(v); },
         {0, 1},
         {-1, 2},
         0},
        {"use_firewall",
         [](SessionEntry& e, int64_t v) { e.use_firewall = int32_t(v); },
         {0, 1},
         {2},
         0},
        {"local_echo",
         [](SessionEntry& e, int64_t v) { e.local_echo = int16_t(v); },
         {0, 1},
         {-1, 2},
         0},
        {"autowrap", [](SessionEntry& e, int64_t v) { e.autowrap = int16_t(v); }, {0, 1}, {2}, 1},
        {"wide_columns",
         [](SessionEntry& e, int64_t v) { e.wide_columns = int16_t(v); },
         {0, 1},
         {2},
         0},
        {"scroll_lock",
         [](SessionEntry& e, int64_t v) { e.scroll_lock = int32_t(v); },
         {0, 1},
         {2},
         0},
        {"resize_mode",
         [](SessionEntry& e, int64_t v) { e.resize_mode = int16_t(v); },
         {0, 2},
         {-1, 3},
         0},
        {"kermit_packet_size",
         [](SessionEntry& e, int64_t v) { e.kermit_packet_size = int16_t(v); },
         {65, 9024},
         {64, 9025},
         1024},
        {"ascii_line_delay",
         [](SessionEntry& e, int64_t v) { e.ascii_line_delay = int16_t(v); },
         {0, 32767},
         {-1},
         0},
        {"ascii_char_delay",
         [](SessionEntry& e, int64_t v) { e.ascii_char_delay = int16_t(v); },
         {0, 32767},
         {-1},
         0},
        {"text_color",
         [](SessionEntry& e, int64_t v) { e.text_color = uint32_t(v); },
         {0, 0xFFFFFF},
         {0x1000000},
         0},
        {"font.height",
         [](SessionEntry& e, int64_t v) { e.font.height = int32_t(v); },
         {-1000, 1000},
         {-1001, 1001, INT32_MIN},
         -12},
        {"font.weight",
         [](SessionEntry& e, int64_t v) { e.font.weight = int32_t(v); },
         {0, 1000},
         {-1, 1001},
         400},
        {"term_height",
         [](SessionEntry& e, int64_t v) { e.term_height = int16_t(v); },
         {0, 24, 99},
         {-1, 1, 23, 100},
         24},
    };
    for (const Case& c : cases) {
        for (int64_t ok : c.good) {
            SessionEntry e = named("work");
            c.set(e, ok);
            const EntryCheck check = checkEntryNumbers(e);
            EXPECT_TRUE(check.corrections.empty()) << c.field << " " << ok;
            EXPECT_FALSE(check.refusal);
        }
        for (int64_t bad : c.bad) {
            SessionEntry e = named("work");
            c.set(e, bad);
            const EntryCheck check = checkEntryNumbers(e);
            // Exactly one correction is expected per bad value, because the named helper leaves
            // every other field valid.
            ASSERT_EQ(check.corrections.size(), 1u) << c.field << " " << bad;
            EXPECT_EQ(check.corrections[0].field, c.field);
            EXPECT_EQ(check.corrections[0].found, bad);
            EXPECT_EQ(check.corrections[0].used, c.defaultValue) << c.field;
            EXPECT_FALSE(check.refusal);
        }
    }
    // The rows rule is one function, shared with whatever sizes the terminal.
    EXPECT_TRUE(isValidTermHeight(0));
    EXPECT_FALSE(isValidTermHeight(kMinTerminalRows - 1));
    EXPECT_TRUE(isValidTermHeight(kMaxTerminalRows));
}

TEST(EntryCheck, APortOutsideItsRangeRefusesTheEntry) {
    // Cut to 16 bits, 65536 + 2484, 70000 and 65536 would become 2484, 4464 and 0, all in range.
    // They are refused, so the check looks at the full 32-bit value.
    for (int32_t port : {65536 + 2484, -1, 70000, 65536}) {
        SessionEntry e = named("far");
        e.port = port;
        const EntryCheck check = checkEntryNumbers(e);
        ASSERT_TRUE(check.refusal) << port;
        EXPECT_EQ(*check.refusal,
                  "Entry \"far\": port " + std::to_string(port) + " is outside 0..65535");
    }
    for (int32_t port : {0, 23, 65535}) {
        SessionEntry e = named("near");
        e.port = port;
        EXPECT_FALSE(checkEntryNumbers(e).refusal) << port;
    }
    // A serial entry never uses its port.
    SessionEntry serial = named("board");
    serial.port = -1;
    serial.ext.transport = Transport::Serial;
    EXPECT_FALSE(checkEntryNumbers(serial).refusal);
}

// Read from a file: terminal types 0 and 11 run as VT100 for the session; applying and undoing
// the corrections gives back the file's bytes, except where the user changed a value meanwhile.
TEST(EntryCheck, CorrectionsAreUndoneBeforeTheEntryIsSaved) {
    orv::testing::TempFolder dir;
    for (int16_t type : {int16_t(0), int16_t(11)}) {
        SessionEntry written = named("odd");
        written.terminal_type = type;
        // 10 is below the kermit range 65..9024, so it gives a second correction after
        // terminal_type.
        written.kermit_packet_size = 10;
        written.reserved_152 = 12345;  // reserved fields are never checked
        const auto file = dir.path() / "odd.tel";
        ASSERT_EQ(writeEntryFile(file, written), 0);
        SessionEntry e;
        ASSERT_EQ(ReadEntryFile(file, e), 0);

        const EntryCheck check = checkEntryNumbers(e);
        const std::vector<EntryCorrection> expected{{"terminal_type", type, 4, "1..10"},
                                                    {"kermit_packet_size", 10, 1024, "65..9024"}};
        // terminal_type comes first, then kermit_packet_size, each with the range it was checked
        // against.
        EXPECT_EQ(check.corrections, expected);
        EXPECT_EQ(correctionText("odd", check.corrections[0]),
                  "Entry \"odd\": terminal_type " + std::to_string(type) +
                      " is outside 1..10; 4 is used for this session");

        // applyCorrections puts 4 and 1024 into the entry, after which the check finds nothing
        // more to correct.
        applyCorrections(e, check.corrections);
        EXPECT_EQ(e.terminal_type, 4);
        EXPECT_TRUE(checkEntryNumbers(e).corrections.empty());
        SessionEntry untouched = e;
        // Undoing on an unchanged copy gives back exactly the bytes that were written,
        // reserved_152 included.
        undoCorrections(untouched, check.corrections);
        EXPECT_EQ(serialize(untouched), serialize(written));

        e.kermit_packet_size = 2048;  // the user chose a size during the session
        // terminal_type still holds the 4 that was applied, so it goes back to the file's value.
        // kermit_packet_size no longer holds 1024, so the user's 2048 is kept.
        undoCorrections(e, check.corrections);
        EXPECT_EQ(e.terminal_type, type);
        EXPECT_EQ(e.kermit_packet_size, 2048);
    }
    SessionEntry rows = named("rows");
    rows.term_height = 5;
    const auto check = checkEntryNumbers(rows);
    ASSERT_EQ(check.corrections.size(), 1u);
    // The term_height text spells out its split range, "0 or 24..99".
    EXPECT_EQ(correctionText("rows", check.corrections[0]),
              "Entry \"rows\": term_height 5 is outside 0 or 24..99; 24 is used for this session");
}
