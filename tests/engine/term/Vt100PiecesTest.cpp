// The pure pieces of the VT100-family parser: number rules, SGR and the answer bytes.
#include <gtest/gtest.h>

#include <string>

#include "term/SequenceText.h"
#include "term/Sgr.h"
#include "term/Vt100Answers.h"

using namespace orv::term;

// leadingNumber reads decimal digits from the first character on. A text that starts with anything
// else, or is empty, gives 0.
TEST(SequenceText, NumbersSaturateAndStopAtTheFirstNonDigit) {
    EXPECT_EQ(leadingNumber(""), 0);
    EXPECT_EQ(leadingNumber("?25"), 0);
    EXPECT_EQ(leadingNumber("-5"), 0);  // no sign: a host cannot move backwards with a forward move
    EXPECT_EQ(leadingNumber("12;4"), 12);
    EXPECT_EQ(leadingNumber("32767"), 32767);
    // Twenty digits would overflow an int, so the value stops at kMaxParameter instead.
    EXPECT_EQ(leadingNumber("99999999999999999999"), kMaxParameter);
}

// Text before the first ';' gives the first number and text after it the second. A missing or
// non-numeric side gives 0, so "x;3" gives 0 and 3.
TEST(SequenceText, NumberPairsFollowTheSemicolonRules) {
    struct Case {
        const char* text;
        int first, second;
    };
    const Case cases[] = {
        {"", 0, 0},  {";", 0, 0},  {";7", 0, 7},  {"5;10", 5, 10},
        {"5", 5, 0}, {"5;", 5, 0}, {"x;3", 0, 3},
    };
    for (const Case& c : cases) {
        const NumberPair p = numberPair(c.text);
        EXPECT_EQ(p.first, c.first) << c.text;
        EXPECT_EQ(p.second, c.second) << c.text;
    }
}

// The sequence is built over the five bytes ESC [ 1 2 A.
TEST(SequenceText, BodyHasItsFinalByteReplacedAndReadsPastTheEndAsNul) {
    const uint8_t bytes[] = {27, '[', '1', '2', 'A'};
    const SequenceText s(bytes, 5);
    EXPECT_EQ(s.length(), 4);
    EXPECT_EQ(s.finalByte(), 'A');
    EXPECT_EQ(std::string(s.body()), "[12");
    EXPECT_EQ(s.number(), 12);
    // Reads at and beyond the length give NUL, even far past the end at 1000.
    EXPECT_EQ(s.at(4), '\0');
    EXPECT_EQ(s.at(1000), '\0');
    const uint8_t bare[] = {27, '[', 'A'};
    // With no number in "ESC [ A", the count is taken as 1, so a bare cursor move still moves one
    // step.
    EXPECT_EQ(SequenceText(bare, 3).countOrOne(), 1);
}

// Each case runs applySgr over its numbers in order on a fresh state, then compares the packed
// attribute with the bold and reverse flags.
TEST(Sgr, SequencesGiveTheDesignedAttributes) {
    struct Case {
        std::vector<int> numbers;
        uint8_t attr;
        bool bold, reverse;
    };
    // The first two cases give the same result, so the order of bold and colour does not matter.
    // SGR 0 at the end of {1, 31, 0} brings everything back to 0x70.
    const Case cases[] = {
        {{1, 34}, 0xC0, true, false},  // bold then blue: 4 + 8
        {{34, 1}, 0xC0, true, false},
        {{7}, 0x07, false, true},
        {{7, 7}, 0x70, false, true},  // a second reverse swaps back
        {{31, 42}, 0x12, false, false},
        {{4}, 0xF0, true, false},  // underline shown as bold
        {{5, 22}, 0x70, false, false},
        {{7, 24}, 0x07, false, true},
        {{1, 7, 27}, 0xF0, true, false},
        {{31, 44, 8}, 0x44, false, false},
        {{1, 31, 0}, 0x70, false, false},
        {{31, 99, 3}, 0x10, false, false},  // unknown numbers change nothing
    };
    for (const Case& c : cases) {
        SgrState s;
        for (int n : c.numbers) applySgr(s, n);
        // A vector cannot be streamed, so the failure message names the case by its size and first
        // number.
        EXPECT_EQ(s.attr, c.attr) << c.numbers.size() << " numbers, first " << c.numbers[0];
        EXPECT_EQ(s.bold, c.bold);
        EXPECT_EQ(s.reverse, c.reverse);
    }
}

// vt100Answer builds the reply bytes for a request from the terminal type number and the eight-bit
// flag. The eight-bit form starts with the single byte 0x9B where the seven-bit form has ESC [.
TEST(Vt100Answers, BytesPerTypeInSevenAndEightBitForm) {
    using R = Vt100Request;
    struct Case {
        R request;
        int type;
        bool eightBit;
        const char* bytes;
    };
    // Types 2 and 4 answer in seven-bit form even when the flag is set, while types 5 to 7 follow
    // the flag. Type 9 gives no device-attributes answer at all.
    const Case cases[] = {
        {R::DeviceAttributes, 2, false, "\x1b[?1;2c"},
        {R::DeviceAttributes, 4, true, "\x1b[?1;2c"},
        {R::DeviceAttributes, 5, false, "\x1b[?6c"},
        {R::DeviceAttributes, 5, true, "\x9b?6c"},
        {R::DeviceAttributes, 6, false, "\x1b[?62;1;2;9;11;14c"},
        {R::DeviceAttributes, 7, true, "\x9b?63;1;2;9;11;14c"},
        {R::DeviceAttributes, 9, false, ""},
        {R::Status, 4, true, "\x1b[0n"},
        {R::Status, 2, true, "\x1b[0n"},
        {R::Status, 6, true,
         "\x9b"
         "0n"},
        {R::Status, 9, true,
         "\x9b"
         "0n"},
        {R::Status, 9, false, "\x1b[0n"},
        {R::UserDefinedKeys, 4, false, "\x1b[?20n"},
        {R::UserDefinedKeys, 4, true, "\x9b?20n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vt100Answer(c.request, c.type, c.eightBit), c.bytes) << "type " << c.type;
    // The cursor position takes the row and then the column as extra arguments, so 3 and 5 give
    // ESC [ 3 ; 5 R.
    EXPECT_EQ(vt100Answer(R::CursorPosition, 4, false, 3, 5), "\x1b[3;5R");
    EXPECT_EQ(vt100Answer(R::CursorPosition, 2, true, 24, 132),
              "\x9b"
              "24;132R");
}
