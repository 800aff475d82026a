// Terminal Preferences and Default Directory without their widgets: opening, the checks of OK,
// what OK stores and what it applies to a live terminal; creating missing folders.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "net/HostOutput.h"
#include "session/DefaultDirectories.h"
#include "session/TerminalPreferences.h"
#include "term/Terminal.h"

using namespace orv::session;
using orv::book::SessionEntry;
using orv::book::textOf;
namespace fs = std::filesystem;

// open writes into the entry itself: an empty terminal ID gets the type's default (type 6 gives
// "vt220") and a zero height gets the current rows, 30 here.
TEST(TerminalPreferences, OpeningFillsIdAndHeightAndReadsTheLiveKeypad) {
    SessionEntry e;
    e.terminal_type = 6;
    orv::book::setText(e.terminal_id, "");
    e.term_height = 0;
    e.keypad_application = 0;
    PrefsForm f = TerminalPreferences::open(
        e, {.connected = true, .currentRows = 30, .scrollback = 500, .liveKeypad = true});
    EXPECT_EQ(textOf(e.terminal_id), "vt220");
    EXPECT_EQ(e.term_height, 30);
    EXPECT_EQ(f.termHeight, "30");
    // The scroll range shown comes from the context's scrollback, not from the entry.
    EXPECT_EQ(f.scrollRange, 500u);
    EXPECT_TRUE(f.keypadApplication) << "connected: the live mode";
    EXPECT_FALSE(TerminalPreferences::open(e, {.liveKeypad = true}).keypadApplication)
        << "offline: the entry";

    // Choosing a type replaces a typed ID with the type's default.
    f.terminalId = "mine";
    // chooseType replaces whatever ID was typed with the chosen type's default: 6 gives "vt220", 9
    // gives "ansi".
    TerminalPreferences::chooseType(f, 6);
    EXPECT_EQ(f.terminalId, "vt220");
    TerminalPreferences::chooseType(f, 9);
    EXPECT_EQ(f.terminalId, "ansi");
    // Types 2 and 9 disable the colour button; type 4 enables it.
    EXPECT_FALSE(TerminalPreferences::colorButtonEnabled(2));
    EXPECT_FALSE(TerminalPreferences::colorButtonEnabled(9));
    EXPECT_TRUE(TerminalPreferences::colorButtonEnabled(4));
}

TEST(TerminalPreferences, HeightAndScrollRangeLimits) {
    const struct {
        const char* height;
        unsigned scroll;
        int rows;
        const char* refused;  // nullptr: accepted
    } cases[] = {
        {"24", 1000, 24, nullptr},
        {"99", 3000, 24, nullptr},
        {"23", 1000, 24, kTermHeightRefused},
        {"100", 1000, 24, kTermHeightRefused},
        {"-5", 1000, 24, kTermHeightRefused},
        {"abc", 1000, 24, nullptr},  // not a number: unchanged
        {"", 1000, 24, nullptr},
        {"24", 3001, 24, kScrollRangeRefused},
        {"24", 24, 24, nullptr},
        {"40", 29, 30, kScrollRangeRefused},    // below the current rows
        {"23", 3001, 24, kScrollRangeRefused},  // the scroll range is checked first
    };
    // Each case starts from a fresh form; only the height, the scroll range and the current rows
    // vary.
    for (const auto& c : cases) {
        PrefsForm f;
        f.termHeight = c.height;
        f.scrollRange = c.scroll;
        // refusal gives the refusal text, or nothing when OK may go on. The scroll range is
        // checked first and must lie between the current rows and 3000, so 29 is refused with 30
        // rows and 24 accepted with 24; then a numeric height must lie between 24 and 99, while
        // text that is no number passes.
        const auto r = TerminalPreferences::refusal(f, {.currentRows = c.rows});
        if (c.refused)
            EXPECT_EQ(r, std::optional<std::string>(c.refused)) << c.height << " " << c.scroll;
        else
            EXPECT_FALSE(r) << c.height << " " << c.scroll << ": " << r.value_or("");
    }
    // parseScrollRange trims spaces but rejects trailing characters, a minus sign and numbers too
    // large to hold.
    EXPECT_EQ(TerminalPreferences::parseScrollRange(" 2000 "), 2000u);
    EXPECT_FALSE(TerminalPreferences::parseScrollRange("20x"));
    EXPECT_FALSE(TerminalPreferences::parseScrollRange("-1"));
    EXPECT_FALSE(TerminalPreferences::parseScrollRange("99999999999"));
}

TEST(TerminalPreferences, OkOfflineStoresTheFormOnly) {
    SessionEntry e;
    PrefsForm f = TerminalPreferences::open(e, {.scrollback = 1000});
    f.type = 8;
    f.terminalId = "a-very-long-terminal-id";
    f.wideColumns = true;
    f.termHeight = "40";
    f.scrollRange = 1000;
    f.localEcho = f.crInbound = f.crOutbound = f.displayControls = f.scrollLock = f.stripHighBit =
        true;
    f.keypadApplication = true;
    f.autowrap = f.backspaceIsDelete = false;
    f.resizeMode = 2;
    // With no terminal, apply only stores the form into the entry: no reset, and no message
    // because the scroll range equals the context's scrollback of 1000.
    const PrefsOutcome out = TerminalPreferences::apply(f, {.scrollback = 1000}, e, nullptr);
    EXPECT_FALSE(out.resetTerm);
    EXPECT_TRUE(out.message.empty()) << "the scroll range did not change";
    EXPECT_EQ(out.scrollSetting, 1000);
    EXPECT_EQ(e.terminal_type, 8);
    EXPECT_EQ(textOf(e.terminal_id), "a-very-long-ter") << "at most 15 characters";
    EXPECT_EQ(e.wide_columns, 1);
    EXPECT_EQ(e.term_height, 40);
    EXPECT_EQ(e.local_echo + e.cr_to_crlf_inbound + e.cr_to_crlf_outbound + e.display_controls, 4);
    EXPECT_EQ(e.scroll_lock, 1);
    EXPECT_EQ(e.strip_high_bit, 1);
    EXPECT_EQ(e.keypad_application, 1);
    EXPECT_EQ(e.autowrap, 0);
    EXPECT_EQ(e.backspace_is_delete, 0);
    EXPECT_EQ(e.resize_mode, 2);
    EXPECT_EQ(e.default_colors, 1) << "a monochrome type keeps its colours";
}

// The character set shows as the entry uses it and is stored only when another one is chosen, so
// an entry that follows its font's script keeps following it.
TEST(TerminalPreferences, CharacterSetIsStoredOnlyWhenChosen) {
    SessionEntry oem;
    // A font charset of 255 opens as Cp437; applying the form without a change leaves ext.charset
    // unset.
    oem.font.charset = 255;
    PrefsForm f = TerminalPreferences::open(oem, {});
    EXPECT_EQ(f.charset, orv::book::Charset::Cp437);
    TerminalPreferences::apply(f, {}, oem, nullptr);
    EXPECT_EQ(oem.ext.charset, std::nullopt);

    SessionEntry e;
    f = TerminalPreferences::open(e, {});
    // A default-built entry opens as Utf8.
    EXPECT_EQ(f.charset, orv::book::Charset::Utf8);
    f.charset = orv::book::Charset::Koi8R;
    TerminalPreferences::apply(f, {}, e, nullptr);
    // Choosing another set stores it, and entryCharset then returns it.
    EXPECT_EQ(orv::book::entryCharset(e), orv::book::Charset::Koi8R);
}

TEST(TerminalPreferences, OkConnectedAppliesAtOnce) {
    SessionEntry e;  // VT100, 80 columns, 24 rows
    e.text_color = 0x123456;
    orv::net::RecordingHostOutput out;
    orv::term::Terminal t(e, out, 1000);
    t.sessionStarted();
    // Set before OK, so the reset's new attribute, 0x70, can be seen to replace it.
    t.screen().currentAttr = 0x1F;
    const PrefsContext ctx{.connected = true, .currentRows = 24, .scrollback = 1000};
    PrefsForm f = TerminalPreferences::open(e, ctx);
    TerminalPreferences::chooseType(f, 9);
    f.wideColumns = true;
    f.autowrap = false;
    f.termHeight = "30";
    f.scrollRange = 2000;
    f.keypadApplication = true;
    // Connected with a terminal, apply changes it at once: the new type 9 resets it, wide columns
    // give 132 columns, the height 30 rows, and autowrap and keypad mode follow the form.
    const PrefsOutcome o = TerminalPreferences::apply(f, ctx, e, &t);
    EXPECT_TRUE(o.resetTerm);
    EXPECT_FALSE(o.colorAllowed);
    // The scroll range went from 1000 to 2000; it comes back in scrollSetting with
    // kScrollRangeLater as the message, and the running terminal keeps its old one.
    EXPECT_EQ(o.message, kScrollRangeLater);
    EXPECT_EQ(o.scrollSetting, 2000);
    EXPECT_EQ(o.newRows, 30);
    EXPECT_EQ(t.screen().columns(), 132);
    EXPECT_EQ(t.screen().rows(), 30);
    EXPECT_FALSE(t.modes().autowrap);
    EXPECT_TRUE(t.modes().keypadApplication);
    EXPECT_EQ(t.screen().currentAttr, 0x70);
    // Type 9 replaces the entry's colours with a black background and 0xBFBFBF text and clears
    // default_colors, so the earlier 0x123456 is gone; colorAllowed is false, as
    // colorButtonEnabled(9) is.
    EXPECT_EQ(e.default_colors, 0);
    EXPECT_EQ(e.background_color, 0x000000u);
    EXPECT_EQ(e.text_color, 0xBFBFBFu);
    EXPECT_EQ(textOf(e.terminal_id), "ansi");

    // The same type again: no reset; a colourless type allows the colour choice again.
    PrefsForm g = TerminalPreferences::open(e, ctx);
    g.termHeight = "30";
    // 30 is already the height of both the entry and the terminal, so newRows stays empty; the
    // type is unchanged, so there is no reset.
    EXPECT_TRUE(TerminalPreferences::apply(g, ctx, e, &t).newRows == std::nullopt);
    EXPECT_FALSE(TerminalPreferences::apply(g, ctx, e, &t).resetTerm);
    TerminalPreferences::chooseType(g, 4);
    // Switching to type 4 allows the colour choice again.
    EXPECT_TRUE(TerminalPreferences::apply(g, ctx, e, &t).colorAllowed);
}

TEST(DefaultDirectories, CreatesMissingFoldersAndStaysOpenWhenItCannot) {
    QTemporaryDir tmp;
    const fs::path root = tmp.path().toStdString();
    // CreateMissingDirectories gives 1 after making every missing level, and also when all of them
    // exist.
    EXPECT_EQ(CreateMissingDirectories(root / "a" / "b" / "c"), 1);
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    EXPECT_EQ(CreateMissingDirectories(root / "a" / "b"), 1) << "existing folders are fine";
    std::ofstream(root / "file") << "x";
    // A path through a plain file cannot be made, giving -1.
    EXPECT_EQ(CreateMissingDirectories(root / "file" / "sub"), -1);

    SessionEntry e;
    // Empty folder fields in the entry open as the data folder passed here.
    DirectoriesForm f = DefaultDirectories::open(e, root);
    EXPECT_EQ(f.downloadDir, root.string()) << "empty folders open as the data folder";
    EXPECT_EQ(f.captureDir, root.string());

    // The download folder can be made, the capture folder cannot: nothing is stored.
    const SessionEntry before = e;
    f.downloadDir = (root / "dl" / "x").string();
    f.captureDir = (root / "file" / "logs").string();
    f.capture = true;
    // One folder that cannot be made refuses OK, and the entry stays equal to its copy from
    // before.
    EXPECT_FALSE(DefaultDirectories::apply(f, true, e).accepted);
    EXPECT_EQ(e, before);

    f.captureDir = (root / "logs").string();
    // Both folders can now be made, so they are created and the form is stored into the entry.
    const DirectoriesOutcome o = DefaultDirectories::apply(f, true, e);
    EXPECT_TRUE(o.accepted);
    EXPECT_TRUE(o.toggleCapture) << "connected and the switch changed";
    EXPECT_TRUE(fs::is_directory(root / "dl" / "x"));
    EXPECT_TRUE(fs::is_directory(root / "logs"));
    EXPECT_EQ(textOf(e.download_dir), f.downloadDir);
    EXPECT_EQ(textOf(e.capture_dir), f.captureDir);
    EXPECT_EQ(e.capture_enabled, 1);
    EXPECT_FALSE(DefaultDirectories::apply(f, true, e).toggleCapture) << "unchanged";
    f.capture = false;
    EXPECT_FALSE(DefaultDirectories::apply(f, false, e).toggleCapture) << "offline";
    // Offline, the switch is still stored in the entry.
    EXPECT_EQ(e.capture_enabled, 0);
}
