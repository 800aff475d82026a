// The Telnetbook dialogs driven through their widgets: entries made, edited, copied and deleted
// land on disk byte for byte as expected; Cancel in the entry editor; the firewall settings and
// script buttons; a session connected from the book keeps what changed during it.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "GuiFixture.h"
#include "NextDialog.h"
#include "Peers.h"
#include "book/EntryFile.h"
#include "gui/book/EntryCopyDialog.h"
#include "gui/book/EntryEditorDialog.h"
#include "gui/book/FirewallDialog.h"
#include "gui/book/TelnetbookDialog.h"
#include "gui/transfer/ProtocolDialog.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainStatusBar.h"
#include "session/Session.h"

using namespace orv;
using namespace orv::gui;
using namespace orv::gui::test;

namespace {

// Reads the whole file, or returns an empty array when it cannot be opened. A missing file
// therefore fails the byte-for-byte comparisons below instead of stopping the test.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `image` with a text field at `offset` of `width` bytes replaced (NUL-filled).
void putText(QByteArray& image, int offset, int width, const QByteArray& text) {
    // Appending `width` NULs and then keeping the first `width` bytes pads short text and cuts
    // long text, so the image never changes size. For example, "work" in the 64-byte field becomes
    // 4 bytes of text followed by 60 NULs.
    image.replace(offset, width, (text + QByteArray(width, '\0')).left(width));
}
// Writes `v` little-endian. For example, 2323 (0x0913) becomes the bytes 13 09 00 00 starting at
// `offset`. The cast to unsigned makes a negative value come out in two's complement.
void putInt32(QByteArray& image, int offset, int32_t v) {
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
}

// Returns the first visible dialog of type `Dialog` among all of `parent`'s descendants, or null
// when none is shown. Hidden dialogs of the same type left over from earlier opens are skipped.
template <class Dialog>
Dialog* openChild(QWidget* parent) {
    for (Dialog* d : parent->findChildren<Dialog*>())
        if (d->isVisible()) return d;
    return nullptr;
}

TelnetbookDialog* openBook(MainWindow& w) { return openChild<TelnetbookDialog>(&w); }

// Keeps the list's display order, so the expected lists below check the order of the entries as
// well as their names.
QStringList names(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Exactly one item must carry the name. A failed ASSERT here returns only from this helper; the
// calling test goes on with the current item unchanged.
void select(TelnetbookDialog* book, const QString& name) {
    const auto found = book->list()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    book->list()->setCurrentItem(found.front());
}

// Selecting everything and deleting it first makes the typed keys replace any prefilled text
// instead of adding to it. An empty `text` leaves the field empty, which the refusal test relies
// on.
void retype(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

}  // namespace

// Each step is checked against the bytes of Default.tel, patched only where the step should
// differ. So any unintended change anywhere in the record shows up as a mismatch.
TEST_F(GuiTest, TelnetbookNewEditCopyDeleteOnDisk) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    w.command(cmd::Telnetbook);
    TelnetbookDialog* book = openBook(w);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->windowTitle(), "Telnetbook");
    EXPECT_EQ(names(book->list()), QStringList{"Default"});
    EXPECT_EQ(book->addressText(), "Default.com");
    const QByteArray defaults = fileBytes(dir_.filePath("Default.tel"));
    // Default.tel is the reference image for every record below, and its size pins the layout that
    // the patch offsets assume.
    ASSERT_EQ(defaults.size(), 2442);

    // New: the default record under a new name, address and port.
    book->newButton()->click();
    auto* editor = openChild<EntryEditorDialog>(book);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Telnet/Rlogin Setting");
    EXPECT_TRUE(editor->name()->isEnabled());
    EXPECT_FALSE(editor->userName()->isEnabled()) << "Username only for Rlogin";
    EXPECT_FALSE(editor->firewallButton()->isEnabled()) << "Firewall.. only with Use Firewall";
    retype(editor->name(), "work");
    retype(editor->address(), "work.example");
    QTest::keyClicks(editor->port(), "2323");
    editor->accept();
    EXPECT_FALSE(editor->isVisible());
    QByteArray expected = defaults;
    // The new record differs from the default only in the address field (bytes 0 to 87), the name
    // field (bytes 88 to 151) and the 32-bit port at byte 2426. The file is named after the entry
    // with a .TEL extension.
    putText(expected, 0, 88, "work.example");
    putText(expected, 88, 64, "work");
    putInt32(expected, 2426, 2323);
    EXPECT_EQ(fileBytes(dir_.filePath("work.TEL")), expected);
    EXPECT_EQ(names(book->list()), (QStringList{"Default", "work"}));

    // Edit: the name can't change; a port that is not a number is stored as 0.
    select(book, "work");
    EXPECT_EQ(book->addressText(), "work.example");
    book->editButton()->click();
    editor = openChild<EntryEditorDialog>(book);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->name()->isEnabled());
    EXPECT_EQ(editor->port()->text(), "2323");
    retype(editor->address(), "new.example");
    // "telnet" is not a number, so the expected record below carries 0 in the port field.
    retype(editor->port(), "telnet");
    editor->accept();
    putText(expected, 0, 88, "new.example");
    putInt32(expected, 2426, 0);
    EXPECT_EQ(fileBytes(dir_.filePath("work.TEL")), expected);
    // After Edit the same entry stays current in the list.
    EXPECT_EQ(book->list()->currentItem()->text(), "work");

    // Copy: only the name typed; the address stays the copied entry's.
    book->copyButton()->click();
    auto* copy = openChild<EntryCopyDialog>(book);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->windowTitle(), "Copy settings to new host");
    EXPECT_TRUE(copy->name()->text().isEmpty());
    QTest::keyClicks(copy->name(), "copy1");
    copy->accept();
    // The copy equals the edited "work" record except for its name field, so the address, the port
    // 0 and every other byte come from the source entry.
    QByteArray copied = expected;
    putText(copied, 88, 64, "copy1");
    EXPECT_EQ(fileBytes(dir_.filePath("copy1.TEL")), copied);
    EXPECT_EQ(fileBytes(dir_.filePath("work.TEL")), expected) << "the original is untouched";
    // The copy is listed between Default and work.
    EXPECT_EQ(names(book->list()), (QStringList{"Default", "copy1", "work"}));

    // Delete asks first; No keeps the entry.
    QMessageBox::StandardButton answer = QMessageBox::No;
    // The handler returns `answer` by reference, so setting `answer` to Yes below changes the
    // reply to the next question without installing a new handler.
    setMessageHandler([&](QWidget*, const MessageRequest& r) {
        messages.push_back(r);
        return answer;
    });
    select(book, "copy1");
    book->deleteButton()->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Are you sure, you want to delete this entry ?");
    EXPECT_EQ(messages[0].icon, QMessageBox::Question);
    EXPECT_TRUE(QFile::exists(dir_.filePath("copy1.TEL")));
    answer = QMessageBox::Yes;
    book->deleteButton()->click();
    EXPECT_FALSE(QFile::exists(dir_.filePath("copy1.TEL")));
    EXPECT_EQ(names(book->list()), (QStringList{"Default", "work"}));
    // Deleting row 1 ("copy1") leaves row 1 current again, now holding "work".
    EXPECT_EQ(book->list()->currentRow(), 1) << "the same index again";

    // Deleting every entry leaves only New.
    book->deleteButton()->click();
    select(book, "Default");
    book->deleteButton()->click();
    EXPECT_EQ(book->list()->count(), 0);
    for (QPushButton* b :
         {book->editButton(), book->deleteButton(), book->copyButton(), book->connectButton()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(book->newButton()->isEnabled());
    book->closeButton()->click();
    EXPECT_FALSE(book->isVisible());
    // Closing the book without choosing an entry must not start a connection.
    EXPECT_FALSE(w.session().connecting());
}

// Each failed accept must show exactly one message and keep the editor open with its fields
// intact, so the next step can retype over them.
TEST_F(GuiTest, EntryEditorRefusesWithItsMessagesAndStaysOpen) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    w.command(cmd::Telnetbook);
    TelnetbookDialog* book = openBook(w);
    ASSERT_NE(book, nullptr);
    book->newButton()->click();
    auto* editor = openChild<EntryEditorDialog>(book);
    ASSERT_NE(editor, nullptr);
    // The name and address are cleared before the table runs, so each step sets both fields
    // explicitly.
    retype(editor->name(), "");
    retype(editor->address(), "");

    // Each row breaks one rule: an empty name, a name with a path in it, an empty address, and
    // Rlogin (protocol index 1) without a username. Only the last one is reported under the
    // "Error" caption.
    struct Step {
        QString name, address;
        int protocol;
        QString message, caption;
    } steps[] = {
        {"", "h.example", 0,
         "No service name or lllegal service name specified.\n(see help on troubleshooting)",
         "Message"},
        {"../x", "h.example", 0,
         "No service name or lllegal service name specified.\n(see help on troubleshooting)",
         "Message"},
        {"rl", "", 0, "No address specified", "Message"},
        {"rl", "h.example", 1, "Must enter username to login", "Error"},
    };
    for (const Step& s : steps) {
        // Cleared each time so that the single expected message comes from this accept alone.
        messages.clear();
        retype(editor->name(), s.name);
        retype(editor->address(), s.address);
        editor->protocol()->setCurrentIndex(s.protocol);
        editor->accept();
        ASSERT_EQ(messages.size(), 1u) << s.message.toStdString();
        EXPECT_EQ(messages[0].text, s.message);
        EXPECT_EQ(messages[0].caption, s.caption);
        EXPECT_TRUE(editor->isVisible());
    }
    // The last step left protocol 1 (Rlogin) selected, which is what enables the username field.
    EXPECT_TRUE(editor->userName()->isEnabled());
    QTest::keyClicks(editor->userName(), "me");
    editor->useFirewall()->setChecked(true);
    EXPECT_TRUE(editor->firewallButton()->isEnabled());
    messages.clear();
    // No message means the entry was accepted and written to rl.TEL under the last name typed.
    editor->accept();
    EXPECT_TRUE(messages.empty());
    book::SessionEntry saved;
    ASSERT_EQ(book::ReadEntryFile(dir_.filePath("rl.TEL").toStdString(), saved), 0);
    EXPECT_EQ(saved.login_protocol, 1);
    EXPECT_EQ(saved.use_firewall, 1);
    EXPECT_EQ(book::textOf(saved.rlogin_user), "me");

    // "Protocol.." edits the same entry; the editor's OK stores it.
    select(book, "rl");
    book->editButton()->click();
    editor = openChild<EntryEditorDialog>(book);
    ASSERT_NE(editor, nullptr);
    // The handler is armed before the click that opens the ProtocolDialog, so it runs on that
    // dialog: it picks row 1 and accepts. Only the editor's own accept below writes the result to
    // disk.
    onNextDialog<ProtocolDialog>([](ProtocolDialog& d) {
        d.protocols()->setCurrentRow(1);
        d.accept();
    });
    editor->protocolButton()->click();
    editor->accept();
    ASSERT_EQ(book::ReadEntryFile(dir_.filePath("rl.TEL").toStdString(), saved), 0);
    EXPECT_EQ(saved.transfer_protocol, 1) << "KERMIT";
}

// Built without a main window: the dialog talks to a hand-made BookContext, so the test can see
// exactly what reaches the working entry and the file.
TEST_F(GuiTest, CancelInTheEditorKeepsSubDialogChangesButRestoresNameAddressPort) {
    book::SessionEntry stored;
    book::setText(stored.entry_name, "work");
    book::setText(stored.host_address, "work.example");
    stored.port = 2323;
    // The record on disk is written directly, and its bytes are kept to compare after the
    // cancelled edit.
    ASSERT_EQ(book::writeEntryFile(dir_.filePath("work.TEL").toStdString(), stored), 0);
    const QByteArray before = fileBytes(dir_.filePath("work.TEL"));

    session::Settings settings(location_);
    book::SessionEntry working;
    BookContext context;
    context.folder = dir_.path().toStdString();
    context.working = &working;
    context.settings = &settings;
    context.online = [] { return false; };
    context.reloadDefault = [] { return book::SessionEntry{}; };
    // Stands in for the terminal preferences window: it changes only the working entry, to
    // terminal type 9.
    context.openTerminalPrefs = [&] {
        working.terminal_type = 9;
    };  // the user picks SCO-ANSI there

    // "work" is the only file in the folder, so it is the current item as soon as the dialog
    // shows.
    TelnetbookDialog book(context);
    book.show();
    ASSERT_EQ(book.list()->currentItem()->text(), "work");
    book.editButton()->click();
    auto* editor = openChild<EntryEditorDialog>(&book);
    ASSERT_NE(editor, nullptr);
    retype(editor->address(), "typed.example");
    retype(editor->port(), "99");
    // Opening the terminal preferences changes the working entry; the reject that follows cancels
    // only the fields typed in the editor.
    editor->termButton()->click();
    editor->reject();

    QByteArray expected = before;
    // Byte 190 holds the terminal type. Only that byte differs after Cancel, so the sub-dialog's
    // change was stored while the typed address "typed.example" and port 99 were not.
    expected[190] = 9;
    EXPECT_EQ(fileBytes(dir_.filePath("work.TEL")), expected);
    // The working entry gets back the stored address and port, not the values typed before Cancel.
    EXPECT_EQ(book::textOf(working.host_address), "work.example");
    EXPECT_EQ(working.port, 2323);

    // A new entry cancelled leaves nothing on disk.
    book.newButton()->click();
    editor = openChild<EntryEditorDialog>(&book);
    ASSERT_NE(editor, nullptr);
    retype(editor->name(), "never");
    retype(editor->address(), "never.example");
    editor->reject();
    // The cancelled new entry was never written, so only "work" is listed.
    EXPECT_EQ(names(book.list()), QStringList{"work"});

    // A double click connects: the entry becomes the working entry and the book closes accepted.
    emit book.list()->itemDoubleClicked(book.list()->item(0));
    EXPECT_EQ(book.result(), QDialog::Accepted);
    EXPECT_FALSE(book.isVisible());
    EXPECT_EQ(book::textOf(working.entry_name), "work");
    // The terminal type set during the cancelled edit is carried into the connection's working
    // entry.
    EXPECT_EQ(working.terminal_type, 9);
}

TEST_F(GuiTest, FirewallDialogSettingsAndScriptButtons) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    session::Settings settings(location_);
    book::SessionEntry working;
    BookContext context;
    context.folder = dir_.path().toStdString();
    context.working = &working;
    context.settings = &settings;
    session::FirewallHost told;
    // Records the host passed to the callback, so the test can confirm that accepting the dialog
    // reports the new address.
    context.firewallChanged = [&](const session::FirewallHost& h) { told = h; };

    FirewallDialog dialog(context, &w);
    EXPECT_EQ(dialog.windowTitle(), "Firewall Setting");
    EXPECT_EQ(dialog.address()->text(), "");
    EXPECT_EQ(dialog.port()->text(), "23");
    dialog.address()->setText("fw.example");
    // A port that is not a number is stored as "0", the same rule the entry editor applies.
    dialog.port()->setText("x");
    dialog.accept();
    EXPECT_EQ(setting("FirewallAddressTelnet"), "fw.example");
    EXPECT_EQ(setting("FirewallPortTelnet"), "0");
    EXPECT_EQ(told.address, "fw.example");

    // Check Syntax reads pxtel.txt from the data folder, so the script must exist there before the
    // click.
    QFile script(dir_.filePath("pxtel.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("SEND \"x^M\"\nEXIT\n");
    script.close();
    dialog.checkSyntaxButton()->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Script check complete");

    // "Edit Script": the editor of $VISUAL gets the script's path as its one argument.
    const QString editor = dir_.filePath("editor.sh"), seen = dir_.filePath("seen.txt");
    QFile sh(editor);
    ASSERT_TRUE(sh.open(QIODevice::WriteOnly));
    sh.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + seen + "'\n").toUtf8());
    sh.close();
    // The owner-execute bit is needed for the script to run as $VISUAL.
    sh.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldVisual = qgetenv("VISUAL");
    // VISUAL is set only around the click and restored right after. The script's output is then
    // awaited, because seen.txt appears only once the script has actually run.
    qputenv("VISUAL", editor.toUtf8());
    dialog.editScriptButton()->click();
    qputenv("VISUAL", oldVisual);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileBytes(seen).size() > 0; }, 5000));
    EXPECT_EQ(fileBytes(seen), dir_.filePath("pxtel.txt").toUtf8());
}

TEST_F(GuiTest, ConnectFromTheBookThenTheKeypadModeIsStoredInTheEntry) {
    // A telnet daemon with a shell on a local port, so the book connects to a real host.
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    book::SessionEntry entry;
    book::setText(entry.entry_name, "peer");
    book::setText(entry.host_address, "127.0.0.1");
    entry.port = peer.port();
    ASSERT_EQ(book::writeEntryFile(dir_.filePath("peer.TEL").toStdString(), entry), 0);

    setSetting("Bookbox", "0");
    MainWindow& w = start();
    w.command(cmd::Telnetbook);
    TelnetbookDialog* book = openBook(w);
    ASSERT_NE(book, nullptr);
    select(book, "peer");
    EXPECT_EQ(book->addressText(), "127.0.0.1");
    book->connectButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 10000));
    EXPECT_EQ(book::textOf(w.workingEntry().entry_name), "peer");
    // A successful connect closes the book.
    EXPECT_EQ(openBook(w), nullptr);

    // While connected, New and Copy are refused.
    w.command(cmd::Telnetbook);
    book = openBook(w);
    ASSERT_NE(book, nullptr);
    messages.clear();
    book->newButton()->click();
    book->copyButton()->click();
    // Both New and Copy are refused while connected; the second message is the refusal for Copy.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "You must disconnect first");
    book->closeButton()->click();

    // The host switches the keypad to application mode (ESC =).
    ASSERT_FALSE(w.session().terminal().modes().keypadApplication);
    // The shell's printf emits ESC =, which sets application keypad mode. The trailing carriage
    // return ends the command line as if Return were typed.
    const std::string line = "printf '\\033='\r";
    w.session().sendTyped(std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.session().terminal().modes().keypadApplication; }, 10000));
    w.session().disconnect();
    ASSERT_FALSE(w.session().online());

    book::SessionEntry stored;
    ASSERT_EQ(book::ReadEntryFile(dir_.filePath("peer.TEL").toStdString(), stored), 0);
    // After the disconnect the entry file holds the keypad mode that changed during the session,
    // and its port is unchanged.
    EXPECT_EQ(stored.keypad_application, 1);
    EXPECT_EQ(stored.port, peer.port());
}
