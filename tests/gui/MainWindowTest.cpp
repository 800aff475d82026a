// The main window: start-up rules, menu and toolbar states, connecting, closing.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include "GuiFixture.h"
#include "NextDialog.h"
#include "Peers.h"
#include "book/EntryFile.h"
#include "book/SessionEntry.h"
#include "gui/book/TelnetbookDialog.h"
#include "gui/connection/ConnectProgressDialog.h"
#include "gui/connection/TelnetCommandDialog.h"
#include "gui/prefs/KeymapEditor.h"
#include "gui/prefs/ViewOptionsDialog.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainStatusBar.h"
#include "gui/window/MainToolBar.h"
#include "session/Session.h"

using namespace orv::gui;
using namespace orv::gui::test;
namespace book = orv::book;

namespace {

// Items that need a session.
const int kSessionItems[] = {
    cmd::ResetTerm, cmd::TelnetCommand,  cmd::Disconnect, cmd::DefaultDir,    cmd::Transmit,
    cmd::Send,      cmd::CaptureSession, cmd::Receive,    cmd::TerminalPrefs, cmd::Protocol,
    cmd::Fonts,     cmd::Copy,           cmd::Color};
// These buttons are shown only while a session is online; offline the Telnetbook button is the
// only connection button.
const int kSessionButtons[] = {cmd::Receive, cmd::Transmit, cmd::Send, cmd::Disconnect};

// Polls for up to ten seconds while processing events, since connecting finishes asynchronously.
bool waitOnline(MainWindow& w) {
    return QTest::qWaitFor([&] { return w.session().online(); }, 10000);
}

// An entry "target" that logs in through the firewall at `firewall`, with `script` as the
// firewall login script.
class FirewallTest : public GuiTest {
  protected:
    // Bookbox 0 keeps the window from connecting at start. Writes target.TEL with use_firewall
    // set, points the firewall address and port settings at the loopback host, and writes the
    // script to pxtel.txt; callers wrap this in ASSERT_NO_FATAL_FAILURE because a failed ASSERT
    // here only leaves this function.
    void prepareFirewall(const LoopbackHost& firewall, const char* script) {
        setSetting("Bookbox", "0");
        setSetting("FirewallAddressTelnet", "127.0.0.1");
        setSetting("FirewallPortTelnet", QString::number(firewall.port()));
        book::SessionEntry entry;
        entry.use_firewall = 1;
        book::setText(entry.entry_name, "target");
        ASSERT_EQ(book::writeEntryFile(dir_.filePath("target.TEL").toStdString(), entry), 0);
        QFile file(dir_.filePath("pxtel.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
    }
};

}  // namespace

// Bookbox 0 with no host: nothing connects, so every session item is disabled and Telnetbook
// enabled.
TEST_F(GuiTest, OfflineStateAfterStart) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    EXPECT_EQ(w.windowTitle(), "Orvanta");
    for (int id : kSessionItems) EXPECT_FALSE(w.menu().action(id)->isEnabled()) << id;
    EXPECT_TRUE(w.menu().action(cmd::Telnetbook)->isEnabled());
    EXPECT_EQ(w.menu().action(cmd::About)->text(), "&About Orvanta...");
    // Index 4 of the menu bar is the Session menu, with its mnemonic on the n.
    EXPECT_EQ(w.menuBar()->actions().at(4)->text(), "Sessio&n");

    EXPECT_TRUE(w.toolBar()->action(cmd::Telnetbook)->isVisible()) << "the only connection button";
    for (int id : kSessionButtons) EXPECT_FALSE(w.toolBar()->action(id)->isVisible()) << id;
    EXPECT_EQ(w.toolBar()->action(cmd::Shell)->text(), "Shell");
    EXPECT_EQ(w.toolBar()->action(cmd::Shell)->toolTip(), "Open a local shell");
    EXPECT_EQ(w.statusPanel()->connection(), "Offline");
    // The online clock reads zero while offline.
    EXPECT_EQ(w.statusPanel()->clock(), "00:00:00");

    // Commands of features still to come say so in the status bar, never in a box.
    w.command(cmd::DosToUnix);
    EXPECT_EQ(w.statusPanel()->help(), kNotAvailableText);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GuiTest, ViewOptionsApplyAtOnceAndHiddenBarsStayHiddenAtStart) {
    // A stored Toolbar 0 hides the toolbar from the start; the status bar, with no setting, shows.
    setSetting("Toolbar", "0");
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    EXPECT_FALSE(w.toolBar()->isVisible());
    EXPECT_TRUE(w.statusPanel()->isVisible());

    // Through the real dialog: uncheck "Show statusbar", check "Show toolbar", OK.
    onNextDialog<ViewOptionsDialog>([](ViewOptionsDialog& d) {
        d.box(104)->setChecked(false);
        d.box(102)->setChecked(true);
        d.accept();
    });
    w.command(cmd::ViewOptions);
    EXPECT_FALSE(w.statusPanel()->isVisible());
    EXPECT_TRUE(w.toolBar()->isVisible());
    // Both changes are stored at once; WarnClose, never touched, stays absent, which setting()
    // reports as "<missing>".
    EXPECT_EQ(setting("Statusbar"), "0");
    EXPECT_EQ(setting("Toolbar"), "1");
    EXPECT_EQ(setting("WarnClose"), "<missing>") << "unchanged values are not written";
}

TEST_F(GuiTest, CommandLineHostLoadsItsEntryAndWaitsForTheTelnetbookCommand) {
    book::SessionEntry stored;
    stored.terminal_type = 6;
    stored.port = 99;
    book::setText(stored.host_address, "elsewhere");
    ASSERT_EQ(book::writeEntryFile(dir_.filePath("10_1_2_3.TEL").toStdString(), stored), 0);
    setSetting("Bookbox", "0");

    // Host and port from the command line override the stored ones, while other fields such as the
    // terminal type come from the file.
    MainWindow& w = start({"10.1.2.34", "2323"});
    const auto& e = w.workingEntry();
    EXPECT_EQ(book::textOf(e.entry_name), "10_1_2_3");
    EXPECT_EQ(e.terminal_type, 6) << "the entry file was read";
    EXPECT_EQ(book::textOf(e.host_address), "10.1.2.34") << "the command line wins";
    EXPECT_EQ(e.port, 2323);
    EXPECT_TRUE(w.commandLineHostPending()) << "Bookbox 0: no connection at start";
    // Destroys the first window so start can build a second one with new arguments.
    window_.reset();

    // A trailing slash without a port keeps the stored port 99.
    MainWindow& slash = start({"10.1.2.34/"});
    EXPECT_EQ(book::textOf(slash.workingEntry().host_address), "10.1.2.34");
    EXPECT_EQ(slash.workingEntry().port, 99) << "without a port the entry's port stays";
}

TEST_F(GuiTest, FailedConnectShowsTheMessageAndGivesTheWindowBack) {
    // A free port with no listener, so the attempt fails.
    const int closedPort = orv::test::freeLoopbackPort();
    MainWindow& w =
        start({"127.0.0.1", QString::number(closedPort)});  // Bookbox 1: connects at start
    // Bookbox is left unset here, so the window connects at start; this waits for the failure
    // message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    EXPECT_FALSE(w.commandLineHostPending());
    EXPECT_FALSE(w.session().online());
    EXPECT_EQ(w.progressDialog(), nullptr);
    EXPECT_TRUE(w.inputEnabled());
    EXPECT_EQ(messages.front().icon, QMessageBox::Critical);
    EXPECT_FALSE(messages.front().text.isEmpty());

    // The host was used once: the next Telnetbook command does not connect again.
    w.command(cmd::Telnetbook);
    EXPECT_EQ(w.progressDialog(), nullptr);
    ASSERT_NE(w.findChild<TelnetbookDialog*>(), nullptr) << "the Telnetbook opens instead";
    EXPECT_TRUE(w.findChild<TelnetbookDialog*>()->isVisible());
}

TEST_F(GuiTest, ProgressDialogWhileConnectingAndCancel) {
    setSetting("Bookbox", "0");
    // With Bookbox 0 the attempt starts only at the Telnetbook command, issued after the progress
    // hook is connected.
    MainWindow& w = start({"127.0.0.1", QString::number(orv::test::freeLoopbackPort())});
    // At the first progress report the dialog shows it; the user cancels right there.
    QString headline, title;
    bool inputWhileConnecting = true;
    // Runs at each progress report but acts only at the first that finds a dialog, since
    // afterwards headline is no longer empty.
    QObject::connect(&w.session(), &orv::session::Session::progress, &w, [&] {
        ConnectProgressDialog* d = w.progressDialog();
        if (!d || !headline.isEmpty()) return;
        headline = d->headline();
        title = d->windowTitle();
        inputWhileConnecting = w.inputEnabled();
        // The user's click arrives from the event loop.
        QMetaObject::invokeMethod(d, &ConnectProgressDialog::reject, Qt::QueuedConnection);
    });
    w.command(cmd::Telnetbook);
    // Done when the dialog has reported and the window has dropped it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !headline.isEmpty() && w.progressDialog() == nullptr; }, 5000));
    EXPECT_EQ(title, "Telnet connection");
    EXPECT_EQ(headline, "Connecting 127.0.0.1");
    EXPECT_FALSE(inputWhileConnecting) << "the main window is disabled while connecting";
    EXPECT_TRUE(w.inputEnabled());
    EXPECT_FALSE(w.session().connecting());
    // Gives a late failure report time to arrive before checking that none was shown.
    QTest::qWait(50);
    EXPECT_TRUE(messages.empty()) << "a cancelled attempt reports nothing";
    EXPECT_EQ(w.progressDialog(), nullptr);
}

TEST_F(GuiTest, TelnetCommandGoesOnTheWireAsIacAndCode) {
    LoopbackHost host;
    setSetting("Bookbox", "0");
    MainWindow& w = start({"127.0.0.1", QString::number(host.port())});
    w.command(cmd::Telnetbook);
    ASSERT_TRUE(waitOnline(w));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return host.connected() && !host.received.isEmpty(); }, 5000));
    // Drops the bytes sent at connect so only the command bytes remain.
    host.received.clear();

    // The dialog lists 15 commands and opens on EOF.
    TelnetCommandDialog dialog(w.session(), &w);
    EXPECT_EQ(dialog.list()->count(), 15);
    EXPECT_EQ(dialog.list()->currentText(), "EOF");
    dialog.list()->setCurrentIndex(dialog.list()->findText("Interrupt Process"));
    dialog.send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.received.size() >= 2; }, 5000));
    // Interrupt Process goes out as IAC (0xFF) followed by its code 0xF4.
    EXPECT_EQ(host.received, QByteArray("\xff\xf4", 2));
    // Index 14, the last item, is sub-negotiation, code 250 (0xFA).
    dialog.list()->setCurrentIndex(14);
    dialog.send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.received.size() >= 4; }, 5000));
    EXPECT_EQ(host.received.mid(2), QByteArray("\xff\xfa", 2)) << "Sub-negotiation is 250";
    w.session().disconnect();
}

TEST_F(GuiTest, ClosingWhileOnlineWithAndWithoutWarnClose) {
    LoopbackHost host;
    setSetting("Bookbox", "0");
    // WarnClose is left unset for the first window; with it the close below is refused.
    setSetting("DiscBox", "1");
    {
        MainWindow& w = start({"127.0.0.1", QString::number(host.port())});
        w.command(cmd::Telnetbook);
        ASSERT_TRUE(waitOnline(w));
        // While online close() returns false, a beeping message is shown, and the session stays
        // up.
        EXPECT_FALSE(w.close()) << "WarnClose 1 keeps the window";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "You must disconnect first");
        EXPECT_TRUE(messages[0].beep);
        EXPECT_TRUE(w.session().online());
        w.session().disconnect();
        // Lets the disconnect finish before the window is destroyed.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
    messages.clear();
    window_.reset();

    LoopbackHost second;
    // With WarnClose 0 the close disconnects and succeeds.
    setSetting("WarnClose", "0");
    MainWindow& w = start({"127.0.0.1", QString::number(second.port())});
    // A width of 700 makes the stored telnetw a visible trace of the save at closing.
    w.resize(700, w.height());
    w.command(cmd::Telnetbook);
    ASSERT_TRUE(waitOnline(w));
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.session().online());
    QCoreApplication::processEvents();
    // DiscBox is still 1, but no "Disconnected" notice appears while the window closes.
    EXPECT_FALSE(sawMessage("Disconnected")) << "no notice while the window closes";
    // Closing stores the window width and writes TransPrint 0.
    EXPECT_EQ(setting("telnetw"), QString::number(w.width()));
    EXPECT_EQ(setting("TransPrint"), "0");
}

TEST_F(GuiTest, OnlineStateAgainstTelnetdThenHostClosesIt) {
    // A real telnetd shell; ok() false stops the test with its error text.
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    MainWindow& w =
        start({"127.0.0.1", QString::number(peer.port())});  // Bookbox 1: connects at start
    ASSERT_TRUE(waitOnline(w));

    // Online, every session item is enabled, the Telnetbook item disabled and its button hidden.
    for (int id : kSessionItems) EXPECT_TRUE(w.menu().action(id)->isEnabled()) << id;
    EXPECT_FALSE(w.menu().action(cmd::Telnetbook)->isEnabled());
    EXPECT_FALSE(w.toolBar()->action(cmd::Telnetbook)->isVisible());
    for (int id : kSessionButtons) EXPECT_TRUE(w.toolBar()->action(id)->isVisible()) << id;
    EXPECT_EQ(w.statusPanel()->connection(), "127.0.0.1 is connected");
    // Waits for the online clock to reach one second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.statusPanel()->clock() == "00:00:01"; }, 3000))
        << "the online clock ticks";

    // The host ends the session: offline again, "Disconnected", then the Telnetbook reopens.
    const std::string exitLine = "exit\r";
    // Typing exit ends the shell, and the host closes the connection.
    w.session().sendTyped(
        std::span(reinterpret_cast<const uint8_t*>(exitLine.data()), exitLine.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawMessage("Disconnected"); }, 10000));
    EXPECT_TRUE(w.menu().action(cmd::Telnetbook)->isEnabled());
    EXPECT_FALSE(w.menu().action(cmd::Disconnect)->isEnabled());
    EXPECT_EQ(w.statusPanel()->connection(), "Offline");
    // Bookbox is unset here, and after the host closes the Telnetbook opens again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto* book = w.findChild<TelnetbookDialog*>();
            return book && book->isVisible();
        },
        2000))
        << "Bookbox reopens the Telnetbook";
}

TEST_F(GuiTest, F10ReachesTheHostAndDoesNotOpenTheMenu) {
    LoopbackHost host;
    setSetting("Bookbox", "0");
    MainWindow& w = start({"127.0.0.1", QString::number(host.port())});
    w.command(cmd::Telnetbook);
    ASSERT_TRUE(waitOnline(w));
    // Waits for the first bytes and a short pause more, so late negotiation bytes are cleared too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.received.isEmpty(); }, 5000));
    QTest::qWait(50);
    host.received.clear();

    // F10 must go to the host as its key-map sequence, starting with ESC, and leave no popup or
    // active menu-bar item.
    QTest::keyClick(w.view(), Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.received.isEmpty(); }, 5000));
    EXPECT_TRUE(host.received.startsWith('\x1b'))
        << "the key's sequence from the key map: " << host.received.toHex().toStdString();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(w.menuBar()->activeAction(), nullptr);
    w.session().disconnect();
}

TEST_F(GuiTest, MenuHelpLineFollowsTheItemAndTitlesClearIt) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    // Hovering an item writes its help text to the status bar.
    w.menu().action(cmd::TelnetCommand)->hover();
    EXPECT_EQ(w.statusPanel()->help(), "Send telnet commands to the host");
    w.menu().action(cmd::Color)->hover();
    EXPECT_EQ(w.statusPanel()->help(), "Modify terminal text & background colors");
    // Hovering a menu-bar title, index 2 here, clears the help line.
    emit w.menuBar()->hovered(w.menuBar()->actions().at(2));  // "&Settings"
    EXPECT_EQ(w.statusPanel()->help(), "");
}

namespace {
// Default.tel with the given resize mode, so the working entry starts with it.
void writeDefaultEntry(const QTemporaryDir& dir, int resizeMode) {
    // Only name and resize mode are set; start() takes this file as the working entry.
    book::SessionEntry e;
    e.resize_mode = static_cast<int16_t>(resizeMode);
    book::setText(e.entry_name, "Default");
    ASSERT_EQ(book::writeEntryFile(dir.filePath("Default.tel").toStdString(), e), 0);
}
}  // namespace

TEST_F(GuiTest, ResizeModesTermGrowsTheTerminalNoneKeepsTheHeight) {
    setSetting("Bookbox", "0");
    writeDefaultEntry(dir_, 1);
    MainWindow& term = start();
    ASSERT_EQ(term.workingEntry().resize_mode, 1);
    QCoreApplication::processEvents();
    // The cell height is read after events settle, so the resize below asks for ten more rows.
    const int cellH = term.view()->cellSize().height();
    const int rows = book::entryRows(term.workingEntry());
    term.resize(term.width(), term.height() + 10 * cellH);
    // The check accepts 9 or 10 new rows for the ten cells added.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return book::entryRows(term.workingEntry()) >= rows + 9; }, 2000))
        << "rows now " << book::entryRows(term.workingEntry());
    EXPECT_LE(book::entryRows(term.workingEntry()), rows + 10);
    // The terminal's screen follows the entry's row count.
    EXPECT_EQ(term.session().terminal().screen().rows(), book::entryRows(term.workingEntry()));
    // A 50-pixel window still keeps at least 24 rows.
    term.resize(term.width(), 50);
    QCoreApplication::processEvents();
    EXPECT_GE(book::entryRows(term.workingEntry()), 24) << "never fewer than 24 rows";
    window_.reset();

    // Mode 0, None, for the second window.
    writeDefaultEntry(dir_, 0);
    MainWindow& none = start();
    QCoreApplication::processEvents();
    const int height = none.height();
    // Asks for a narrower, taller window; the height is held back while only the width may change.
    none.resize(none.width() - 40, height + 5 * cellH);
    QCoreApplication::processEvents();
    EXPECT_EQ(none.height(), height) << "resize mode None: only the width changes";
    // The row count stays at 24.
    EXPECT_EQ(book::entryRows(none.workingEntry()), 24);
}

TEST_F(FirewallTest, FirewallScriptAsksForThePasswordAndSendsIt) {
    LoopbackHost firewall;
    // The script sends the password and ^M, a carriage return, then ends; $PASS is filled from the
    // password dialog.
    ASSERT_NO_FATAL_FAILURE(prepareFirewall(firewall, "SEND \"$PASS^M\"\nEXIT\n"));

    // "target" names the entry file written by prepareFirewall, not a host.
    MainWindow& w = start({"target"});
    w.command(cmd::Telnetbook);
    // The script waits for the password; meanwhile its dialog shows "Executing script" and the
    // main window takes no input.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.passwordDialog() != nullptr; }, 10000));
    EXPECT_NE(w.scriptDialog(), nullptr);
    EXPECT_EQ(w.scriptDialog()->statusText(), "Executing script");
    EXPECT_FALSE(w.inputEnabled()) << "the main window waits for the script";
    w.passwordDialog()->field()->setText("pw");
    w.passwordDialog()->accept();

    // The script dialog goes away when the script ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.scriptDialog() == nullptr; }, 10000));
    // The password first, then the Telnet start-up of the session behind the firewall.
    EXPECT_TRUE(firewall.received.startsWith("pw\r")) << firewall.received.toHex().toStdString();
    EXPECT_TRUE(w.inputEnabled());
    EXPECT_TRUE(w.session().online());
    EXPECT_EQ(w.statusPanel()->connection(), "target is connected");
    EXPECT_TRUE(messages.empty());
    w.session().disconnect();
}

TEST_F(FirewallTest, ScriptMessagesGoThroughTheMessageFunction) {
    LoopbackHost firewall;
    setSetting("DiscBox", "0");
    // A script whose first line is not a command.
    ASSERT_NO_FATAL_FAILURE(prepareFirewall(firewall, "BOGUS line\n"));

    MainWindow& w = start({"target"});
    w.command(cmd::Telnetbook);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    // Script errors use the message function with caption "Message" and name the line.
    EXPECT_EQ(messages[0].text, "Illegal line number 1 in script file");
    EXPECT_EQ(messages[0].caption, "Message");
    // A failed script ends the session and closes its dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 5000))
        << "a failed script disconnects";
    EXPECT_EQ(w.scriptDialog(), nullptr);
    EXPECT_TRUE(w.inputEnabled());
}

TEST_F(GuiTest, FirstStartInstallsTheKeyMapsAndKeyboardOpensTheKeymapEditor) {
    setSetting("Bookbox", "0");
    // No key map file exists before the first start; starting installs telnet.kbd.
    ASSERT_FALSE(QFile::exists(dir_.filePath("telnet.kbd")));
    MainWindow& w = start();
    EXPECT_TRUE(QFile::exists(dir_.filePath("telnet.kbd")));

    bool opened = false;
    // Checks that the modal widget is a KeymapEditor and rejects it so command() returns.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<KeymapEditor*>(QApplication::activeModalWidget());
        opened = editor != nullptr;
        if (editor) editor->reject();
    });
    w.command(cmd::Keyboard);
    EXPECT_TRUE(opened);
}

TEST_F(FirewallTest, HostClosingDuringTheScriptClosesItsWindows) {
    LoopbackHost firewall;
    setSetting("DiscBox", "0");
    ASSERT_NO_FATAL_FAILURE(prepareFirewall(firewall, "SEND \"$PASS^M\"\nEXIT\n"));

    MainWindow& w = start({"target"});
    w.command(cmd::Telnetbook);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.passwordDialog() != nullptr; }, 10000));
    // The host closes while the password dialog waits; both dialogs must close and input comes
    // back.
    firewall.closeConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.session().online(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.scriptDialog() && !w.passwordDialog(); }, 2000))
        << "no window of the ended script stays open";
    EXPECT_TRUE(w.inputEnabled());
}

TEST_F(GuiTest, PlacementIsRestoredAndAMinimisedWindowKeepsTheStoredOne) {
    setSetting("Bookbox", "0");
    // Stored placement and TransPrint 1: the position is restored exactly, while the size follows
    // the terminal.
    setSetting("telnetx", "40");
    setSetting("telnety", "30");
    setSetting("telnetw", "700");
    setSetting("telneth", "520");
    setSetting("TransPrint", "1");
    MainWindow& w = start();
    EXPECT_EQ(w.pos(), QPoint(40, 30));  // the size follows the terminal's fit rules
    EXPECT_TRUE(w.menu().action(cmd::PrintTransparent)->isChecked());

    // Closing while minimised leaves the stored placement and TransPrint untouched.
    w.showMinimized();
    ASSERT_TRUE(w.isMinimized());
    EXPECT_TRUE(w.close());
    EXPECT_EQ(setting("telnetw"), "700") << "unchanged";
    EXPECT_EQ(setting("telnetx"), "40");
    EXPECT_EQ(setting("TransPrint"), "1");
}
