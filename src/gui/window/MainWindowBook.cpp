// The main window and the Telnetbook: the book opens on the working entry; closing it with
// Connect starts the session with the chosen entry.

#include <QGuiApplication>
#include <QScreen>

#include "gui/book/TelnetbookDialog.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainStatusBar.h"
#include "gui/window/MainWindow.h"
#include "session/Session.h"
#include "session/StartupEntry.h"

namespace orv::gui {

// Opens the Telnetbook, or brings an already visible one to the front, so only one shows at a
// time. A new book gets a BookContext with pointers to the working entry, the session's entry file
// and the settings, plus callbacks into the window: online state, the startup default entry
// reloaded at the primary screen's DPI (0 with no screen), preferences, protocol, status text and
// firewall changes.
void MainWindow::openTelnetbook() {
    for (TelnetbookDialog* open : findChildren<TelnetbookDialog*>()) {
        if (!open->isVisible()) continue;
        open->raise();
        open->activateWindow();
        return;
    }
    BookContext context;
    context.folder = location_.folderPath();
    context.working = &working_;
    context.workingFile = &session_->entryFile();
    context.settings = settings_.get();
    context.online = [this] { return session_->online(); };
    context.reloadDefault = [this] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 0;
        return session::loadStartupDefaultEntry(location_, *settings_, dpi);
    };
    context.openTerminalPrefs = [this] { command(cmd::TerminalPrefs); };
    context.openProtocol = [this](QWidget* parent) { openProtocol(parent); };
    context.showStatus = [this](const QString& text) { status_->setHelp(text); };
    context.firewallChanged = [this](const session::FirewallHost& host) {
        session_->setFirewall(host.address, host.port);
    };
    auto* book = new TelnetbookDialog(context, this);
    book->setAttribute(Qt::WA_DeleteOnClose);
    // The book is opened window-modal and deletes itself on close, so its result is read here:
    // only Accepted (Connect) starts a session.
    connect(book, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted) startConnect();
    });
    book->open();
}

}  // namespace orv::gui
