/*
 * Checks Settings against a store kept in a temporary folder: the defaults given when no file
 * exists, names matched without regard to case while the stored spelling is kept, numbers parsed
 * from decimal text and clamped, the scrollback floor of 24 lines, the 1023-character read limit
 * and the error text of a failed write. Each test gets its own SettingsStore, so no state passes
 * between tests.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "session/Settings.h"

using orv::session::DataLocation;
using orv::session::Settings;

namespace {

// A data folder and a settings file inside a temporary folder; never the user's own.
struct SettingsStore : ::testing::Test {
    // Declared before location, so it already has a path when location is built from it; its
    // folder and everything in it go away with the fixture.
    QTemporaryDir tmp;
    // Neither path exists yet; the tests expect Settings to work before the settings file is
    // created.
    DataLocation location{tmp.path() + "/data", tmp.path() + "/Orvanta.conf"};

    // A failed ASSERT here returns from writeFile only, so the calling test goes on and reports
    // its own checks afterwards.
    void writeFile(const QByteArray& contents) {
        QFile f(location.settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
};

}  // namespace

TEST_F(SettingsStore, MissingStoreGivesTheDocumentedDefaults) {
    Settings s(location);
    struct {
        const char* name;
        long number;
    } numbers[] = {
        {"WarnClose", 1},
        {"Statusbar", 1},
        {"Toolbar", 1},
        {"Bookbox", 1},
        {"BookBox", 1},
        {"DiscBox", 1},
        {"telnetw", 0},
        {"telneth", 0},
        {"telnetx", 0},
        {"telnety", 0},
        {"TransPrint", 0},
        {"scroll", 1000},
        {"FirewallPortTelnet", 23},
    };
    // Both "Bookbox" and "BookBox" are listed; with case-blind matching they are one setting, and
    // both give 1.
    for (auto n : numbers) EXPECT_EQ(s.readNumber(n.name), n.number) << n.name;
    EXPECT_EQ(s.readText("SESSION"), location.dataFolder);
    EXPECT_EQ(s.readText("DOWNLOAD"), location.dataFolder);
    EXPECT_EQ(s.readText("FirewallAddressTelnet"), "");
    EXPECT_EQ(s.readText("Unknown", "given"), "given");
    EXPECT_EQ(s.readNumber("Unknown", 77), 77);
    EXPECT_EQ(s.scrollbackLines(), 1000);
    // Checked after all the reads above, so neither the constructor nor any read may create the
    // file.
    EXPECT_FALSE(QFile::exists(location.settingsFile)) << "reading never creates the store";
}

TEST_F(SettingsStore, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling) {
    // The stored key is spelled "BookBox"; the lookups and the write below use other spellings of
    // it.
    writeFile("[General]\nBookBox=0\nToolbar=0\n");
    {
        Settings s(location);
        EXPECT_EQ(s.readNumber("Bookbox"), 0);
        EXPECT_EQ(s.readNumber("BOOKBOX"), 0);
        EXPECT_EQ(s.readNumber("Statusbar"), 1) << "a store without the value gives its default";
        // Writing "bookbox" updates the existing "BookBox" line instead of adding a second key, as
        // the file check below shows.
        ASSERT_TRUE(s.writeText("bookbox", "1"));
        ASSERT_TRUE(s.writeText("SESSION", "/logs"));
        EXPECT_EQ(s.readNumber("Bookbox"), 1);
        EXPECT_EQ(s.readText("session"), "/logs");
    }
    // The inner block has already destroyed the first Settings, so the file is read only after
    // that object is gone.
    QFile f(location.settingsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("BookBox=1")) << text.toStdString();
    EXPECT_FALSE(text.contains("bookbox")) << text.toStdString();
    EXPECT_EQ(Settings(location).readNumber("BookBox"), 1) << "written values persist";
}

TEST_F(SettingsStore, NumbersAreReadAsDecimalText) {
    Settings s(location);
    struct {
        const char* text;
        long value;
    } cases[] = {
        {"42", 42},
        {"  -7", -7},
        {"+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"4294967295", 2147483647},
        {"-99999999999", -2147483647L - 1},
    };
    // Parsing works like strtol on decimal text: leading spaces and one sign are taken, reading
    // stops at the first non-digit ("12abc" gives 12), no digits gives 0, and values past the
    // 32-bit range clamp, so "4294967295" gives 2147483647.
    for (auto c : cases) {
        ASSERT_TRUE(s.writeText("telnetx", c.text));
        EXPECT_EQ(s.readNumber("telnetx"), c.value) << '"' << c.text << '"';
    }
}

TEST_F(SettingsStore, ScrollBelow24IsRaised) {
    Settings s(location);
    struct {
        const char* text;
        int lines;
    } cases[] = {{"10", 24}, {"0", 24}, {"-3", 24}, {"24", 24}, {"500", 500}};
    // Any stored value under 24 reads as 24 (10, 0 and -3 all do); 24 and above pass unchanged.
    for (auto c : cases) {
        ASSERT_TRUE(s.writeText("scroll", c.text));
        EXPECT_EQ(s.scrollbackLines(), c.lines) << c.text;
    }
}

TEST_F(SettingsStore, LongTextIsCutToTheReadLimit) {
    Settings s(location);
    // 2000 characters are written; reading returns only the first 1023.
    ASSERT_TRUE(s.writeText("DOWNLOAD", QString(2000, 'd')));
    EXPECT_EQ(s.readText("DOWNLOAD").size(), 1023);
}

TEST_F(SettingsStore, WriteErrorsAreReportedNotIgnored) {
    QFile blocker(tmp.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder part of this path is the plain file made above, so the store cannot be created
    // and writeText must fail.
    location.settingsFile = tmp.path() + "/file/Orvanta.conf";  // its folder is a plain file
    Settings s(location);
    QString error;
    EXPECT_FALSE(s.writeText("Toolbar", "0", &error));
    // The error text names both the settings file and the key being written.
    EXPECT_TRUE(error.contains("Orvanta.conf")) << error.toStdString();
    EXPECT_TRUE(error.contains("Toolbar")) << error.toStdString();
}
