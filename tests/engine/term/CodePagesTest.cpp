/*
 * Checks the byte-to-Unicode tables of five code pages. Sample bytes are tested against their
 * expected characters, and all 256 bytes of each page go through toUnicode and back through
 * fromUnicode. fromUnicode must also return -1 for characters a page cannot encode.
 */
#include <gtest/gtest.h>

#include "term/CodePages.h"

using orv::term::CodePage;
using orv::term::fromUnicode;
using orv::term::toUnicode;

TEST(CodePages, KnownCharacters) {
    struct Case {
        uint8_t byte;
        CodePage page;
        char16_t ch;
    };
    const Case cases[] = {
        {'A', CodePage::Cp437, u'A'},
        {'A', CodePage::Windows1252, u'A'},
        {0xB3, CodePage::Cp437, u'\u2502'},
        {0xC4, CodePage::Cp437, u'\u2500'},
        {0xDB, CodePage::Cp437, u'\u2588'},
        {0x81, CodePage::Cp437, u'\u00FC'},
        {0xFF, CodePage::Cp437, u'\u00A0'},
        {0x80, CodePage::Windows1252, u'\u20AC'},
        {0x99, CodePage::Windows1252, u'\u2122'},
        {0xE9, CodePage::Windows1252, u'\u00E9'},
        {0x80, CodePage::Iso8859_1, u'\u0080'},
        {0xA4, CodePage::Iso8859_1, u'\u00A4'},
        {0xA4, CodePage::Iso8859_15, u'\u20AC'},
        {0xBE, CodePage::Iso8859_15, u'\u0178'},
        {0xE9, CodePage::Iso8859_15, u'\u00E9'},
        {0xC1, CodePage::Koi8R, u'\u0430'},
        {0xE1, CodePage::Koi8R, u'\u0410'},
        {0x80, CodePage::Koi8R, u'\u2500'},
        {0xA3, CodePage::Koi8R, u'\u0451'},
    };
    // The byte is printed as a number on failure, since many of these bytes are not printable.
    for (const Case& c : cases) EXPECT_EQ(toUnicode(c.byte, c.page), c.ch) << int(c.byte);
}

TEST(CodePages, EveryByteRoundTripsAndUnknownCharactersHaveNone) {
    for (CodePage page : {CodePage::Cp437, CodePage::Windows1252, CodePage::Iso8859_1,
                          CodePage::Iso8859_15, CodePage::Koi8R})
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(fromUnicode(toUnicode(static_cast<uint8_t>(b), page), page), b) << b;
    EXPECT_EQ(fromUnicode(U'\u4E2D', CodePage::Cp437), -1);
    EXPECT_EQ(fromUnicode(U'\u2502', CodePage::Windows1252), -1);
    EXPECT_EQ(fromUnicode(U'\u00A4', CodePage::Iso8859_15), -1);  // replaced by the euro sign
    EXPECT_EQ(fromUnicode(U'\u20AC', CodePage::Iso8859_1), -1);
}

// Windows-1252 leaves 81, 8D, 8F, 90 and 9D unassigned; Windows' own conversion (and the WHATWG
// index) maps them to the C1 controls of the same value, so no received byte is lost.
TEST(CodePages, UnassignedWindows1252BytesAreTheirC1Controls) {
    for (uint8_t b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        // Each of these bytes maps to the character with the same code and back again, so the
        // table has no holes here.
        EXPECT_EQ(toUnicode(b, CodePage::Windows1252), char16_t(b)) << int(b);
        EXPECT_EQ(fromUnicode(char32_t(b), CodePage::Windows1252), b) << int(b);
    }
    // The reverse lookup does not fall back to the byte of the same value: U+0080 has no byte in
    // this page.
    EXPECT_EQ(fromUnicode(U'\u0080', CodePage::Windows1252), -1) << "0x80 is the euro sign";
}
