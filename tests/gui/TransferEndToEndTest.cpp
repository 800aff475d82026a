// File transfer through the whole program against a real host: the shell's sz starts a ZMODEM
// download that opens the transfer window on its own, the file lands in the download folder, and
// the terminal shows the host's output again once the window is closed; an upload through the
// Send command and the batch list reaches the host's rz. On a fake host: the choosers of the
// single-file protocols, the Binary request, and quitting during a transfer.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>

#include "GuiFixture.h"
#include "NextDialog.h"
#include "Peers.h"
#include "gui/terminal/TerminalView.h"
#include "gui/transfer/BatchListDialog.h"
#include "gui/transfer/ProtocolDialog.h"
#include "gui/transfer/TransferWindow.h"
#include "gui/widgets/ShowFileDialog.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "session/Session.h"
#include "session/TransferRunner.h"

using namespace orv::gui;
using namespace orv::gui::test;

namespace {

// Builds the visible screen as text: each display row r is looked up through slotOfRow, because
// rows are stored in slots that need not match their display order; the rows are joined with
// newlines, so a search for "\nX" matches X only at the start of a row.
QString screenText(orv::session::Session& session) {
    const auto& m = session.terminal().screen();
    QStringList rows;
    for (int r = 0; r < m.rows(); ++r) {
        const auto& line = m.line(m.slotOfRow(r));
        // Only the first line.length bytes of the row are read, each decoded as one Latin-1
        // character.
        rows << QString::fromLatin1(reinterpret_cast<const char*>(line.text.data()), line.length);
    }
    return rows.join('\n');
}

// Random bytes with every value, CR and IAC among them.
QByteArray sample(int size) {
    // QRandomGenerator::global() is not seeded by the test, so each run sends different bytes; the
    // checks compare exact contents, not fixed values.
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) data[i] = char(QRandomGenerator::global()->bounded(256));
    // The explicit length of 6 keeps the embedded NUL; a plain char* append would stop at it.
    // sample(200000) therefore returns 200006 bytes.
    data.append("\r\n\xff\xff\r\0", 6);
    return data;
}

// A failed open ends only this helper through ASSERT_TRUE; the calling test goes on.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Returns an empty array when the file cannot be opened, so a file that has not arrived yet
// compares unequal to any non-empty data.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sends the line's Latin-1 bytes as typed input and then a lone CR, as if Enter were pressed;
// line.size() equals the byte count because Latin-1 uses one byte per character.
void typeLine(MainWindow& w, const QString& line) {
    w.session().sendTyped(std::span(reinterpret_cast<const uint8_t*>(line.toLatin1().constData()),
                                    size_t(line.size())));
    const uint8_t cr = 13;
    w.session().sendTyped(std::span(&cr, 1));
}

}  // namespace

TEST_F(GuiTest, HostSzOpensTheTransferWindowAndTheFileArrivesInTheDownloadFolder) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    const QString downloads = dir_.filePath("downloads/zm");
    setSetting("DOWNLOAD", downloads);
    const QByteArray data = sample(200000);
    // The file goes into the peer's working folder, so the shell's "sz pic.bin" finds it by its
    // bare name.
    writeFile(QDir(QString::fromStdString(peer.workDir())).filePath("pic.bin"), data);

    MainWindow& w = startConnected(peer.port());
    // Waits for the shell prompt so the command is not typed ahead of the login output.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(w.session()).contains("$ "); }, 10000));
    typeLine(w, "sz pic.bin");
    // The test issues no command here: the window can only come from the program recognising the
    // start that sz sends. On failure the screen is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.transferWindow() != nullptr; }, 10000))
        << screenText(w.session()).toStdString();
    TransferWindow* window = w.transferWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_FALSE(w.menu().action(cmd::Receive)->isEnabled()) << "no second transfer";
    EXPECT_FALSE(w.menu().action(cmd::Send)->isEnabled());

    // A 60 s limit for 200006 bytes; on failure the texts of fields 12 and 16 are printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ended(); }, 60000))
        << window->field(12)->text().toStdString() << " / "
        << window->field(16)->text().toStdString();
    EXPECT_EQ(window->field(12)->text(), "Done");
    EXPECT_EQ(window->field(11)->text(), "ZMODEM");
    EXPECT_EQ(window->field(10)->text().toLower(), "pic.bin")
        << "the shown name may be upper-cased";
    EXPECT_EQ(window->percentText()->text(), "100 %");
    EXPECT_EQ(window->button()->text(), "OK");
    // The downloaded file must be byte-for-byte the sample, which includes CR and 0xff bytes.
    EXPECT_EQ(readFile(downloads + "/pic.bin"), data);

    // Clicking OK closes the window. The test waits for transferWindow() to become null before it
    // expects the Receive command to be enabled again.
    window->button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.transferWindow() == nullptr; }, 5000));
    EXPECT_TRUE(w.menu().action(cmd::Receive)->isEnabled());
    // The terminal has the host's data again.
    typeLine(w, "echo back''again");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return screenText(w.session()).contains("\nbackagain"); }, 10000))
        << screenText(w.session()).toStdString();
    w.session().disconnect();
}

TEST_F(GuiTest, SendThroughTheBatchListReachesTheHostsRz) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QByteArray data;
    // Appends numbered text lines until the data reaches at least 50000 bytes.
    for (int i = 0; data.size() < 50000; ++i)
        data += "line " + QByteArray::number(i) + " of the upload\n";
    QDir local(dir_.filePath("up"));
    ASSERT_TRUE(local.mkpath("."));
    writeFile(local.filePath("up.bin"), data);
    // The chooser starts in the "up" folder, so the bare name typed into it refers to the file
    // just written.
    FileChooser::setLastFolder(local.path());

    MainWindow& w = startConnected(peer.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(w.session()).contains("$ "); }, 10000));
    typeLine(w, "rz -y");
    // Waits for rz's own banner, so the upload starts only after rz is listening.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screenText(w.session()).contains("rz waiting"); }, 10000))
        << screenText(w.session()).toStdString();

    // The handlers are registered before Send runs. The batch list's handler registers the
    // chooser's handler before clicking Add, because Add opens the chooser; Done then closes the
    // list and the send begins.
    whenShown<BatchListDialog>([](BatchListDialog& list) {
        whenShown<FileChooser>([](FileChooser& chooser) {
            chooser.nameField()->setText("up.bin");
            chooser.accept();
        });
        list.addButton()->click();
        list.doneButton()->click();
    });
    w.command(cmd::Send);
    // The window exists as soon as command() returns, so it is checked at once without waiting.
    ASSERT_NE(w.transferWindow(), nullptr);
    TransferWindow* window = w.transferWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ended(); }, 60000))
        << window->field(12)->text().toStdString() << " / "
        << window->field(16)->text().toStdString();
    EXPECT_EQ(window->windowTitle(), "Sending");
    EXPECT_EQ(window->field(12)->text(), "Done");
    EXPECT_EQ(window->field(16)->text(), "Successful");
    const QString arrived = QDir(QString::fromStdString(peer.workDir())).filePath("up.bin");
    // Polled, because rz may finish writing the file after the window reports that it has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(arrived) == data; }, 10000));
    window->button()->click();
    // Unlike the download test, the window is expected to be gone right after the click, with no
    // wait.
    EXPECT_EQ(w.transferWindow(), nullptr);
    w.session().disconnect();
}

TEST_F(GuiTest, TransferCommandsOnAFakeHostAskTheirFilesAndQuittingAsksFirst) {
    LoopbackHost host;
    // The close question asked later in this test comes even with this setting at 0.
    setSetting("WarnClose", "0");
    MainWindow& w = startConnected(host.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.connected(); }, 5000));

    // Settings/Protocol: ASCII, and Binary asked of the host at once.
    onNextDialog<ProtocolDialog>([](ProtocolDialog& d) {
        // Row 0 of the protocol list is expected to store transfer_protocol 0.
        d.protocols()->setCurrentRow(0);
        d.binary()->setChecked(true);
        d.accept();
    });
    w.command(cmd::Protocol);
    EXPECT_EQ(w.workingEntry().transfer_protocol, 0);
    EXPECT_TRUE(sawMessage(ProtocolDialog::binaryWarning()));
    // The request is visible in the bytes the fake host received, within 5 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return host.received.contains(QByteArray("\xff\xfd\x00", 3)); }, 5000));

    // Receive: a cancelled "Save File" is a file open error and no window.
    QString title;
    // Records the chooser's title and cancels it, so that both the message and the missing window
    // can be checked.
    whenShown<FileChooser>([&](FileChooser& c) {
        title = c.windowTitle();
        c.reject();
    });
    w.command(cmd::Receive);
    EXPECT_EQ(title, "Save File");
    EXPECT_TRUE(sawMessage("File open error"));
    EXPECT_EQ(w.transferWindow(), nullptr);

    // Send: an empty file sends nothing and the window says it is done.
    QDir local(dir_.filePath("up"));
    ASSERT_TRUE(local.mkpath("."));
    // Writes a zero-length file.
    writeFile(local.filePath("empty.txt"), {});
    FileChooser::setLastFolder(local.path());
    whenShown<FileChooser>([&](FileChooser& c) {
        title = c.windowTitle();
        c.nameField()->setText("empty.txt");
        c.accept();
    });
    // The byte count taken before Send lets the test prove that the empty file put nothing on the
    // wire.
    const qsizetype before = host.received.size();
    w.command(cmd::Send);
    EXPECT_EQ(title, "Open File");
    ASSERT_NE(w.transferWindow(), nullptr);
    // The window reads Done and Successful as soon as Send returns.
    EXPECT_EQ(w.transferWindow()->field(12)->text(), "Done");
    EXPECT_EQ(w.transferWindow()->field(16)->text(), "Successful");
    EXPECT_EQ(w.transferWindow()->button()->text(), "OK");
    w.transferWindow()->button()->click();
    EXPECT_EQ(w.transferWindow(), nullptr);
    // Gives any bytes that were sent 50 ms to reach the host before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(host.received.size(), before) << "nothing sent";

    // A ZMODEM receive waits for the host; quitting asks, No keeps both, Yes cancels it.
    onNextDialog<ProtocolDialog>([](ProtocolDialog& d) {
        // Selects row 2 and clears Binary before the receive.
        d.protocols()->setCurrentRow(2);
        d.binary()->setChecked(false);
        d.accept();
    });
    w.command(cmd::Protocol);
    w.command(cmd::Receive);
    ASSERT_NE(w.transferWindow(), nullptr);
    // The runner is still running because the fake host never answers.
    ASSERT_TRUE(w.transferRunner()->running());
    // The handler captures answer by reference, so the same handler replies No to the first close
    // and Yes to the second.
    QMessageBox::StandardButton answer = QMessageBox::No;
    // setMessageHandler returns the handler it replaces, which is restored at the end. The new
    // handler still records each request in messages, so sawMessage keeps working.
    const MessageHandler recorder = setMessageHandler([&](QWidget*, const MessageRequest& r) {
        messages.push_back(r);
        return answer;
    });
    // With the answer No, the window stays visible and the transfer keeps running.
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(sawMessage("A file transfer is in progress. Cancel it and quit?"));
    EXPECT_TRUE(w.transferRunner()->running());
    answer = QMessageBox::Yes;
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.transferWindow(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.received.contains("\x18\x18\x18"); }, 5000))
        << "the receive was cancelled on the wire";
    setMessageHandler(recorder);
}

TEST_F(GuiTest, CancelDuringADownloadEndsItAndKeepsItsDataOffTheScreen) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    setSetting("DOWNLOAD", dir_.filePath("dl"));
    // 64 << 20 is 67108864 bytes, plus the 6 appended ones, large enough for the download to still
    // be running when Cancel is clicked.
    writeFile(QDir(QString::fromStdString(peer.workDir())).filePath("big.bin"), sample(64 << 20));

    MainWindow& w = startConnected(peer.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(w.session()).contains("$ "); }, 10000));
    typeLine(w, "sz big.bin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.transferWindow() != nullptr; }, 10000));
    TransferWindow* window = w.transferWindow();
    EXPECT_EQ(window->button()->text(), "Cancel");
    window->button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ended(); }, 30000));
    EXPECT_EQ(window->button()->text(), "OK");
    // A cancelled transfer ends with OK on the button but without Done in field 12.
    EXPECT_NE(window->field(12)->text(), "Done");
    // The rest of the stream sz had sent before it saw the cancel is dropped, not shown, while
    // the window is open: it is closed once the host has gone quiet.
    quint64 dropped = ~quint64(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const quint64 now = w.bytesDroppedAfterTransfer();
            const bool quiet = now == dropped;
            dropped = now;
            QTest::qWait(500);
            return quiet;
        },
        30000));
    // The window is closed only after the drop count stops changing, so the remaining stream is
    // dropped rather than shown in the terminal.
    window->button()->click();
    ASSERT_EQ(w.transferWindow(), nullptr);

    // None of the protocol's data reached the screen.
    const QString screen = screenText(w.session());
    // Every character must be a newline or printable ASCII from 0x20 to 0x7e; any protocol byte
    // that reached the screen would show up as some other character.
    for (QChar c : screen)
        EXPECT_TRUE(c == '\n' || (c >= ' ' && c < QChar(0x7f))) << screen.toStdString();
    // The command line typed before the transfer is still on the screen.
    EXPECT_TRUE(screen.contains("$ sz big.bin"));
    EXPECT_TRUE(w.menu().action(cmd::Receive)->isEnabled());
    w.session().disconnect();
}
