// The transfer dialogs on their own: protocol preference and the option dialogs with their checks,
// the batch list, and the transfer window fed a sequence of fields.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "NextDialog.h"
#include "book/SessionEntry.h"
#include "gui/transfer/AsciiOptionsDialog.h"
#include "gui/transfer/BatchListDialog.h"
#include "gui/transfer/KermitOptionsDialog.h"
#include "gui/transfer/ProtocolDialog.h"
#include "gui/transfer/TransferProgressBar.h"
#include "gui/transfer/TransferWindow.h"
#include "gui/transfer/ZmodemOptionsDialog.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShowFileDialog.h"

using namespace orv::gui;
using orv::book::SessionEntry;
using orv::gui::test::onNextDialog;
using orv::gui::test::whenShown;
using orv::session::TransferFields;

namespace {

// Records every message box and answers OK.
class Messages {
  public:
    // Installs a handler that appends each request to list and answers OK, keeping the handler it
    // replaced so the destructor can put it back.
    Messages() {
        previous_ = setMessageHandler([this](QWidget*, const MessageRequest& r) {
            list.push_back(r);
            return QMessageBox::Ok;
        });
    }
    // Restoring on destruction means each Messages only sees boxes raised while it is alive, so a
    // Messages made inside a loop starts every case with an empty list.
    ~Messages() { setMessageHandler(previous_); }
    // Requests in the order the code under test raised them; tests read text, caption, icon and
    // beep from here.
    std::vector<MessageRequest> list;

  private:
    MessageHandler previous_;
};

// Gives ProtocolDialog its three links as lambdas over these fields, so a test sets connected
// beforehand and afterwards reads what was sent and how often the default directory was opened.
struct FakeLinks {
    bool connected = false;
    std::vector<QByteArray> sent;
    int defaultDirOpened = 0;
    // The lambdas capture this, so a FakeLinks must outlive every dialog built from its links;
    // each call makes a new set over the same fields.
    ProtocolDialogLinks links() {
        return {.connected = [this] { return connected; },
                .sendTelnet = [this](const QByteArray& b) { sent.push_back(b); },
                .openDefaultDirectory = [this] { ++defaultDirOpened; }};
    }
};

}  // namespace

TEST(ProtocolDialog, ShowsTheEntryAndEnablesOptionsOnlyForTheOfferedProtocols) {
    // The list offers three protocols, so values 0–2 select their row and enable Options, while
    // 3–7 leave no row selected and Options disabled.
    for (int protocol = 0; protocol <= 7; ++protocol) {
        SCOPED_TRACE(protocol);
        SessionEntry e;
        e.transfer_protocol = static_cast<int16_t>(protocol);
        // An error limit of 0 is replaced by 5 when the dialog is built, before any accept, which
        // is why e.max_errors already reads 5 below.
        e.max_errors = 0;
        e.keep_backup = 1;
        FakeLinks fake;
        ProtocolDialog d(e, fake.links());
        EXPECT_EQ(d.windowTitle(), "Protocol Preference");
        EXPECT_EQ(d.protocols()->count(), 3);
        EXPECT_EQ(d.protocols()->item(2)->text(), "ZMODEM");
        EXPECT_EQ(d.protocols()->currentRow(), protocol <= 2 ? protocol : -1);
        EXPECT_EQ(d.optionsButton()->isEnabled(), protocol <= 2);
        EXPECT_EQ(d.maxErrors()->text(), "5") << "an error limit of 0 is shown and used as 5";
        EXPECT_EQ(e.max_errors, 5);
        EXPECT_TRUE(d.keepBackup()->isChecked());
        EXPECT_FALSE(d.binary()->isChecked());

        // OK keeps a number the list does not offer; choosing one enables Options.
        d.accept();
        EXPECT_EQ(e.transfer_protocol, protocol);
        // Choosing a row only changes the pending protocol; for example, 7 % 3 picks row 1, so
        // pendingProtocol() is 1 while the entry still holds 7.
        d.protocols()->setCurrentRow(protocol % 3);
        EXPECT_TRUE(d.optionsButton()->isEnabled());
        EXPECT_EQ(d.pendingProtocol(), protocol % 3);
    }
}

TEST(ProtocolDialog, StoresOnlyOnOkAfterItsCheck) {
    Messages messages;
    SessionEntry e;
    e.transfer_protocol = 2;
    e.max_errors = 9;
    FakeLinks fake;
    {
        ProtocolDialog d(e, fake.links());
        d.protocols()->setCurrentRow(0);
        d.maxErrors()->setText("3");
        d.keepBackup()->setChecked(true);
        d.reject();
    }
    EXPECT_EQ(e.transfer_protocol, 2) << "Cancel stores nothing";
    EXPECT_EQ(e.max_errors, 9);
    // keep_backup is still the entry's starting 0 even though the box was checked, because reject
    // stores none of the fields.
    EXPECT_EQ(e.keep_backup, 0);

    ProtocolDialog d(e, fake.links());
    // open() makes the dialog visible, so isVisible() can tell whether a refused OK kept it open.
    d.open();
    d.protocols()->setCurrentRow(1);
    d.keepBackup()->setChecked(true);
    // Both an error limit of 0 and an empty field are refused with one beeping message each; the
    // dialog stays open and the protocol is not stored.
    for (const char* refused : {"0", ""}) {
        d.maxErrors()->setText(refused);
        d.accept();
        ASSERT_EQ(messages.list.size(), 1u) << refused;
        EXPECT_EQ(messages.list[0].text, kMaxErrorsMessage);
        EXPECT_EQ(messages.list[0].caption, "Message");
        EXPECT_TRUE(messages.list[0].beep);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(e.transfer_protocol, 2);
        // Cleared so that each refused value is checked for exactly one message of its own.
        messages.list.clear();
    }
    d.maxErrors()->setText("12");
    d.accept();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(messages.list.empty()) << "no warning while Binary is off";
    EXPECT_EQ(e.transfer_protocol, 1);
    EXPECT_EQ(e.max_errors, 12);
    EXPECT_EQ(e.keep_backup, 1);

    // The link is called once directly, so the count of 2 shows that the Default Dir button calls
    // it exactly once more.
    fake.links().openDefaultDirectory();
    ProtocolDialog again(e, fake.links());
    again.defaultDirButton()->click();
    EXPECT_EQ(fake.defaultDirOpened, 2);
}

TEST(ProtocolDialog, BinaryWarnsAndIsAskedOfTheHostOnlyWhenChangedWhileConnected) {
    // The length is passed explicitly because each string holds a zero byte that would otherwise
    // end it.
    const QByteArray doBinary("\xff\xfd\x00", 3), dontBinary("\xff\xfe\x00", 3);
    struct Case {
        bool connected, before, after;
        QByteArray sent;  // empty: nothing
    } cases[] = {
        {true, false, true, doBinary}, {true, true, false, dontBinary}, {true, true, true, {}},
        {true, false, false, {}},      {false, false, true, {}},        {false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.connected << c.before << c.after);
        // A fresh Messages per case keeps the expected count at 0 or 1 for that case alone.
        Messages messages;
        SessionEntry e;
        e.telnet_binary = c.before ? 1 : 0;
        FakeLinks fake;
        fake.connected = c.connected;
        ProtocolDialog d(e, fake.links());
        d.binary()->setChecked(c.after);
        d.accept();
        EXPECT_EQ(e.telnet_binary, c.after ? 1 : 0);
        if (c.sent.isEmpty())
            EXPECT_TRUE(fake.sent.empty());
        else
            EXPECT_EQ(fake.sent, std::vector<QByteArray>{c.sent});
        ASSERT_EQ(messages.list.size(), c.after ? 1u : 0u);
        if (c.after) {
            EXPECT_EQ(messages.list[0].caption, "Warning");
            EXPECT_EQ(messages.list[0].icon, QMessageBox::Information);
            EXPECT_EQ(messages.list[0].text,
                      "Enable BINARY option only if you are about to\n"
                      "up/download a file using xmodem/ymodem protocol.\n"
                      "Disable this option after the file transfer is complete.\n"
                      "Otherwise output to screen would not appear right");
        }
    }
}

TEST(ProtocolDialog, OptionsOpensTheDialogOfTheSelectedProtocol) {
    SessionEntry e;
    FakeLinks fake;
    ProtocolDialog d(e, fake.links());
    QString opened;
    // The null pointer only carries the dialog type D; onNextDialog uses it to catch the next D
    // opened and rejects it, so the click returns.
    const auto expect = [&](int row, auto tag, const char* name) {
        using D = std::remove_pointer_t<decltype(tag)>;
        d.protocols()->setCurrentRow(row);
        opened.clear();
        onNextDialog<D>([&opened](D& dialog) {
            opened = dialog.objectName();
            dialog.reject();
        });
        d.optionsButton()->click();
        EXPECT_EQ(opened, name);
    };
    // Rows 0, 1 and 2 open the ASCII, Kermit and ZMODEM option dialogs, each told apart by its
    // objectName.
    expect(0, static_cast<AsciiOptionsDialog*>(nullptr), "ASCIIOPTIONS");
    expect(1, static_cast<KermitOptionsDialog*>(nullptr), "KERMITOPTION");
    expect(2, static_cast<ZmodemOptionsDialog*>(nullptr), "ZMODEMOPTION");
}

TEST(TransferOptions, RefusedValuesKeepTheDialogOpenAndStoreNothing) {
    // field text -> refused with message (empty: accepted and stored)
    struct Case {
        const char* dialog;
        const char* text;
        const char* message;
    } cases[] = {
        {"kermit", "64", kKermitSizeMessage},
        {"kermit", "65", nullptr},
        {"kermit", "9024", nullptr},
        {"kermit", "9025", kKermitSizeMessage},
        {"kermit", "x", kKermitSizeMessage},
        {"line", "-1", kAsciiDelayMessage},
        {"line", "0", nullptr},
        {"char", "-1", kAsciiDelayMessage},
        {"char", "250", nullptr},
        {"char", "40000", kAsciiDelayMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dialog << " " << c.text);
        Messages messages;
        SessionEntry e;
        // The starting values differ from every tested text, so a stored value is visible and a
        // refused one can be compared with the copy in before.
        e.kermit_packet_size = 500;
        e.ascii_line_delay = 7;
        e.ascii_char_delay = 7;
        const SessionEntry before = e;
        std::unique_ptr<QDialog> d;
        if (QString(c.dialog) == "kermit") {
            auto* k = new KermitOptionsDialog(e);
            k->packetSize()->setText(c.text);
            // A second field is also changed, so a refusal is shown to store nothing at all and an
            // acceptance is shown to store that field too.
            k->eightBitPrefix()->setChecked(true);
            d.reset(k);
        } else {
            auto* a = new AsciiOptionsDialog(e);
            (QString(c.dialog) == "line" ? a->lineDelay() : a->charDelay())->setText(c.text);
            a->stripLineFeed()->setChecked(false);
            d.reset(a);
        }
        // Opened so that a refused accept can be seen to leave the dialog visible.
        d->open();
        d->accept();
        if (c.message) {
            ASSERT_EQ(messages.list.size(), 1u);
            EXPECT_EQ(messages.list[0].text, c.message);
            EXPECT_EQ(messages.list[0].caption, "Message");
            EXPECT_TRUE(messages.list[0].beep);
            EXPECT_TRUE(d->isVisible());
            // Compares the whole entry, so any field written by a refused OK would fail here.
            EXPECT_EQ(e, before);
        } else {
            EXPECT_TRUE(messages.list.empty());
            EXPECT_FALSE(d->isVisible());
            if (QString(c.dialog) == "kermit") {
                EXPECT_EQ(e.kermit_packet_size, QString(c.text).toInt());
                EXPECT_EQ(e.kermit_8bit_prefix, 1);
            } else {
                EXPECT_EQ(QString(c.dialog) == "line" ? e.ascii_line_delay : e.ascii_char_delay,
                          QString(c.text).toInt());
                EXPECT_EQ(e.ascii_strip_lf, 0);
            }
        }
    }
}

TEST(TransferOptions, FieldsShowTheEntryAndOkStoresThem) {
    SessionEntry e;
    e.kermit_packet_size = 0;
    KermitOptionsDialog k(e);
    EXPECT_EQ(k.windowTitle(), "Kermit options");
    // The 1024 is only what the dialog shows; reject then leaves the stored 0 in place.
    EXPECT_EQ(k.packetSize()->text(), "1024") << "a stored 0 shows as 1024";
    k.reject();
    EXPECT_EQ(e.kermit_packet_size, 0);

    AsciiOptionsDialog a(e);
    EXPECT_EQ(a.windowTitle(), "ASCII Transfer Options");
    // Control characters stay as typed, caret and letter, and the two-character limit matches the
    // two-byte array they are stored in.
    EXPECT_EQ(a.startChar()->text(), "^M") << "shown as typed";
    EXPECT_EQ(a.endChar()->text(), "");
    EXPECT_EQ(a.startChar()->maxLength(), 2);
    a.startChar()->setText("^Q");
    a.endChar()->setText("^D");
    a.accept();
    // The typed characters are stored as they are, '^' then 'Q', not turned into a single control
    // code.
    EXPECT_EQ(e.ascii_start_char, (std::array<uint8_t, 2>{'^', 'Q'}));
    EXPECT_EQ(e.ascii_end_char, (std::array<uint8_t, 2>{'^', 'D'}));

    e.zmodem_escape_control = 1;
    {
        ZmodemOptionsDialog z(e);
        EXPECT_EQ(z.windowTitle(), "ZMODEM Options");
        EXPECT_EQ(z.skipExisting()->text(), "Send skip if file exists");
        EXPECT_TRUE(z.escapeControl()->isChecked());
        z.crashRecover()->setChecked(true);
        z.reject();
    }
    // The checked Crash Recover box was cancelled, so the entry keeps its 0.
    EXPECT_EQ(e.zmodem_crash_recover, 0) << "Cancel discards";
    ZmodemOptionsDialog z(e);
    z.skipExisting()->setChecked(true);
    z.crashRecover()->setChecked(true);
    z.segmented()->setChecked(true);
    z.escapeControl()->setChecked(false);
    // OK stores all four boxes, clearing escape control that had been 1.
    z.accept();
    EXPECT_EQ(e.zmodem_skip_existing, 1);
    EXPECT_EQ(e.zmodem_crash_recover, 1);
    EXPECT_EQ(e.zmodem_segmented, 1);
    EXPECT_EQ(e.zmodem_escape_control, 0);
}

TEST(BatchListDialog, AddDeleteAndDoneFollowTheSelection) {
    // The chooser hands out one entry per Add; the empty string stands for a cancelled chooser, so
    // five clicks add four paths: a, b, c, d.
    QStringList offered{"/tmp/a.txt", "/tmp/b.txt", "", "/tmp/c.txt", "/tmp/d.txt"};
    BatchListDialog d(nullptr, [&](QWidget*) { return offered.takeFirst(); });
    EXPECT_EQ(d.windowTitle(), "Batch List");
    EXPECT_FALSE(d.deleteButton()->isEnabled());

    d.addButton()->click();
    EXPECT_EQ(d.list()->currentRow(), 0) << "the first entry is selected";
    EXPECT_TRUE(d.deleteButton()->isEnabled());
    d.addButton()->click();
    d.addButton()->click();  // the chooser was cancelled: nothing added
    d.addButton()->click();
    d.addButton()->click();
    ASSERT_EQ(d.list()->count(), 4);
    EXPECT_EQ(d.list()->item(3)->text(), "/tmp/d.txt") << "insertion order, full paths";

    // Deleting c leaves a, b, d with b selected; deleting b leaves a, d with a selected; deleting
    // a, at row 0, leaves d selected.
    d.list()->setCurrentRow(2);  // c
    d.deleteButton()->click();
    EXPECT_EQ(d.list()->count(), 3);
    EXPECT_EQ(d.list()->currentItem()->text(), "/tmp/b.txt") << "the one before is selected";
    d.deleteButton()->click();  // b: the one shown selected
    EXPECT_EQ(d.list()->currentItem()->text(), "/tmp/a.txt");
    d.deleteButton()->click();
    EXPECT_EQ(d.list()->currentItem()->text(), "/tmp/d.txt") << "from the top, item 0 stays";
    d.accept();
    EXPECT_EQ(d.files(), QStringList{"/tmp/d.txt"});

    // Add then Delete empties the list and disables Delete; the later Add is then dropped by
    // Cancel, so files() is empty.
    BatchListDialog cancelled(nullptr, [](QWidget*) { return QString("/tmp/x"); });
    cancelled.addButton()->click();
    cancelled.deleteButton()->click();
    EXPECT_EQ(cancelled.list()->count(), 0);
    EXPECT_FALSE(cancelled.deleteButton()->isEnabled()) << "none left";
    cancelled.addButton()->click();
    cancelled.reject();
    EXPECT_TRUE(cancelled.files().isEmpty());
}

TEST(BatchListDialog, RefusesEntriesBeyondItsLimit) {
    Messages messages;
    BatchListDialog d(nullptr, [](QWidget*) { return QString("/tmp/f"); });
    // Exactly kMaxEntries adds pass without a message; the next one is refused and the count stays
    // at the limit.
    for (int i = 0; i < BatchListDialog::kMaxEntries; ++i) d.addButton()->click();
    EXPECT_TRUE(messages.list.empty());
    d.addButton()->click();
    ASSERT_EQ(messages.list.size(), 1u);
    EXPECT_EQ(messages.list[0].text, kBatchFullMessage);
    EXPECT_EQ(d.list()->count(), BatchListDialog::kMaxEntries);
}

TEST(BatchListDialog, AddUsesTheOpenFileChooser) {
    Messages messages;
    QTemporaryDir dir;
    QFile f(dir.filePath("report.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The chooser opens in the temporary folder, so the bare name typed into it resolves to the
    // file just created there.
    FileChooser::setLastFolder(dir.path());
    // Built without a chooser function, Add shows the Open File chooser, which whenShown fills in
    // and accepts.
    BatchListDialog d;
    QString title, filter;
    whenShown<FileChooser>([&](FileChooser& c) {
        title = c.windowTitle();
        filter = c.nameFilters().value(0);
        c.nameField()->setText("report.txt");
        c.accept();
    });
    d.addButton()->click();
    // Any message box here means the chooser refused the file, and its text is reported as the
    // failure.
    for (auto& m : messages.list) ADD_FAILURE() << m.text.toStdString();
    EXPECT_EQ(title, "Open File");
    // The filter is compared with what nameFiltersFor builds for a catch-all pattern, not with a
    // literal string.
    EXPECT_EQ(filter, FileChooser::nameFiltersFor({{"(*.*)", "*.*"}}).value(0)) << "every file";
    ASSERT_EQ(d.list()->count(), 1);
    EXPECT_EQ(d.list()->item(0)->text(), QDir(dir.path()).absoluteFilePath("report.txt"));
}

TEST(TransferWindow, ShowsTheFieldsAndTurnsCancelIntoOk) {
    TransferWindow w;
    QSignalSpy cancel(&w, &TransferWindow::cancelRequested);
    QSignalSpy close(&w, &TransferWindow::closeRequested);
    EXPECT_EQ(w.windowTitle(), "File Receiving");
    EXPECT_FALSE(w.isModal());
    const int ids[] = {20, 11, 10, 15, 13, 14, 17, 12, 16, 100};
    for (int id : ids) ASSERT_NE(w.field(id), nullptr) << id;

    TransferFields f;
    f.title = "Sending";
    f.protocol = "ZMODEM";
    f.fileName = "data.bin";
    f.fileSize = "Unknown";
    f.byteCount = "0";
    f.status = "Sending";
    f.error = "None";
    f.totalErrors = "0";
    f.percentText = "?";
    // show(f) only updates the window from the fields; QDialog::show is what makes it visible for
    // the grab and key checks.
    w.show(f);
    w.QDialog::show();
    EXPECT_EQ(w.windowTitle(), "Sending");
    EXPECT_EQ(w.field(11)->text(), "ZMODEM");
    EXPECT_EQ(w.percentText()->text(), "?");
    // While sizeKnown is false the bar stays empty, even though percentText shows "?".
    EXPECT_EQ(w.bar()->fillWidth(), 0) << "no bar while the size is unknown";
    EXPECT_EQ(w.button()->text(), "Cancel");

    f.fileSize = "2048";
    f.byteCount = "1024";
    f.elapsed = "00:00:02";
    f.remaining = "00:00:02";
    f.rate = "512";
    f.percent = 50;
    f.percentText = "50 %";
    f.sizeKnown = true;
    w.show(f);
    EXPECT_EQ(w.field(13)->text(), "1024");
    EXPECT_EQ(w.field(20)->text(), "00:00:02");
    EXPECT_EQ(w.field(17)->text(), "512");
    EXPECT_EQ(w.percentText()->text(), "50 %");
    // A percent of 50 fills half the contents width; for example, a width of 200 fills 100 pixels.
    EXPECT_EQ(w.bar()->fillWidth(), w.bar()->contentsRect().width() / 2);
    EXPECT_GT(w.bar()->fillWidth(), 0);
    // The filled left part is drawn pure blue and the unfilled right part is not.
    QImage shot = w.bar()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 4, shot.height() / 2), QColor(0, 0, 255));
    EXPECT_NE(shot.pixelColor(shot.width() * 3 / 4, shot.height() / 2), QColor(0, 0, 255));

    // Both the button and Escape only emit cancelRequested; the window stays open and no close is
    // asked for.
    w.button()->click();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(cancel.count(), 2) << "the button and Escape ask for the cancel";
    EXPECT_EQ(close.count(), 0);
    EXPECT_TRUE(w.isVisible());

    f.status = "Done";
    f.error = "Successful";
    // An ended transfer turns the button into OK.
    f.ended = true;
    w.show(f);
    EXPECT_EQ(w.button()->text(), "OK");
    EXPECT_EQ(w.field(12)->text(), "Done");
    EXPECT_EQ(w.field(16)->text(), "Successful");
    // An update that arrives after the end keeps the button as OK.
    f.ended = false;  // a late update of an ended transfer
    w.show(f);
    EXPECT_EQ(w.button()->text(), "OK");
    // After the end, the OK button and the close box each emit closeRequested, and neither adds a
    // cancel.
    w.button()->click();
    w.close();
    EXPECT_EQ(close.count(), 2) << "OK and the close box";
    EXPECT_EQ(cancel.count(), 2);
}
