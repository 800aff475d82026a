// Serial sessions in the window: the Session menu's Send Break, DTR and RTS, the modem status lines
// in the status bar as they change, "Device removed" when the adapter goes away.
#include <QAction>
#include <QListWidget>
#include <QPushButton>

#include "FakeSerialPort.h"
#include "GuiFixture.h"
#include "book/EntryFile.h"
#include "gui/book/TelnetbookDialog.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainStatusBar.h"
#include "session/EntrySidecar.h"

using namespace orv;
using namespace orv::gui;
using namespace orv::gui::test;

namespace {

// Connects the entry `name` from the Telnetbook.
void connectFromBook(MainWindow& w, const QString& name) {
    w.command(cmd::Telnetbook);
    TelnetbookDialog* book = nullptr;
    for (auto* d : w.findChildren<TelnetbookDialog*>())
        if (d->isVisible()) book = d;
    ASSERT_NE(book, nullptr);
    const auto found = book->list()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    book->list()->setCurrentItem(found.front());
    book->connectButton()->click();
}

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
    EXPECT_EQ(w.statusPanel()->modemLines(), "CD off, DSR on, CTS on, RI off");
    EXPECT_FALSE(menu.action(cmd::TelnetCommand)->isEnabled());
    for (int id : {cmd::SendBreak, cmd::LineDtr, cmd::LineRts})
        EXPECT_TRUE(menu.action(id)->isEnabled()) << id;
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
    w.session().sendTyped(std::span(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
    EXPECT_EQ(line->written, "help\r");

    // The adapter is pulled: the session ends, and the status bar says why.
    ASSERT_NE(line->port, nullptr);
    line->port->unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 5000));
    EXPECT_EQ(w.statusPanel()->connection(), "Device removed");
    EXPECT_EQ(w.statusPanel()->modemLines(), "");
    EXPECT_FALSE(menu.action(cmd::SendBreak)->isEnabled());
    EXPECT_FALSE(menu.action(cmd::LineDtr)->isChecked());
}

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
