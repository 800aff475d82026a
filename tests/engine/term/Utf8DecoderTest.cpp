#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "term/CharWidth.h"
#include "term/Utf8Decoder.h"
#include "term/Utf8Text.h"

using namespace orv::term;

namespace {

constexpr char32_t R = kReplacementChar;

// Decodes `bytes` fed in pieces of the sizes `split` chooses, with one decoder throughout.
template <class Split>
std::u32string decode(const std::string& bytes, Split split) {
    Utf8Decoder d;
    std::u32string out;
    const auto put = [&](char32_t c) { out += c; };
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(split(bytes.size() - at), bytes.size() - at);
        for (std::size_t i = 0; i < n; ++i) d.feed(static_cast<uint8_t>(bytes[at + i]), put);
        at += n;
    }
    d.flush(put);
    return out;
}

}  // namespace

// Well-formed text, and the ill-formed cases of Unicode's chapter on UTF-8: one U+FFFD for each
// maximal subpart, and the byte after a bad sequence decoded afresh.
TEST(Utf8Decoder, MaximalSubpartsWholeByteByByteAndAtRandomSplits) {
    struct Case {
        std::string bytes;
        std::u32string chars;
    } cases[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600"},
        {"\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", U"\uD7FF\uE000\uFFFF\U0010FFFF"},
        // Unicode's own example (table 3-8).
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {'a', R, R, R, 'b', R, 'c', R, R, 'd'}},
        {"\xC0\xAF", {R, R}},         // overlong "/"
        {"\xC1\xBF", {R, R}},         // overlong, C1 never starts a sequence
        {"\xE0\x80\xAF", {R, R, R}},  // overlong three-byte form
        {"\xE0\x9F\xBF", {R, R, R}},
        {"\xF0\x80\x80\xAF", {R, R, R, R}},  // overlong four-byte form
        {"\xF0\x8F\xBF\xBF", {R, R, R, R}},
        {"\xED\xA0\x80", {R, R, R}},  // a surrogate
        {"\xED\xBF\xBF", {R, R, R}},
        {"\xF4\x90\x80\x80", {R, R, R, R}},  // above U+10FFFF
        {"\xF5\x80\x80\x80", {R, R, R, R}},
        {"\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
        {"\xFE\xFF", {R, R}},
        {"\x80\xBF", {R, R}},  // lone continuation bytes
        {"\xE2\x82"
         "A",
         {R, 'A'}},  // cut short: the next byte is kept
        {"\xF0\x9F\x98"
         "\xC3\xA9",
         {R, U'\u00E9'}},
        {"\xE2\x82\x1B[m", {R, 0x1B, '[', 'm'}},
        {"\xC3", {R}},  // cut off by the end of the stream
    };
    std::mt19937 random(4242);
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes, [](std::size_t n) { return n; }), c.chars) << "whole";
        EXPECT_EQ(decode(c.bytes, [](std::size_t) { return 1; }), c.chars) << "byte by byte";
        for (int round = 0; round < 20; ++round)
            EXPECT_EQ(decode(c.bytes,
                             [&](std::size_t n) {
                                 return std::uniform_int_distribution<std::size_t>(1, n)(random);
                             }),
                      c.chars)
                << "random splits";
    }
}

TEST(Utf8Decoder, PendingUntilTheSequenceIsComplete) {
    Utf8Decoder d;
    std::u32string out;
    const auto put = [&](char32_t c) { out += c; };
    d.feed(0xE4, put);
    d.feed(0xB8, put);
    EXPECT_TRUE(d.pending());
    EXPECT_TRUE(out.empty());
    d.feed(0xAD, put);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(out, U"\u4E2D");
    d.feed(0xC3, put);
    d.reset();
    d.feed('x', put);
    EXPECT_EQ(out, U"\u4E2Dx");
}

// Typed and pasted text in a single-byte set: each character's byte, "?" for one the set lacks;
// text that is not UTF-8 at all (raw bytes from a C locale) goes unchanged.
TEST(Utf8Text, TypedTextInACodePage) {
    EXPECT_EQ(toCodePage("caf\xc3\xa9 \xe2\x82\xac\xe4\xb8\xad", CodePage::Windows1252),
              "caf\xe9 \x80?");
    EXPECT_EQ(toCodePage("\xd0\xb4\xe2\x94\x80", CodePage::Koi8R), "\xc4\x80");
    EXPECT_EQ(toCodePage("caf\xe9", CodePage::Windows1252), "caf\xe9");
    EXPECT_EQ(toCodePage("\xef\xbf\xbd", CodePage::Cp437), "?");  // a real U+FFFD
    EXPECT_EQ(fromUtf8("a\xef\xbf\xbd"), std::u32string(U"a\uFFFD"));
    EXPECT_EQ(fromUtf8("a\xef\xbf"), std::nullopt);
}

TEST(CharWidth, ClassesFromTheUnicodeData) {
    struct Case {
        char32_t ch;
        CharClass expected;
    } cases[] = {
        {U'A', CharClass::Narrow},         {U'\u00E9', CharClass::Narrow},
        {U'\u2500', CharClass::Narrow},    {U'\u4E2D', CharClass::Wide},
        {U'\uAC00', CharClass::Wide},      {U'\uFF21', CharClass::Wide},
        {U'\U0001F600', CharClass::Wide},  {U'\u0301', CharClass::Combining},
        {U'\u20DD', CharClass::Combining}, {U'\uFE0F', CharClass::Combining},
        {U'\u200B', CharClass::Zero},      {U'\u200D', CharClass::Zero},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charClass(c.ch), c.expected) << std::hex << uint32_t(c.ch);
    EXPECT_EQ(cellsOf(CharClass::Wide), 2);
    EXPECT_EQ(cellsOf(CharClass::Narrow), 1);
    EXPECT_EQ(cellsOf(CharClass::Combining), 0);
}
