// The main window and the session: connecting, the firewall script and its password, the
// online and offline states.

#include <QAction>

#include "book/TerminalTypes.h"
#include "book/WindowTitle.h"
#include "gui/connection/ConnectProgressDialog.h"
#include "gui/connection/ProxyPasswordDialog.h"
#include "gui/connection/ScriptDialog.h"
#include "gui/terminal/TerminalView.h"
#include "gui/widgets/MessageBox.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainStatusBar.h"
#include "gui/window/MainToolBar.h"
#include "gui/window/MainWindow.h"
#include "session/Session.h"
#include "session/Settings.h"

namespace orv::gui {

void MainWindow::startConnect() {
    if (session_->online() || progress_) return;
    progress_ = new ConnectProgressDialog(this);
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    connect(progress_, &ConnectProgressDialog::cancelled, this, [this] {
        session_->cancelConnect();
        setInputEnabled(true);
    });
    setInputEnabled(false);
    progress_->show();
    session_->start();  // a failure may be reported right away
}

void MainWindow::onEstablished(const QString& connectedText) {
    if (progress_) {
        progress_->blockSignals(true);  // closing is not a Cancel
        progress_->close();
    }
    setInputEnabled(true);
    setOnlineState(true);
    status_->setConnection(connectedText);
    // The session's font and colours, and a window that fits the terminal.
    view_->applyEntryLook();
    applySizeLimits();
    fitWindowToTerminal();
    if (session_->firewallScriptRuns()) {
        script_ = new ScriptDialog(this);
        script_->setAttribute(Qt::WA_DeleteOnClose);
        connect(script_, &ScriptDialog::cancelled, session_.get(), &session::Session::cancelScript);
        setInputEnabled(false);
        script_->show();
    }
}

void MainWindow::onScriptFinished(bool success) {
    if (script_) {
        script_->finish(success);
        script_->close();
    }
    setInputEnabled(true);
    // The firewall has let the session through: the status names the host behind it.
    if (success && session_->online()) status_->setConnection(session_->connectedText());
}

void MainWindow::onPasswordNeeded() {
    if (password_) return;
    password_ = new ProxyPasswordDialog(this);
    password_->setAttribute(Qt::WA_DeleteOnClose);
    connect(password_, &ProxyPasswordDialog::answered, session_.get(),
            &session::Session::answerPassword);
    connect(password_, &ProxyPasswordDialog::cancelled, session_.get(),
            &session::Session::cancelPassword);
    password_->open();
}

void MainWindow::showScriptMessage(const script::ScriptMessage& m) {
    showMessage(this, requestFor(m));
}

void MainWindow::closeSessionDialogs() {
    if (script_) script_->finish(false);  // a running script's window refuses to close otherwise
    for (QDialog* d :
         {static_cast<QDialog*>(progress_.data()), static_cast<QDialog*>(script_.data()),
          static_cast<QDialog*>(password_.data()), static_cast<QDialog*>(sshQuestion_.data())}) {
        if (!d) continue;
        d->blockSignals(true);
        d->close();
    }
}

void MainWindow::disconnected() {
    closeSessionDialogs();
    setInputEnabled(true);
    setOnlineState(false);
    if (closing_) return;
    // The notice and the reopening of the Telnetbook wait for the event loop: the user answers.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (view_options_.discBox)
                showMessage(this, {.text = "Disconnected",
                                   .caption = "Message",
                                   .icon = QMessageBox::Information});
            if (view_options_.bookBox && !session_->online()) command(cmd::Telnetbook);
        },
        Qt::QueuedConnection);
}

void MainWindow::updateTitle(bool online) {
    setWindowTitle(QString::fromStdString(book::windowTitle(
        online, book::textOf(working_.entry_name), book::textOf(working_.host_address))));
}

void MainWindow::setOnlineState(bool online) {
    updateTitle(online);
    toolbar_->setOnline(online);
    menu_->setOnline(online, book::transportOf(working_) == book::Transport::Telnet);
    updatePrintItems();
    if (online) {
        if (book::textOf(working_.capture_dir).empty())
            book::setText(working_.capture_dir, settings_->readText("SESSION").toStdString());
        if (book::textOf(working_.download_dir).empty())
            book::setText(working_.download_dir, settings_->readText("DOWNLOAD").toStdString());
        // The colour emulations have no colour choice.
        if (book::isColorType(working_.terminal_type)) menu_->action(cmd::Color)->setEnabled(false);
        status_->setClock("00:00:00");
        clock_.start();
    } else {
        clock_.stop();
        status_->showOffline();
    }
    updateLineControl();
    applySizeLimits();
}

}  // namespace orv::gui
