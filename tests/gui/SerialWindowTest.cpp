// Serial sessions in the window: the Session menu's Send Break, DTR and RTS, the modem status lines
// in the status bar as they change, "Device removed" when the adapter goes away.
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include "FakeSerialPort.h"
#include "GuiFixture.h"
#include "PtyPair.h"
#include "book/EntryFile.h"
#include "gui/book/EntryEditorDialog.h"
#include "gui/book/SerialRows.h"
#include "gui/book/TelnetbookDialog.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainStatusBar.h"
#include "session/EntrySidecar.h"
#include "term/ScreenDump.h"

using namespace orv;
using namespace orv::gui;
using namespace orv::gui::test;

namespace {

// Returns the first visible child dialog of the requested type, or nullptr. Hidden children are
// passed over, so a dialog that was closed is not taken for an open one.
template <class Dialog>
Dialog* openChild(QWidget* parent) {
    for (Dialog* d : parent->findChildren<Dialog*>())
        if (d->isVisible()) return d;
    return nullptr;
}

// Connects the entry `name` from the Telnetbook.
void connectFromBook(MainWindow& w, const QString& name) {
    // Opens the Telnetbook only when no visible one exists, then looks again, because the command
    // opens the dialog without returning it.
    TelnetbookDialog* book = openChild<TelnetbookDialog>(&w);
    if (!book) w.command(cmd::Telnetbook);
    book = openChild<TelnetbookDialog>(&w);
    ASSERT_NE(book, nullptr);
    // The name has to match exactly one list item; duplicates fail the test.
    const auto found = book->list()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    book->list()->setCurrentItem(found.front());
    book->connectButton()->click();
}

// Saves a Serial entry named board with the given device into folder/board.TEL and its sidecar. A
// nonzero return fails the test.
void writeSerialEntry(const QString& folder, const std::string& device) {
    book::SessionEntry e;
    book::setText(e.entry_name, "board");
    e.ext.transport = book::Transport::Serial;
    e.ext.serial.device = device;
    std::filesystem::path file = (folder + "/board.TEL").toStdString();
    std::string message, detail;
    ASSERT_EQ(session::saveEntryAndSidecar(folder.toStdString(), e, file, &message, &detail), 0);
}

TEST_F(GuiTest, SerialLinesInTheSessionMenuAndTheStatusBar) {
    // The fake line starts with CTS and DSR up, and the test changes its fields to show that the
    // status bar and the Session menu follow it.
    auto line = std::make_shared<orv::test::FakeLine>();
    line->modemLines = session::kLineCts | session::kLineDsr;
    orv::test::FakeSerialPorts fake(line);
    writeSerialEntry(dir_.path(), "/dev/ttyUSB0");
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    MainMenu& menu = w.menu();
    EXPECT_FALSE(menu.action(cmd::SendBreak)->isEnabled());
    connectFromBook(w, "board");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 5000));

    EXPECT_EQ(w.statusPanel()->connection(), "/dev/ttyUSB0 is connected");
    // The lines are listed as CD, DSR, CTS, RI, and only the two raised on the fake line show as
    // on.
    EXPECT_EQ(w.statusPanel()->modemLines(), "CD off, DSR on, CTS on, RI off");
    EXPECT_FALSE(menu.action(cmd::TelnetCommand)->isEnabled());
    for (int id : {cmd::SendBreak, cmd::LineDtr, cmd::LineRts})
        EXPECT_TRUE(menu.action(id)->isEnabled()) << id;
    // DTR and RTS are raised once the port is connected, so both items start checked.
    EXPECT_TRUE(menu.action(cmd::LineDtr)->isChecked());
    EXPECT_TRUE(menu.action(cmd::LineRts)->isChecked());

    // The modem answers: the carrier shows up by itself.
    line->modemLines |= session::kLineCd;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w.statusPanel()->modemLines() == "CD on, DSR on, CTS on, RI off"; }, 2000));

    menu.action(cmd::LineDtr)->trigger();
    EXPECT_FALSE(line->dtr);
    EXPECT_FALSE(menu.action(cmd::LineDtr)->isChecked());
    menu.action(cmd::LineDtr)->trigger();
    EXPECT_TRUE(line->dtr);
    menu.action(cmd::LineRts)->trigger();
    EXPECT_FALSE(line->rts);
    menu.action(cmd::SendBreak)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->breaks.size() == 2; }, 2000));

    // Text both ways through the port.
    line->send("=> ");
    const std::string typed = "help\r";
    // Typed bytes reach the port unchanged, carriage return included.
    w.session().sendTyped(std::span(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
    EXPECT_EQ(line->written, "help\r");

    // The adapter is pulled: the session ends, and the status bar says why.
    ASSERT_NE(line->port, nullptr);
    // Unplugging the fake port ends the session. Afterwards the modem-line text is empty and the
    // line items are disabled or unchecked.
    line->port->unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 5000));
    EXPECT_EQ(w.statusPanel()->connection(), "Device removed");
    EXPECT_EQ(w.statusPanel()->modemLines(), "");
    EXPECT_FALSE(menu.action(cmd::SendBreak)->isEnabled());
    EXPECT_FALSE(menu.action(cmd::LineDtr)->isChecked());
}

// The whole way of a user: a Serial entry made in the Telnetbook's editor, connected, talking to
// the board on the far end of a socat pair.
TEST_F(GuiTest, ASerialEntryFromTheEditorTalksToTheBoard) {
    // The window connects to the near end of the pty pair, and the test reads and writes the far
    // end as the board.
    orv::test::PtyPair cable;
    ASSERT_TRUE(cable.ok());
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    w.command(cmd::Telnetbook);
    auto* book = openChild<TelnetbookDialog>(&w);
    ASSERT_NE(book, nullptr);
    book->newButton()->click();
    auto* editor = openChild<EntryEditorDialog>(book);
    ASSERT_NE(editor, nullptr);
    editor->name()->selectAll();
    QTest::keyClick(editor->name(), Qt::Key_Delete);
    QTest::keyClicks(editor->name(), "board");
    // The protocol list is indexed by the Transport value, so the order of the list has to follow
    // that enum.
    editor->protocol()->setCurrentIndex(static_cast<int>(book::Transport::Serial));
    SerialRows* rows = editor->serialRows();
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(editor->address()->isVisible());
    EXPECT_FALSE(editor->port()->isVisible());

    // A device is needed, and a speed that is a number.
    messages.clear();
    // Accepting with an empty device, and then with an empty speed, each leaves exactly one
    // message and keeps the editor open.
    rows->device()->setCurrentText("");
    editor->accept();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "No device specified");
    rows->device()->setCurrentText(QString::fromStdString(cable.near()));
    rows->speed()->lineEdit()->clear();
    messages.clear();
    editor->accept();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The speed must be a number of bits per second");
    EXPECT_TRUE(editor->isVisible());

    // Any speed may be typed; framing and flow control from their lists.
    QTest::keyClicks(rows->speed()->lineEdit(), "57600");
    // Index 1 in the stop-bits and flow lists gives two stop bits and RTS/CTS, as the sidecar
    // checks below confirm with 8N2.
    rows->stopBits()->setCurrentIndex(1);
    rows->flow()->setCurrentIndex(1);  // RTS/CTS
    messages.clear();
    editor->accept();
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(editor->isVisible());
    // The entry is read back from its sidecar file, which shows that each field was written to
    // disk.
    const auto ext = session::readSidecar(dir_.filePath("board.TEL").toStdString());
    EXPECT_EQ(ext.transport, book::Transport::Serial);
    EXPECT_EQ(ext.serial.device, cable.near());
    EXPECT_EQ(ext.serial.speed, 57600);
    EXPECT_EQ(book::framingText(ext.serial), "8N2");
    EXPECT_EQ(ext.serial.flow, book::FlowControl::RtsCts);
    // The book shows the device where a host entry shows its address.
    const auto found = book->list()->findItems("board", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    book->list()->setCurrentItem(found.front());
    EXPECT_EQ(book->addressText().toStdString(), cable.near());

    connectFromBook(w, "board");
    // On failure, every collected message text is printed, one per line, to show why the
    // connection did not come up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 5000)) << [&] {
        std::string all;
        for (const auto& m : messages) all += m.text.toStdString() + "\n";
        return all;
    }();
    EXPECT_EQ(w.statusPanel()->connection().toStdString(), cable.near() + " is connected");
    QProcess stty;
    stty.start("stty", {"-a", "-F", QString::fromStdString(cable.near())});
    stty.waitForFinished();
    // Newlines become spaces and a space is added at the end, so each flag can be matched with a
    // space on both sides. For example, " crtscts " does not match "-crtscts".
    const QString settings = stty.readAllStandardOutput().replace('\n', ' ') + " ";
    EXPECT_TRUE(settings.contains("speed 57600 baud")) << settings.toStdString();
    EXPECT_TRUE(settings.contains(" crtscts ")) << settings.toStdString();
    EXPECT_TRUE(settings.contains(" cstopb ")) << settings.toStdString();
    // A pseudo-terminal has no modem lines to show; Send Break is there all the same.
    EXPECT_EQ(w.statusPanel()->modemLines(), "");
    EXPECT_TRUE(w.menu().action(cmd::SendBreak)->isEnabled());

    // The far end is opened non-blocking, so each read in the loop below returns at once when
    // nothing has arrived.
    const int far = ::open(cable.far().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(far, 0);
    (void)!::write(far, "board login: ", 13);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return orv::term::dumpScreen(w.session().terminal().screen()).find("board login: ") !=
                   std::string::npos;
        },
        5000));
    QTest::keyClicks(w.view(), "root");
    QTest::keyClick(w.view(), Qt::Key_Return);
    std::string got;
    // Checked below, with what arrived.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            char buf[64];
            const ssize_t n = ::read(far, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            return got.find('\r') != std::string::npos;
        },
        5000));
    EXPECT_EQ(got, "root\r");
    ::close(far);
    w.session().disconnect();
}

// Over a network connection the serial line items stay disabled, the telnet command is enabled,
// and no modem lines are shown.
TEST_F(GuiTest, NetworkSessionsHaveNoLineItems) {
    LoopbackHost host;
    MainWindow& w = startConnected(host.port());
    for (int id : {cmd::SendBreak, cmd::LineDtr, cmd::LineRts})
        EXPECT_FALSE(w.menu().action(id)->isEnabled()) << id;
    EXPECT_TRUE(w.menu().action(cmd::TelnetCommand)->isEnabled());
    EXPECT_EQ(w.statusPanel()->modemLines(), "");
    w.session().disconnect();
}

}  // namespace
