/*
 * Tests the per-entry .ini sidecar that holds settings the fixed-size entry record has no room
 * for: the charset and the carrier settings (transport, serial, ssh). Saving writes the record
 * bytes unchanged. It writes, rewrites or removes the sidecar beside the record, depending on
 * whether any setting differs from its default, and reading merges the sidecar back in. Copy,
 * delete, the editor's cancel, Default.ini for new entries, and keys a save does not manage are
 * covered as well.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "book/EntryFile.h"
#include "session/EntrySidecar.h"
#include "session/StartupEntry.h"
#include "session/Telnetbook.h"

using namespace orv;
namespace fs = std::filesystem;
using book::Charset;

namespace {

// Builds a minimal entry whose charset sits in ext.charset, which is sidecar data, while
// fontCharset sets the record's font charset, which decides what the default charset is.
book::SessionEntry entryNamed(const std::string& name, std::optional<Charset> charset,
                              uint8_t fontCharset = 1) {
    book::SessionEntry e;
    book::setText(e.entry_name, name);
    book::setText(e.host_address, "host.example");
    e.font.charset = fontCharset;
    e.ext.charset = charset;
    return e;
}

// Reads a whole file as raw bytes, so the saved record can be compared byte for byte with
// serialize()'s image.
std::vector<uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads one key from an INI file through QSettings. A missing key converts to an empty string, so
// tests compare with "" to check that a key is absent.
QString iniValue(const fs::path& ini, const QString& key) {
    return QSettings(QString::fromStdString(ini.string()), QSettings::IniFormat)
        .value(key)
        .toString();
}

}  // namespace

TEST(EntrySidecar, WrittenOnlyWhenTheCharsetDiffersFromTheFontsDefault) {
    QTemporaryDir tmp;
    const fs::path folder = tmp.path().toStdString();
    // A sidecar appears only when the charset differs from the one the font implies: font charset
    // 1 implies UTF-8 and 255 implies CP437. For example, Cp437 with font 255 stores nothing,
    // while Cp437 with font 1 stores cp437.
    struct Case {
        std::optional<Charset> charset;
        uint8_t fontCharset;
        const char* stored;  // nullptr: no sidecar
    } cases[] = {
        {std::nullopt, 1, nullptr},     {Charset::Utf8, 1, nullptr},
        {Charset::Cp437, 255, nullptr}, {Charset::Koi8R, 1, "koi8-r"},
        {Charset::Utf8, 255, "utf-8"},  // an OEM font that speaks UTF-8
        {Charset::Cp437, 1, "cp437"},
    };
    for (const Case& c : cases) {
        const book::SessionEntry e = entryNamed("work", c.charset, c.fontCharset);
        fs::path file;
        ASSERT_EQ(session::saveEntryAndSidecar(folder, e, file), 0);
        const fs::path ini = folder / "work.ini";
        EXPECT_EQ(session::sidecarPath(file), ini);
        // The record is the same 2442 bytes whatever its sidecar holds.
        const auto image = book::serialize(e);
        EXPECT_EQ(bytesOf(file), std::vector<uint8_t>(image.begin(), image.end()));
        EXPECT_EQ(fs::exists(ini), c.stored != nullptr) << int(c.fontCharset);
        if (c.stored) {
            EXPECT_EQ(iniValue(ini, "Terminal/Charset"), c.stored);
        }

        book::SessionEntry back;
        fs::path readFrom;
        // Reading back must give the same effective charset, whether it came from the sidecar or
        // from the font's default.
        ASSERT_TRUE(session::readEntry(file, back, readFrom));
        EXPECT_EQ(book::entryCharset(back), book::entryCharset(e));
        fs::remove(file);
    }
}

TEST(EntrySidecar, BackToDefaultRemovesItButKeepsKeysItDoesNotKnow) {
    QTemporaryDir tmp;
    const fs::path folder = tmp.path().toStdString();
    fs::path file;
    book::SessionEntry e = entryNamed("bbs", Charset::Iso8859_15);
    ASSERT_EQ(session::saveEntryAndSidecar(folder, e, file), 0);
    const fs::path ini = session::sidecarPath(file);
    ASSERT_TRUE(fs::exists(ini));

    // UTF-8 is the default for font charset 1, so this save leaves the sidecar with nothing to
    // hold, and it must be deleted.
    e.ext.charset = Charset::Utf8;
    ASSERT_EQ(session::saveEntryAndSidecar(folder, e, file), 0);
    EXPECT_FALSE(fs::exists(ini));

    // A value of a later version survives a save that resets ours.
    e.ext.charset = Charset::Koi8R;
    ASSERT_EQ(session::saveEntryAndSidecar(folder, e, file), 0);
    // A key written directly stands for one that saves do not manage. Resetting the charset must
    // then rewrite the file with only that key kept, rather than delete the file.
    QSettings(QString::fromStdString(ini.string()), QSettings::IniFormat)
        .setValue("Later/Value", "7");
    e.ext.charset.reset();
    ASSERT_EQ(session::saveEntryAndSidecar(folder, e, file), 0);
    EXPECT_EQ(iniValue(ini, "Later/Value"), "7");
    EXPECT_EQ(iniValue(ini, "Terminal/Charset"), "");

    // An unreadable value is no setting.
    QSettings(QString::fromStdString(ini.string()), QSettings::IniFormat)
        .setValue("Terminal/Charset", "ebcdic");
    // An unrecognised charset name reads as no setting instead of an error, so the entry falls
    // back to its font's default.
    EXPECT_EQ(session::readSidecar(file).charset, std::nullopt);
}

TEST(EntrySidecar, CopyAndDeleteCarryIt) {
    QTemporaryDir tmp;
    const fs::path folder = tmp.path().toStdString();
    fs::path original;
    book::SessionEntry e = entryNamed("first", Charset::Windows1252);
    // SaveEditedEntry names the file after the entry, so renaming the working copy and saving it
    // again produces second.TEL with its own second.ini.
    ASSERT_EQ(session::SaveEditedEntry(folder, e, original, nullptr), 0);

    // A copy is the working entry saved under a new name: its sidecar goes with it.
    book::SessionEntry working;
    fs::path workingFile;
    ASSERT_TRUE(session::readEntry(original, working, workingFile));
    EXPECT_EQ(working.ext.charset, Charset::Windows1252);
    book::setText(working.entry_name, "second");
    fs::path copy;
    ASSERT_EQ(session::SaveEditedEntry(folder, working, copy, nullptr), 0);
    EXPECT_EQ(copy, folder / "second.TEL");
    EXPECT_EQ(iniValue(folder / "second.ini", "Terminal/Charset"), "cp1252");

    // Cancel in the editor puts the record's head back, not the sidecar's settings.
    session::EditorKeep keep(working);
    working.ext.charset = Charset::Koi8R;
    keep.restore(working);
    EXPECT_EQ(working.ext.charset, Charset::Koi8R);

    // Deleting the first entry takes first.ini with it but leaves the copy's sidecar in place.
    ASSERT_TRUE(session::deleteEntry(original));
    EXPECT_FALSE(fs::exists(folder / "first.TEL"));
    EXPECT_FALSE(fs::exists(folder / "first.ini"));
    EXPECT_TRUE(fs::exists(folder / "second.ini"));
}

TEST(EntrySidecar, DefaultIniGivesNewEntriesTheirSettings) {
    QTemporaryDir tmp;
    // Putting the settings file inside the temporary folder keeps Settings out of the platform's
    // store. Default.ini is looked up in the data folder itself.
    session::DataLocation location{tmp.path(), tmp.path() + "/Orvanta.conf"};
    session::Settings settings(location);
    // Loading the defaults must not create Default.ini when none exists.
    EXPECT_EQ(session::loadStartupDefaultEntry(location, settings, 0).ext.charset, std::nullopt);
    EXPECT_FALSE(fs::exists(location.folderPath() / "Default.ini"));

    QSettings(tmp.path() + "/Default.ini", QSettings::IniFormat)
        .setValue("Terminal/Charset", "ISO-8859-1");
    const book::SessionEntry defaults = session::loadStartupDefaultEntry(location, settings, 0);
    EXPECT_EQ(defaults.ext.charset, Charset::Iso8859_1);
    // newEntryFrom carries the defaults' sidecar settings over into a fresh entry.
    const book::SessionEntry fresh = session::newEntryFrom(defaults, defaults.font);
    EXPECT_EQ(book::entryCharset(fresh), Charset::Iso8859_1);

    // An entry file without a sidecar does not take Default.ini's settings.
    book::SessionEntry plain = entryNamed("plain", std::nullopt);
    ASSERT_EQ(book::writeEntryFile(location.folderPath() / "plain.TEL", plain), 0);
    // read starts out as the defaults, which proves readEntry replaces the charset rather than
    // inheriting it. With no plain.ini the entry falls back to UTF-8, the default for font charset
    // 1.
    book::SessionEntry read = defaults;
    fs::path file;
    ASSERT_TRUE(session::readEntry(location.folderPath() / "plain.TEL", read, file));
    EXPECT_EQ(book::entryCharset(read), Charset::Utf8);
}

TEST(EntrySidecar, CarriersAndTheirSettingsTravelInTheSidecarOnly) {
    QTemporaryDir tmp;
    const fs::path folder = tmp.path().toStdString();
    book::SessionEntry e = entryNamed("board", std::nullopt);
    e.ext.transport = book::Transport::Serial;
    e.ext.serial.device = "/dev/ttyUSB0";
    e.ext.serial.speed = 9600;
    // The framing text gives data bits, parity letter and stop bits. The sidecar stores it in
    // upper case as 7E2.
    ASSERT_TRUE(book::parseFraming("7e2", e.ext.serial));
    e.ext.serial.flow = book::FlowControl::RtsCts;
    e.ext.ssh.user = "pat";
    fs::path file;
    ASSERT_EQ(session::saveEntryAndSidecar(folder, e, file), 0);
    const auto image = book::serialize(e);
    EXPECT_EQ(bytesOf(file), std::vector<uint8_t>(image.begin(), image.end()));
    const fs::path ini = folder / "board.ini";
    EXPECT_EQ(iniValue(ini, "Connection/Transport"), "serial");
    EXPECT_EQ(iniValue(ini, "Serial/Framing"), "7E2");
    EXPECT_EQ(iniValue(ini, "Serial/Flow"), "rtscts");

    book::SessionEntry back;
    fs::path readFrom;
    ASSERT_TRUE(session::readEntry(file, back, readFrom));
    // The whole ext must survive the round trip through the sidecar, including the ssh user set on
    // an entry whose transport is serial.
    EXPECT_EQ(back.ext, e.ext);
    EXPECT_EQ(book::transportOf(back), book::Transport::Serial);

    // Back to Telnet with every carrier setting at its default: no sidecar is left.
    e.ext = {};
    ASSERT_EQ(session::saveEntryAndSidecar(folder, e, file), 0);
    EXPECT_FALSE(fs::exists(ini));
    // A sidecar cannot make an entry Telnet or Rlogin: the record decides those.
    QSettings(QString::fromStdString(ini.string()), QSettings::IniFormat)
        .setValue("Connection/Transport", "rlogin");
    // The rlogin value in the sidecar is ignored, and the transport stays Telnet as the record
    // says.
    ASSERT_TRUE(session::readEntry(file, back, readFrom));
    EXPECT_EQ(book::transportOf(back), book::Transport::Telnet);
}
