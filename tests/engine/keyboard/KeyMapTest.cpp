/*
 * Tests the key definition text format, the KeyMap slot store and the telnet.kbd file that holds
 * the maps. Definitions decode from caret and backslash-hex text into at most 15 bytes, and each
 * slot is 16 bytes, with 43 slots per plane and two planes per map. The file holds twenty
 * 1376-byte maps: a user map and then a default map for each terminal type from 1 to 10. The file
 * functions are run on a temporary folder for each test and on the shipped file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keyboard/KeyMap.h"

using namespace orv::keyboard;
using Plane = KeyMap::Plane;
namespace fs = std::filesystem;

namespace {

struct DecodeCase {
    const char* text;
    bool ok;
    std::string bytes;
};

TEST(KeyDefinition, Decode) {
    // A caret toggles bit 0x40 of the next character: '[' 0x5B becomes ESC 0x1B, and 'a' 0x61
    // becomes '!' 0x21. A trailing caret stays literal. A backslash needs two hex digits in either
    // case, and a bad or short escape fails the whole decode with empty bytes. Decoded bytes past
    // 15 are dropped.
    const DecodeCase cases[] = {
        {"^[[A", true, "\x1b[A"},
        {"\\1b[11~", true, "\x1b[11~"},
        {"\\1B\\fF", true, "\x1b\xff"},
        {"^a^@z", true, std::string("!\0z", 3)},
        {"a^", true, "a^"},
        {"\\1g", false, ""},
        {"\\1", false, ""},
        {"abc\\", false, ""},
        {"abcdefghijklmnopqrst", true, "abcdefghijklmno"},
        // The hex check covers the whole field, not only the 15 bytes kept.
        {"abcdefghijklmnopq\\zz", false, ""},
    };
    for (const auto& c : cases) {
        const DecodedDefinition d = decodeKeyDefinition(c.text);
        EXPECT_EQ(d.ok, c.ok) << c.text;
        EXPECT_EQ(d.bytes, c.bytes) << c.text;
    }
}

// ESC and 0x01 take their caret forms ^[ and ^A. DEL and bytes above 0x7F have no caret form and
// are written as backslash-hex.
TEST(KeyDefinition, DisplayFormRoundTrips) {
    // "^" and "\\" would read back as escapes, so they are shown in hexadecimal.
    const std::string bytes = "\x1b[A\x7f\xc8 ~\x01^\\";
    const std::string text = keyDefinitionText(bytes);
    EXPECT_EQ(text, "^[[A\\7f\\c8 ~^A\\5e\\5c");
    EXPECT_EQ(decodeKeyDefinition(text).bytes, bytes);
}

TEST(KeyMapSlots, StoredCutAndReadWithoutNul) {
    KeyMap map;
    // The 19-byte string is cut to 15 so the slot's last byte stays NUL. Shifted slot 42 is the
    // map's last slot, so its terminator is byte kSize - 1.
    map.setSlot(Plane::Shifted, 42, "0123456789abcdefXYZ");
    EXPECT_EQ(map.slot(Plane::Shifted, 42), "0123456789abcde");
    EXPECT_EQ(map.bytes()[KeyMap::kSize - 1], 0);
    // A slot from a file need not hold a NUL: it is read as at most 15 bytes.
    std::array<uint8_t, KeyMap::kSize> image;
    image.fill('z');
    EXPECT_EQ(KeyMap(image).slot(Plane::Unshifted, 0), std::string(15, 'z'));
    // linearSlot counts the 43 unshifted slots first, so index 85 is shifted slot 42. Unshifted
    // slot 43 was never set and reads empty.
    EXPECT_EQ(map.linearSlot(43 + 42), "0123456789abcde");
    EXPECT_EQ(map.slot(Plane::Unshifted, 43), "");
}

class KeyMapFile : public ::testing::Test {
  protected:
    // Each test gets its own folder named after the test, cleared first so that a file left by an
    // earlier run can't change the result.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("orvanta-kbd-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<uint8_t> fileBytes() const {
        std::ifstream in(dir / "telnet.kbd", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeFile(const std::vector<uint8_t>& bytes) const {
        std::ofstream(dir / "telnet.kbd", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path dir;
};

// A missing file, a file one byte short, type 0 and type 11 all give the zero map. A full-size
// file read with type 10 gives real bytes.
TEST_F(KeyMapFile, MissingShortOrBadTypeGivesZeroMap) {
    EXPECT_TRUE(kbdfile::loadKeyMap(dir, 4).allZero());
    writeFile(std::vector<uint8_t>(kbdfile::kFileSize - 1, 'x'));
    EXPECT_TRUE(kbdfile::loadKeyMap(dir, 1).allZero());
    writeFile(std::vector<uint8_t>(kbdfile::kFileSize, 'x'));
    EXPECT_FALSE(kbdfile::loadKeyMap(dir, 10).allZero());
    EXPECT_TRUE(kbdfile::loadKeyMap(dir, 0).allZero());
    EXPECT_TRUE(kbdfile::loadKeyMap(dir, 11).allZero());
}

// Opening for the editor writes a 27520-byte zero file when none exists, and leaves an existing
// file byte for byte as it was.
TEST_F(KeyMapFile, EditorOpeningCreatesAZeroFileOnlyWhenMissing) {
    EXPECT_TRUE(kbdfile::openForEditing(dir, 4).allZero());
    EXPECT_EQ(fileBytes(), std::vector<uint8_t>(27520, 0));
    std::vector<uint8_t> image(kbdfile::kFileSize, 'x');
    writeFile(image);
    EXPECT_EQ(kbdfile::openForEditing(dir, 4).slot(Plane::Unshifted, 0), std::string(15, 'x'));
    EXPECT_EQ(fileBytes(), image);
}

TEST_F(KeyMapFile, SaveCreatesTwentyZeroMapsThenWritesTheUserMap) {
    KeyMap map;
    map.setSlot(Plane::Unshifted, 5, "\x1b[A");
    ASSERT_TRUE(kbdfile::saveUserKeyMap(dir, 4, map));
    const std::vector<uint8_t> bytes = fileBytes();
    ASSERT_EQ(bytes.size(), 27520u);
    // Type 4's user map is block 6 of 1376 bytes, which is 3 * 2752, and unshifted slot 5 starts
    // 80 bytes into it. The NUL after the three bytes ESC [ A is checked too.
    const std::size_t at = 3 * 2752 + 5 * 16;
    EXPECT_EQ(std::string(bytes.begin() + at, bytes.begin() + at + 4), std::string("\x1b[A\0", 4));
    // Only those three bytes are non-zero, so the other nineteen maps were written as zeros.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 27520 - 3);
    EXPECT_EQ(kbdfile::loadKeyMap(dir, 4), map);
    // The temporary file used for the write must be gone after a successful save.
    EXPECT_FALSE(fs::exists(dir / "telnet.kbd.tmp"));
}

TEST_F(KeyMapFile, SaveKeepsOtherMapsAndDefaults) {
    std::vector<uint8_t> image(kbdfile::kFileSize);
    // Each 1376-byte block is filled with its own letter: block 2, type 2's user map, holds 'C',
    // and block 3, its default map, holds 'D'.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>('A' + i / 1376);
    writeFile(image);
    KeyMap defaults = kbdfile::loadDefaultKeyMap(dir, 2);
    EXPECT_EQ(defaults.slot(Plane::Unshifted, 0), std::string(15, 'D'));

    KeyMap edited;
    edited.setSlot(Plane::Shifted, 31, "x");
    ASSERT_TRUE(kbdfile::saveUserKeyMap(dir, 2, edited));
    const std::vector<uint8_t> after = fileBytes();
    ASSERT_EQ(after.size(), image.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i / 1376 == 2) continue;  // the user map of type 2
        ASSERT_EQ(after[i], image[i]) << "byte " << i;
    }
    EXPECT_EQ(kbdfile::loadKeyMap(dir, 2), edited);
    // The defaults read back unchanged, so the save touched only the user block.
    EXPECT_EQ(kbdfile::loadDefaultKeyMap(dir, 2), defaults);
}

TEST(ShippedKeyMap, HoldsTheTerminalsKeyStrings) {
    // The fixture folder is tests/fixtures; the shipped file lives in res/ at the top.
    const fs::path res = fs::path(ORVANTA_FIXTURE_DIR).parent_path().parent_path() / "res";
    ASSERT_EQ(fs::file_size(res / "telnet.kbd"), 27520u);
    struct Spot {
        int type;
        bool defaultMap;
        Plane plane;
        int slot;
        std::string text;
    };
    // Each spot reads one slot with loadKeyMap, or with loadDefaultKeyMap where defaultMap is set,
    // so both kinds of block in the shipped file are sampled. TTY's slot is expected to be empty.
    const Spot spots[] = {
        {4, false, Plane::Unshifted, 5, "\x1b[A"},     // VT100 Up
        {4, true, Plane::Unshifted, 8, "\x1bOM"},      // keypad Enter
        {6, false, Plane::Unshifted, 20, "\x1bOu"},    // VT220 keypad 5
        {7, false, Plane::Unshifted, 36, "\x1b[17~"},  // VT320 F6
        {2, false, Plane::Unshifted, 31, "\x1bOP"},    // colour VT100 F1
        {3, false, Plane::Unshifted, 4,
         "\x1b"
         "D"},                                        // VT52 Left
        {3, false, Plane::Unshifted, 15, "\x1b?p"},   // VT52 keypad 0
        {8, false, Plane::Unshifted, 5, "\x0b"},      // Wyse50 Up
        {8, false, Plane::Unshifted, 31, "\x01@\r"},  // Wyse50 F1
        {9, false, Plane::Unshifted, 31, "\x1b[M"},   // SCO-ANSI F1
        {10, false, Plane::Shifted, 31, "\x1b!a\r"},  // IBM3151 Shift+F1
        {1, false, Plane::Unshifted, 5, ""},          // TTY: nothing
    };
    for (const Spot& s : spots) {
        const KeyMap map = s.defaultMap ? kbdfile::loadDefaultKeyMap(res, s.type)
                                        : kbdfile::loadKeyMap(res, s.type);
        EXPECT_EQ(map.slot(s.plane, s.slot), s.text) << "type " << s.type << " slot " << s.slot;
    }
}

}  // namespace
