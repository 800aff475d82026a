// What users bring from other desktop terminals: clipboard and history keys that yield to a
// user's key map, Ctrl+Shift shortcuts in the menus, word/line/Shift+click selection with the
// PRIMARY selection and the middle click, Alt as Meta, the title, quick connect to a real
// telnetd, Find selecting its match, and the help window without a browser.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

#include "GuiFixture.h"
#include "NextDialog.h"
#include "Peers.h"
#include "gui/prefs/KeycodeDialog.h"
#include "gui/prefs/ViewOptionsDialog.h"
#include "gui/terminal/FindDialog.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/CommandIds.h"
#include "gui/window/HelpWindow.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainStatusBar.h"
#include "gui/window/MainToolBar.h"
#include "gui/window/QuickConnectDialog.h"
#include "keyboard/KeyMap.h"

using namespace orv;
using namespace orv::gui;
using namespace orv::gui::test;

namespace {

class DesktopHabits : public GuiTest {
  protected:
    MainWindow& connectToRecorder() {
        setSetting("DiscBox", "0");
        MainWindow& w = startConnected(host.port());
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.connected(); }, 5000));
        QTest::qWait(50);
        host.received.clear();  // Telnet negotiation
        return w;
    }
    void feed(const std::string& bytes) {
        window().session().terminal().feed(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        window().view()->flushRepaint();
    }
    QPoint cell(int row, int col) {
        const QSize c = window().view()->cellSize();
        return {col * c.width() + c.width() / 2, row * c.height() + c.height() / 2};
    }
    QWidget* viewport() { return window().view()->viewport(); }
    bool hostGot(const QByteArray& bytes, int ms = 5000) {
        return QTest::qWaitFor([&] { return host.received.contains(bytes); }, ms);
    }
    QString copied() {
        window().command(cmd::Copy);
        return QGuiApplication::clipboard()->text();
    }

    LoopbackHost host;
};

TEST_F(DesktopHabits, ClipboardAndHistoryKeysYieldToTheUsersKeyMap) {
    MainWindow& w = connectToRecorder();
    QWidget* view = w.view();
    for (int i = 0; i < 60; ++i) feed("line " + std::to_string(i) + "\r\n");
    feed("echo word");

    // Shift+Insert pastes although Insert itself sends ESC [2~.
    QGuiApplication::clipboard()->setText("pasted");
    QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(hostGot("pasted"));
    EXPECT_FALSE(host.received.contains("\x1b[2~"));

    // Ctrl+Shift+C copies the selection and never sends ^C; Ctrl+Shift+V pastes it.
    QTest::mouseDClick(viewport(), Qt::LeftButton, {},
                       cell(w.session().terminal().screen().rows() - 1, 6));
    host.received.clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "word");
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(hostGot("word"));
    QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);  // Ctrl+Insert copies too
    QTest::qWait(100);
    EXPECT_FALSE(host.received.contains('\x03'));
    EXPECT_FALSE(host.received.contains("\x1b[2~"));

    // Shift+Page Up goes back a page, Ctrl+Shift+Page Down a line forward; a typed key returns.
    const term::ScreenModel& m = w.session().terminal().screen();
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(m.shownPosition(), m.livePosition() - m.rows());
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m.shownPosition(), m.livePosition() - m.rows() + 1);
    EXPECT_FALSE(host.received.contains("\x1b[5~"));
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_FALSE(m.scrolledBack());
    EXPECT_TRUE(hostGot("x"));

    // A user's string for Shift+Insert (the shifted plane) wins over the paste.
    w.session().keyMap().setSlot(keyboard::KeyMap::Plane::Shifted, 45 - 33, "\x1b[2;2~");
    host.received.clear();
    QTest::keyPress(view, Qt::Key_Shift);
    QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyRelease(view, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(hostGot("\x1b[2;2~"));
    QTest::qWait(100);
    EXPECT_FALSE(host.received.contains("word"));
    w.session().disconnect();
}

TEST_F(DesktopHabits, ShortcutsAreInTheMenusAndRunTheirCommands) {
    MainWindow& w = connectToRecorder();
    const struct {
        int id;
        const char* keys;
    } shown[] = {{cmd::Copy, "Ctrl+Shift+C"},       {cmd::Transmit, "Ctrl+Shift+V"},
                 {cmd::Find, "Ctrl+Shift+F"},       {cmd::SelectAll, "Ctrl+Shift+A"},
                 {cmd::Telnetbook, "Ctrl+Shift+T"}, {cmd::QuickConnect, "Ctrl+Shift+O"},
                 {cmd::Disconnect, "Ctrl+Shift+D"}, {cmd::CaptureSession, "Ctrl+Shift+L"}};
    for (const auto& s : shown)
        EXPECT_EQ(w.menu().action(s.id)->shortcut(), QKeySequence(s.keys)) << s.keys;
    EXPECT_EQ(w.menu().action(cmd::Transmit)->shortcuts().value(1), QKeySequence("Shift+Ins"));

    // Keys in the terminal run the commands: select all, then the title follows a disconnect.
    feed("first\r\nsecond");
    QTest::keyClick(w.view(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.view()->hasSelection());
    EXPECT_EQ(w.windowTitle(), "127.0.0.1 \u2013 Orvanta");
    // The Telnetbook is grayed while online: its key does nothing.
    QTest::keyClick(w.view(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(w.view(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 5000));
    EXPECT_EQ(w.windowTitle(), "Orvanta");
    EXPECT_FALSE(host.received.contains('\x04'));  // never ^D to the host
}

TEST_F(DesktopHabits, WordLineAndShiftClickSelectionGoToPrimaryAndTheMiddleButton) {
    MainWindow& w = connectToRecorder();
    feed("\x1b[H\x1b[2Jalpha beta/gamma delta\r\nsecond line");
    TerminalView* view = w.view();

    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, cell(0, 8));
    EXPECT_EQ(copied(), "beta/gamma");
    EXPECT_EQ(view->primaryText(), "beta/gamma");
    if (QGuiApplication::clipboard()->supportsSelection()) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), "beta/gamma");
    }
    QTest::mouseClick(viewport(), Qt::MiddleButton, {}, cell(1, 0));
    EXPECT_TRUE(hostGot("beta/gamma"));

    // Triple click: the whole line.
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, cell(1, 2));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, cell(1, 2));
    EXPECT_EQ(copied(), "second line");
    EXPECT_EQ(view->primaryText(), "second line");

    // Shift+click extends from the anchor: word "alpha", then up to the start of "delta".
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, cell(0, 1));
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(0, 17));
    EXPECT_EQ(copied(), "alpha beta/gamma ");

    // A drag ends in PRIMARY too; the middle button pastes it only while connected.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, cell(1, 0));
    QTest::mouseMove(viewport(), cell(1, 3));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, cell(1, 3));
    EXPECT_EQ(view->primaryText(), "sec");
    w.session().disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 5000));
    host.received.clear();
    QTest::mouseClick(viewport(), Qt::MiddleButton, {}, cell(1, 0));
    QTest::qWait(100);
    EXPECT_TRUE(host.received.isEmpty());
}

TEST_F(DesktopHabits, AltSendsEscapeUnlessTheViewOptionIsOff) {
    MainWindow& w = connectToRecorder();
    QTest::keyClick(w.view(), Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(w.view(), Qt::Key_Period, Qt::AltModifier);
    EXPECT_TRUE(hostGot("\x1bx\x1b."));
    // Alt+F is the File menu's mnemonic: the menu opens and the host gets nothing.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.view(), Qt::Key_F, Qt::AltModifier);
    QMenu* file = w.menuBar()->actions().value(0)->menu();
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 1000));
    file->close();
    QTest::qWait(50);
    EXPECT_FALSE(
        host.received.contains("\x1b"
                               "f"));
    // The same key delivered straight to the view, as when the window is not the active one
    // and the menu bar's shortcut never sees it: still the menu, still nothing for the host.
    host.received.clear();
    QKeyEvent altF(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    QApplication::sendEvent(w.view(), &altF);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 1000));
    file->close();
    QTest::qWait(50);
    EXPECT_FALSE(host.received.contains("\x1b"));

    onNextDialog<ViewOptionsDialog>([](ViewOptionsDialog& d) {
        ASSERT_TRUE(d.box(106)->isChecked());
        d.box(106)->setChecked(false);
        d.accept();
    });
    w.command(cmd::ViewOptions);
    EXPECT_EQ(setting("AltMeta"), "0");
    host.received.clear();
    QTest::keyClick(w.view(), Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(w.view(), Qt::Key_Y);
    EXPECT_TRUE(hostGot("y"));
    EXPECT_EQ(host.received, "y");
    w.session().disconnect();
}

TEST_F(DesktopHabits, FindSelectsTheMatchAndSaysWhenThereIsNone) {
    MainWindow& w = connectToRecorder();
    feed("the needle is here\r\n");
    for (int i = 0; i < 60; ++i) feed("hay " + std::to_string(i) + "\r\n");
    w.command(cmd::Find);
    FindDialog* find = w.view()->findDialog();
    ASSERT_NE(find, nullptr);
    find->textEdit()->setText("NEEDLE");
    find->findButton()->click();
    EXPECT_TRUE(w.view()->hasSelection());
    EXPECT_EQ(copied(), "needle");
    EXPECT_TRUE(w.session().terminal().screen().scrolledBack())
        << "the match is scrolled into view";

    find->textEdit()->setText("no such text");
    find->findButton()->click();
    EXPECT_EQ(w.statusPanel()->help(), "Not found");
    find->closeButton()->click();

    // Find Next from the keyboard uses the last text and wraps as the dialog does.
    find = nullptr;
    QTest::keyClick(w.view(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.statusPanel()->help(), "Not found");
    w.session().disconnect();
}

// Quick connect to the local telnetd, by the toolbar's field and by the menu's dialog, over
// IPv4 and IPv6.
TEST_F(GuiTest, QuickConnectReachesTelnetdOverIpv4AndIpv6) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    // telnetd listens on 127.0.0.1; socat carries [::1] to it.
    const int port6 = orv::test::freeLoopbackPort();
    QProcess relay;
    relay.start("socat", {QString("TCP6-LISTEN:%1,bind=[::1],reuseaddr,fork").arg(port6),
                          QString("TCP:127.0.0.1:%1").arg(peer.port())});
    ASSERT_TRUE(relay.waitForStarted());
    setSetting("Bookbox", "0");
    setSetting("DiscBox", "0");
    MainWindow& w = start();
    EXPECT_EQ(w.windowTitle(), "Orvanta");

    // A text that is no host is refused with a reason; nothing connects.
    EXPECT_FALSE(w.quickConnect("host:99999"));
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.contains("65535"));

    QLineEdit* field = w.toolBar()->hostField();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QString("127.0.0.1:%1").arg(peer.port()));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 10000));
    EXPECT_EQ(w.workingEntry().port, peer.port());
    EXPECT_EQ(w.windowTitle(), "127.0.0.1 \u2013 Orvanta");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !field->isVisible(); }, 1000))
        << "online the field gives its room to the session's buttons";
    w.session().disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 5000));
    EXPECT_EQ(w.windowTitle(), "Orvanta");
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->isVisible(); }, 1000));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHostIPv6, static_cast<quint16>(port6));
            return probe.waitForConnected(200);
        },
        5000))
        << "socat listens on [::1]";
    onNextDialog<QuickConnectDialog>([&](QuickConnectDialog& d) {
        EXPECT_EQ(d.hostBox()->itemText(0), QString("127.0.0.1:%1").arg(peer.port()));
        d.hostBox()->setEditText(QString("[::1]:%1").arg(port6));
        d.accept();
    });
    w.menu().action(cmd::QuickConnect)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().online(); }, 10000));
    EXPECT_EQ(w.windowTitle(), "::1 \u2013 Orvanta");
    EXPECT_EQ(w.recentHosts().first(), QString("[::1]:%1").arg(port6));
    w.session().disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 5000));
    relay.kill();
    relay.waitForFinished();
}

TEST(HelpWindow, DialogHelpButtonOpensItsPageWithoutABrowser) {
    // No desktop browser: the help must not need one.
    qputenv("BROWSER", "/nonexistent");
    KeycodeDialog dialog(65);
    dialog.open();  // modal: it would block a help window of its own
    QPushButton* help = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text().remove('&') == "Help") help = b;
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_NE(HelpWindow::existing(), nullptr);
    EXPECT_EQ(HelpWindow::existing()->parentWidget(), &dialog) << "usable beside the modal dialog";
    dialog.reject();
    HelpWindow* h = HelpWindow::existing();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->parentWidget(), nullptr) << "the help stays when the dialog closes";
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->currentPage().fileName(), "keymap.html");
    EXPECT_EQ(h->currentPage().fragment(), "context-440");
    EXPECT_GT(h->contents()->count(), 5);
    EXPECT_EQ(h->contents()->currentItem()->text(), "Key maps");

    // Find in the page, then the contents, Back and Forward.
    EXPECT_TRUE(h->findText("Keymap Editor"));
    EXPECT_FALSE(h->findText("no such words here at all"));
    h->showPage(h->contents()->item(0)->data(Qt::UserRole).toUrl());
    EXPECT_EQ(h->currentPage().fileName(), "index.html");
    h->browser()->backward();
    EXPECT_EQ(h->currentPage().fileName(), "keymap.html");

    EXPECT_TRUE(h->browserButton()->isEnabled()) << "the browser is a choice, not the way";
    h->close();
    QApplication::processEvents();
    EXPECT_EQ(HelpWindow::existing(), nullptr);
}

}  // namespace
