// The main window's Settings dialogs: Terminal Preferences, font, colours and default folders,
// all editing the working entry; font and colours show in the terminal view at once.

#include <QAction>

#include "gui/prefs/ColorDialog.h"
#include "gui/prefs/DefaultDirectoryDialog.h"
#include "gui/prefs/FontDialog.h"
#include "gui/prefs/TerminalPreferencesDialog.h"
#include "gui/terminal/TerminalView.h"
#include "gui/transfer/ProtocolDialog.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainWindow.h"
#include "prefs/ColorChoice.h"
#include "session/Session.h"

namespace orv::gui {

void MainWindow::applyLook() {
    view_->applyEntryLook();
    applySizeLimits();
    fitWindowToTerminal();
}

void MainWindow::openTerminalPreferences() {
    TerminalPreferencesDialog dialog(working_, *session_, *settings_, this);
    connect(&dialog, &TerminalPreferencesDialog::lookChanged, this, &MainWindow::applyLook);
    if (dialog.exec() == QDialog::Accepted && session_->online()) {
        const session::PrefsOutcome& out = dialog.outcome();
        menu_->action(cmd::Color)->setEnabled(out.colorAllowed);
        // The new emulation starts from a reset, after the dialog has gone.
        if (out.resetTerm)
            QMetaObject::invokeMethod(
                this, [this] { command(cmd::ResetTerm); }, Qt::QueuedConnection);
    }
    applyLook();
    view_->setFocus();
}

void MainWindow::openFonts() {
    book::LogFont font = working_.font;
    if (showFontDialog(this, font)) {
        working_.font = font;
        applyLook();
    }
    view_->setFocus();
}

void MainWindow::openColors() {
    ColorDialog dialog(working_, prefs::startPair(working_), this);
    if (dialog.exec() == QDialog::Accepted) applyLook();
    view_->setFocus();
}

void MainWindow::openDefaultDirectory() {
    DefaultDirectoryDialog dialog(working_, location_.folderPath(), session_->online(), this);
    // Capture starts or stops at once in a live session.
    if (dialog.exec() == QDialog::Accepted && dialog.toggleCapture())
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The capture toggle flips the live state; it is asked only when that differs.
                if (session_->online() && session_->captureOn() != (working_.capture_enabled != 0))
                    command(cmd::CaptureSession);
            },
            Qt::QueuedConnection);
    view_->setFocus();
}

void MainWindow::openProtocol(QWidget* parent) {
    ProtocolDialogLinks links;
    // The Binary request is a Telnet command: only a live Telnet session gets it.
    links.connected = [this] { return session_->online() && !session_->rloginSession(); };
    links.sendTelnet = [this](const QByteArray& bytes) {
        // IAC and the verb as a Telnet command, then the option byte as plain data.
        session_->sendTelnetCommand(static_cast<uint8_t>(bytes.at(1)));
        const uint8_t option = static_cast<uint8_t>(bytes.at(2));
        session_->sendData(std::span(&option, 1));
    };
    links.openDefaultDirectory = [this] { openDefaultDirectory(); };
    ProtocolDialog dialog(working_, std::move(links), parent ? parent : this);
    dialog.exec();
    view_->setFocus();
}

}  // namespace orv::gui
