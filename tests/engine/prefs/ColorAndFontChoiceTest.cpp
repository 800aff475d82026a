// The colour dialog's pair editing and the font dialog's size and script rules.

#include <gtest/gtest.h>

#include "book/SessionEntry.h"
#include "prefs/ColorChoice.h"
#include "prefs/FontChoice.h"

using namespace orv::prefs;
using orv::book::LogFont;
using orv::book::SessionEntry;

// Red is the lowest byte. Stepping it down from 0 wraps to 0xFF, and the edited value gains 0x02
// in its top byte, giving 0x020000FF. Stepping up from 0xFF wraps back to 0.
TEST(ColorChoice, ArrowsWrapWithinAByteAndMarkThePaletteRelativeForm) {
    ColorChoice c({0x000000, 0xC0C0C0});
    c.step(ColorChoice::Red, -1);
    EXPECT_EQ(c.pair().background, 0x020000FFu) << "one below 0 is 255";
    c.step(ColorChoice::Red, +1);
    EXPECT_EQ(c.channel(ColorChoice::Red), 0) << "one above 255 is 0";
    // Selecting the text item sends later steps to pair().text. Blue is the third byte, so 0xC0 +
    // 1 becomes 0xC1 there.
    c.select(ColorChoice::WindowText);
    c.step(ColorChoice::Blue, +1);
    EXPECT_EQ(c.pair().text, 0x02C1C0C0u);
    c.setChannel(ColorChoice::Green, 0x12);
    EXPECT_EQ(c.pair().text, 0x02C112C0u);
    // The background keeps the 0x02 top byte it gained from its own edit, even though its red is
    // back at 0.
    EXPECT_EQ(c.pair().background, 0x02000000u) << "the other item keeps its colour";
}

TEST(ColorChoice, DefaultAndPaletteDecideWhatOkStores) {
    SessionEntry e;
    e.default_colors = 0;
    e.background_color = 0x123456;
    e.text_color = 0x654321;
    // startPair takes the stored colours here because default_colors is 0.
    ColorChoice c(startPair(e));
    EXPECT_EQ(c.pair(), (ColorPair{0x123456, 0x654321}));

    c.chooseDefault();
    c.store(e);
    EXPECT_EQ(e.default_colors, 1);
    EXPECT_EQ(e.background_color, 0x000000u);
    EXPECT_EQ(e.text_color, 0xC0C0C0u);
    // After chooseDefault, store writes the built-in black and grey pair and sets default_colors
    // to 1. startPair then returns that pair again.
    EXPECT_EQ(startPair(e), (ColorPair{0x000000, 0xC0C0C0}))
        << "default_colors set: the built-in pair";

    // A palette button after "Default" stores the explicit pair, without the scroll-bar flag.
    c.select(ColorChoice::WindowText);
    // Palette entry 12 gives 0x00FFFF with no 0x02 top byte, and storing it clears default_colors.
    c.choosePalette(12);
    c.store(e);
    EXPECT_EQ(e.default_colors, 0);
    EXPECT_EQ(e.text_color, 0x00FFFFu);
    // chooseDefault after a step still counts as chosen. Only a later step clears it.
    c.step(ColorChoice::Red, 1);
    c.chooseDefault();
    EXPECT_TRUE(c.defaultChosen());
    c.step(ColorChoice::Green, 1);
    EXPECT_FALSE(c.defaultChosen()) << "a scroll bar clears the default choice";
}

TEST(FontChoice, CharsetNamesBothWays) {
    const struct {
        uint8_t charset;
        const char* name;
    } names[] = {{0, "Ansi"}, {1, "Default"}, {2, "Symbol"}, {128, "ShiftJIS"}, {255, "OEM/DOS"}};
    for (const auto& n : names) {
        EXPECT_EQ(charsetName(n.charset), n.name);
        EXPECT_EQ(charsetOf(n.name), n.charset);
    }
    // An unknown code reads back as "Unknown", and any unknown name, "Unknown" included, maps to 1
    // ("Default").
    EXPECT_EQ(charsetName(186), "Unknown");
    EXPECT_EQ(charsetOf("Unknown"), 1);
    EXPECT_EQ(charsetOf("Western"), 1);
}

TEST(FontChoice, PointsAndHeights) {
    // At 96 dpi, 10 pt is 10 * 96 / 72 = 13.3 pixels, stored as the negative height -13. At 120
    // dpi, 12 pt is exactly 20.
    EXPECT_EQ(heightForPoints(10, 96), -13);
    EXPECT_EQ(heightForPoints(9, 96), -12);
    EXPECT_EQ(heightForPoints(12, 120), -20);
    // Every standard size comes back from its height.
    for (int dpi : {72, 96, 120, 144})
        for (int p : kStandardSizes)
            EXPECT_EQ(pointsForHeight(heightForPoints(p, dpi), dpi), p) << p << "pt " << dpi;
    // Labels are padded to two characters, so 8 gets a leading space.
    EXPECT_EQ(sizeLabel(8), " 8");
    EXPECT_EQ(sizeLabel(26), "26");

    LogFont f;
    f.width = 7;
    // applySize replaces the height, resets width from 7 to 0, sets the charset from the script
    // name and writes the face.
    applySize(f, "DejaVu Sans Mono", 10, "OEM/DOS", 96);
    EXPECT_EQ(f.height, -13);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.charset, 255);
    EXPECT_EQ(orv::book::textOf(f.face), "DejaVu Sans Mono");
    EXPECT_EQ(scriptOf(f), "OEM/DOS");
    // The face is matched whatever its case: "terminal" with charset 0 still reports OEM/DOS.
    orv::book::setText(f.face, "terminal");
    f.charset = 0;
    EXPECT_EQ(scriptOf(f), "OEM/DOS") << "the face Terminal is drawn as CP437";
}
