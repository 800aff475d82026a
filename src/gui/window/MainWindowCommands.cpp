// The command table of the main window: every menu item and toolbar button.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include "gui/connection/TelnetCommandDialog.h"
#include "gui/prefs/KeymapEditor.h"
#include "gui/prefs/ViewOptionsDialog.h"
#include "gui/print/ConvertCommands.h"
#include "gui/print/PrintCommands.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/AboutDialog.h"
#include "gui/window/CommandIds.h"
#include "gui/window/Help.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainStatusBar.h"
#include "gui/window/MainToolBar.h"
#include "gui/window/MainWindow.h"
#include "session/Session.h"
#include "session/Settings.h"

namespace orv::gui {

// Carries out a menu, toolbar or desktop-key command by its id, passing it to the terminal view,
// the session, the print handler or a dialog helper; an unknown id does nothing. Modal dialogs
// such as Telnet Command, About and the keymap editor run in their own case. The checkable items
// Capture Session and Transparent Print set their check mark from the state after the change. The
// update methods below set which Edit and print items are enabled from the selection, the
// clipboard and the session.
void MainWindow::command(int id) {
    switch (id) {
        case cmd::Telnetbook:
            // A host from the command line is connected to once, at the first Telnetbook command.
            if (hostPending_) {
                hostPending_ = false;
                startConnect();
            } else {
                openTelnetbook();
            }
            break;
        case cmd::QuickConnect:
            openQuickConnect();
            break;
        case cmd::Exit:
            close();
            break;
        case cmd::Copy:
            view_->copySelection();
            break;
        case cmd::Transmit:
            view_->transmitClipboard();
            break;
        case cmd::SelectAll:
            view_->selectAll();
            break;
        case cmd::ClearBuffer:
            view_->clearBuffer();
            break;
        case cmd::Find:
            view_->openFind();
            break;
        case cmd::ViewOptions:
            openViewOptions();
            break;
        case cmd::ResetTerm:
            // The terminal's state is reset first, then the viewport is repainted so the reset
            // screen shows.
            session_->terminal().resetTerm();
            view_->viewport()->update();
            break;
        case cmd::TelnetCommand:
            // Telnet commands only make sense on a live Telnet session; offline or with another
            // transport this command does nothing.
            if (session_->online() && session_->transport() == book::Transport::Telnet) {
                TelnetCommandDialog dialog(*session_, this);
                dialog.exec();
            }
            break;
        case cmd::Disconnect:
            session_->disconnect();
            break;
        case cmd::SendBreak:
        case cmd::LineDtr:
        case cmd::LineRts:
            // Send Break, DTR and RTS share one handler, which tells them apart by id.
            lineCommand(id);
            break;
        case cmd::CaptureSession:
            session_->toggleCapture();
            menu_->action(id)->setChecked(
                session_->captureOn());  // a triggered action toggles itself
            break;
        case cmd::About: {
            AboutDialog dialog(this);
            dialog.exec();
            break;
        }
        case cmd::Shell:
            openShell();
            break;
        case cmd::Keyboard: {
            // The editor changes the session's key map for the working entry's terminal type;
            // afterwards focus goes back to the terminal view.
            KeymapEditor editor(session_->keyMap(), location_.folderPath(), working_.terminal_type,
                                this);
            editor.exec();
            view_->setFocus();
            break;
        }
        case cmd::HelpContents:
            // A failure is reported in the status bar's help text, not in a message box.
            if (!Help::openContents()) status_->setHelp("The help pages could not be opened");
            break;
        case cmd::TerminalPrefs:
            openTerminalPreferences();
            break;
        case cmd::Fonts:
            openFonts();
            break;
        case cmd::Color:
            openColors();
            break;
        case cmd::DefaultDir:
            openDefaultDirectory();
            break;
        case cmd::Protocol:
            openProtocol(this);
            break;
        case cmd::Receive:
            // The flag tells the transfer its direction: false receives, true sends.
            startTransfer(false);
            break;
        case cmd::Send:
            startTransfer(true);
            break;
        case cmd::PrintSetup:
            print_->printSetup();
            break;
        case cmd::PrintBuffer:
            print_->printBuffer();
            break;
        case cmd::CopyPrinter:
            print_->copyPrinter();
            break;
        case cmd::PrintLogfile:
            print_->printLogfile();
            break;
        case cmd::PrintTransparent:
            // The transparent-print state lives in the window, is handed to the print handler and
            // also drives the check mark.
            transPrint_ = !transPrint_;
            print_->setTransparentPrint(transPrint_);
            menu_->action(id)->setChecked(transPrint_);
            break;
        case cmd::UnixToDos:
            runConversion(this, output::LineEnds::UnixToDos);
            break;
        case cmd::DosToUnix:
            runConversion(this, output::LineEnds::DosToUnix);
            break;
        default:
            break;
    }
}

void MainWindow::updateEditMenu() {
    QAction* copy = menu_->action(cmd::Copy);
    // Copy has something to copy only while the view holds a selection.
    copy->setEnabled(view_->hasSelection());
    updatePrintItems();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // The clipboard may have no data, so its pointer is checked before asking for text; Transmit
    // is enabled when it holds text and the session is online.
    if (clip && clip->hasText() && session_->online())
        menu_->action(cmd::Transmit)->setEnabled(true);
}

void MainWindow::updatePrintItems() {
    // Printing needs no session: the buffer, a log file and the printer choice are there offline,
    // and the transparent-print mark is a setting kept for the next session. Only Copy Printer has
    // nothing to print without a selection.
    menu_->action(cmd::CopyPrinter)->setEnabled(view_->hasSelection());
}

void MainWindow::openViewOptions() {
    ViewOptionsDialog dialog(view_options_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    ViewOptions::writeChanged(*settings_, view_options_, dialog.chosen());
    // The choice is taken before readViewOptions, which reloads the options from the settings and
    // would otherwise drop a value that failed to store.
    const bool warnClose = dialog.chosen().warnClose;
    readViewOptions();
    view_options_.warnClose = warnClose;  // in use at once, also when it could not be stored
    // Bars and size limits follow the reloaded options.
    applyBars();
    applySizeLimits();
}

void MainWindow::openShell() {
    // The programs are tried in order and the first that starts wins; each runs detached from this
    // process.
    for (const char* program : {"x-terminal-emulator", "xterm"}) {
        if (QProcess::startDetached(program, {})) return;
    }
    // Reached only when neither program could be started.
    status_->setHelp("No terminal program found (x-terminal-emulator, xterm)");
}

}  // namespace orv::gui
