/*
 * Tests the phone book's logic without its dialog: which entries are refused and with what
 * message, the fixed message texts, what Cancel restores and when it saves, ports read from text,
 * listing and reading entry files by the name inside them, saving and deleting through each
 * entry's own file, and the firewall host kept in the settings.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "book/EntryFile.h"
#include "session/Telnetbook.h"

using namespace orv;
using session::BookMessage;

namespace {

// A default-built entry with only the name and host address set.
book::SessionEntry entryNamed(const std::string& name, const std::string& host) {
    book::SessionEntry e;
    book::setText(e.entry_name, name);
    book::setText(e.host_address, host);
    return e;
}

}  // namespace

TEST(Telnetbook, ValidateEntryRefusesWithTheMessageOfTheFault) {
    const BookMessage noName = BookMessage::noName();
    const BookMessage noAddress = BookMessage::noAddress();
    // Empty names and names with a slash, a backslash or a leading dot are refused, before the
    // address is looked at; a space in a name is allowed.
    struct Case {
        std::string name, host;
        const BookMessage* refusal;
    } cases[] = {
        {"", "host", &noName},
        {"", "", &noName},  // the name is checked first
        {"a/b", "host", &noName},
        {"a\\b", "host", &noName},
        {".hidden", "host", &noName},
        {"..", "host", &noName},
        {"work", "", &noAddress},
        {"work", "host", nullptr},
        {"my host.x", "10.0.0.1", nullptr},
    };
    for (const Case& c : cases) {
        // The message starts as "untouched", so an accepted entry can be shown to leave it alone.
        BookMessage m{.text = "untouched"};
        const int rc = session::ValidateEntry(entryNamed(c.name, c.host), &m);
        if (!c.refusal) {
            EXPECT_EQ(rc, 0) << c.name;
            EXPECT_EQ(m.text, "untouched");
            continue;
        }
        EXPECT_EQ(rc, -1) << c.name;
        EXPECT_EQ(m.text, c.refusal->text) << c.name;
        EXPECT_EQ(m.caption, "Message");
        EXPECT_EQ(m.icon, BookMessage::Icon::Information);
        // Both refusals share caption and icon; only the name's refusal sets beep.
        EXPECT_EQ(m.beep, c.refusal == &noName) << "only the name's refusal beeps";
    }
    EXPECT_EQ(noName.text,
              "No service name or lllegal service name specified.\n(see help on troubleshooting)");
    EXPECT_EQ(noAddress.text, "No address specified");
}

TEST(Telnetbook, MessagesOfTheBook) {
    const BookMessage user = BookMessage::noUserName();
    EXPECT_EQ(user.text, "Must enter username to login");
    EXPECT_EQ(user.caption, "Error");
    EXPECT_EQ(user.icon, BookMessage::Icon::Error);
    EXPECT_TRUE(user.beep);
    const BookMessage del = BookMessage::confirmDelete();
    EXPECT_EQ(del.text, "Are you sure, you want to delete this entry ?");
    EXPECT_TRUE(del.yesNo);
    EXPECT_EQ(del.icon, BookMessage::Icon::Question);
    EXPECT_EQ(BookMessage::disconnectFirst().text, "You must disconnect first");
    // saveFailed with an empty argument still gives the fixed text.
    const BookMessage failed = BookMessage::saveFailed("");
    EXPECT_EQ(failed.text, "Check your service name, failed to create file for this entry");
    EXPECT_EQ(failed.caption, "Error");
    EXPECT_EQ(failed.icon, BookMessage::Icon::Information);
}

TEST(Telnetbook, CancelPutsBackTheFirst164BytesAndThePortOnly) {
    book::SessionEntry e = entryNamed("work", "work.example");
    e.reserved_162 = 9;
    e.port = 2323;
    // The snapshot is taken before any change; restore copies back from it.
    const session::EditorKeep keep(e);

    book::SessionEntry changed = e;
    book::setText(changed.entry_name, "other");
    book::setText(changed.host_address, "other.example");
    changed.reserved_162 = 1;
    changed.reserved_164 = 77;  // first byte after the kept block
    changed.port = 0;
    changed.terminal_type = 9;
    // restore copies back the record's first 164 bytes and the port; every later field keeps its
    // changed value, as reserved_164 and terminal_type show.
    keep.restore(changed);

    book::SessionEntry expected = e;
    expected.reserved_164 = 77;
    expected.terminal_type = 9;
    // Comparing the serialised records checks every byte, not only the fields set here.
    EXPECT_EQ(book::serialize(changed), book::serialize(expected));
}

TEST(Telnetbook, SaveOnCancelOnlyForAnExistingEntryWithAnAddress) {
    // Only the first call gives true: a true second argument or an empty host address each rule
    // the save out.
    EXPECT_TRUE(session::saveOnCancel(entryNamed("a", "h"), false));
    EXPECT_FALSE(session::saveOnCancel(entryNamed("a", "h"), true));
    EXPECT_FALSE(session::saveOnCancel(entryNamed("a", ""), false));
}

TEST(Telnetbook, PortFromText) {
    const std::pair<QString, int32_t> cases[] = {
        {"", 0},     {"abc", 0}, {"23", 23},       {"  2323", 2323},
        {"80x", 80}, {"-5", 0},  {"65535", 65535}, {"99999999999999999999", 65535},
    };
    // Leading spaces are skipped and reading stops at the first non-digit ("80x" gives 80);
    // negative text gives 0 and anything above 65535 gives 65535.
    for (const auto& [text, port] : cases)
        EXPECT_EQ(session::portFromText(text), port) << text.toStdString();
}

TEST(Telnetbook, ListingShowsInnerNamesSortedAndSkipsWrongSizes) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // The extension is matched in any case: .TEL, .tel and .Tel all count.
    ASSERT_EQ(book::writeEntryFile(folder / "zeta.TEL", entryNamed("zeta", "z")), 0);
    ASSERT_EQ(book::writeEntryFile(folder / "Alpha.tel", entryNamed("Alpha", "a.example")), 0);
    ASSERT_EQ(book::writeEntryFile(folder / "file.Tel", entryNamed("inner", "i")), 0);
    // 100 bytes is not an entry file's size, so the listing skips it and entryAddress gives an
    // empty address.
    QFile small(dir.filePath("broken.tel"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(100, 'x'));
    small.close();

    // Sorted by the name inside each file: "inner" from file.Tel sits between Alpha and zeta.
    const std::vector<session::BookEntry> expected{{"Alpha", folder / "Alpha.tel"},
                                                   {"inner", folder / "file.Tel"},
                                                   {"zeta", folder / "zeta.TEL"}};
    EXPECT_EQ(session::listEntries(folder), expected);
    EXPECT_EQ(session::entryAddress(folder / "Alpha.tel"), "a.example");
    EXPECT_EQ(session::entryAddress(folder / "broken.tel"), "");
    // An empty path also gives an empty address.
    EXPECT_EQ(session::entryAddress({}), "");
}

// Each line of the book stands for its own file: picking a copy of Default.tel (whose record is
// also named "Default") reads and saves the copy; a new entry gets a file named after it.
TEST(Telnetbook, EntriesAreReadAndSavedThroughTheirOwnFiles) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    ASSERT_EQ(book::writeEntryFile(folder / "Default.tel", entryNamed("Default", "Default.com")),
              0);
    ASSERT_EQ(book::writeEntryFile(folder / "copy.tel", entryNamed("Default", "copy.example")), 0);
    // Both files hold the name "Default", so the name alone cannot tell them apart; the copy is
    // picked by its path, without relying on the listing's order.
    const auto entries = session::listEntries(folder);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Default");
    EXPECT_EQ(entries[1].name, "Default");

    book::SessionEntry working;
    std::filesystem::path workingFile;
    const auto copy = entries[0].file == folder / "copy.tel" ? entries[0] : entries[1];
    ASSERT_TRUE(session::readEntry(copy.file, working, workingFile));
    EXPECT_EQ(workingFile, folder / "copy.tel");
    EXPECT_EQ(book::textOf(working.host_address), "copy.example");
    EXPECT_FALSE(session::readEntry(folder / "missing.tel", working, workingFile));
    EXPECT_EQ(workingFile, folder / "copy.tel") << "a failed read changes nothing";

    working.terminal_type = 6;
    BookMessage m;
    // SaveEditedEntry writes to workingFile, which readEntry set to copy.tel, not to a file
    // matching the entry's name.
    ASSERT_EQ(session::SaveEditedEntry(folder, working, workingFile, &m), 0)
        << m.text.toStdString();
    book::SessionEntry back;
    ASSERT_EQ(book::ReadEntryFile(folder / "Default.tel", back), 0);
    // 4 is the terminal type the default-built entry was written with.
    EXPECT_EQ(back.terminal_type, 4) << "the template is untouched";
    ASSERT_EQ(book::ReadEntryFile(folder / "copy.tel", back), 0);
    EXPECT_EQ(back.terminal_type, 6);

    book::SessionEntry fresh = entryNamed("fresh", "f.example");
    std::filesystem::path freshFile;
    // With an empty path, the file is named after the entry with the extension .TEL, and that path
    // is handed back in freshFile.
    ASSERT_EQ(session::SaveEditedEntry(folder, fresh, freshFile, &m), 0);
    EXPECT_EQ(freshFile, folder / "fresh.TEL");

    ASSERT_TRUE(session::deleteEntry(folder / "copy.tel"));
    // Default.tel and fresh.TEL remain.
    EXPECT_EQ(session::listEntries(folder).size(), 2u);
    std::string error;
    // Deleting a file that is gone fails, with the reason in error.
    EXPECT_FALSE(session::deleteEntry(folder / "copy.tel", &error));
}

TEST(Telnetbook, FirewallHostInTheSettings) {
    QTemporaryDir dir;
    session::DataLocation location{dir.path(), dir.filePath("Orvanta.conf")};
    session::Settings settings(location);
    // With nothing stored, the address is empty and the port 23.
    EXPECT_EQ(session::readFirewallHost(settings).address, "");
    EXPECT_EQ(session::readFirewallHost(settings).port, 23);

    ASSERT_TRUE(session::writeFirewallHost(settings, "fw.example", "2300"));
    // The port text is stored as given.
    EXPECT_EQ(settings.readText("FirewallPortTelnet", ""), "2300");
    EXPECT_EQ(settings.readText("FirewallAddressTelnet", ""), "fw.example");
    ASSERT_TRUE(session::writeFirewallHost(settings, QString(300, 'a'), "none"));
    EXPECT_EQ(settings.readText("FirewallPortTelnet", ""), "0") << "not a positive number: 0";
    // A 300-character address is stored, but reads back as its first 255 characters.
    EXPECT_EQ(session::readFirewallHost(settings).address.size(), 255);
}
