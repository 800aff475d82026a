// The main window's desktop habits: quick connect (File / "Quick Connect..." and the toolbar's
// Host field) with its recent hosts, and the desktop keys that run menu commands.

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "gui/terminal/TerminalView.h"
#include "gui/widgets/MessageBox.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainToolBar.h"
#include "gui/window/MainWindow.h"
#include "gui/window/QuickConnectDialog.h"
#include "net/HostPort.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "session/StartupEntry.h"

namespace orv::gui {

namespace {

constexpr int kRecentHosts = 10;
constexpr const char* kRecentSetting = "RecentHosts";  // hosts separated by blanks

}  // namespace

QStringList MainWindow::recentHosts() const {
    return settings_->readText(kRecentSetting, {}).split(' ', Qt::SkipEmptyParts);
}

void MainWindow::rememberHost(const QString& host) {
    QStringList hosts = recentHosts();
    hosts.removeAll(host);
    hosts.prepend(host);
    while (hosts.size() > kRecentHosts) hosts.removeLast();
    settings_->writeText(kRecentSetting, hosts.join(' '));  // not kept when it cannot be stored
    toolbar_->setRecentHosts(hosts);
}

bool MainWindow::quickConnect(const QString& text) {
    if (session_->online() || session_->connecting() || progress_ || !inputEnabled()) return false;
    std::string why;
    const auto hp = net::parseHostPort(text.toStdString(), &why);
    if (!hp) {
        showMessage(this, {.text = QString("%1: %2").arg(text, QString::fromStdString(why)),
                           .caption = "Error",
                           .icon = QMessageBox::Warning});
        return false;
    }
    // A fresh working entry from Default.tel, then the host's own entry when it has one.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 0;
    working_ = session::loadStartupDefaultEntry(location_, *settings_, dpi);
    session_->entryFile() =
        loadHostEntry(QString::fromStdString(hp->host), static_cast<unsigned>(hp->port));
    if (hp->ssh) {
        // "ssh://[user@]host[:port]": an SSH session, on port 22 unless another was given.
        if (book::transportOf(working_) != book::Transport::Ssh && hp->port == 0)
            working_.port = 22;
        working_.login_protocol = 0;
        working_.ext.transport = book::Transport::Ssh;
        if (!hp->user.empty()) working_.ext.ssh.user = hp->user;
    }
    hostPending_ = false;  // a command-line host is not connected to afterwards
    const QString typed = QString::fromStdString(net::formatHostPort(*hp));
    rememberHost(typed);
    toolbar_->hostField()->setText(typed);
    startConnect();
    return true;
}

void MainWindow::openQuickConnect() {
    if (session_->online() || session_->connecting()) return;
    auto* dialog = new QuickConnectDialog(recentHosts(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString host = dialog->host();
        // After the dialog has gone, so the progress window is the one in front.
        QMetaObject::invokeMethod(
            this, [this, host] { quickConnect(host); }, Qt::QueuedConnection);
    });
    dialog->open();
}

void MainWindow::runDesktopCommand(keyboard::DesktopAction action) {
    using keyboard::DesktopAction;
    int id = 0;
    switch (action) {
        case DesktopAction::Copy:
            id = cmd::Copy;
            break;
        case DesktopAction::Paste:
            id = cmd::Transmit;
            break;
        case DesktopAction::Find:
            id = cmd::Find;
            break;
        case DesktopAction::SelectAll:
            id = cmd::SelectAll;
            break;
        case DesktopAction::Telnetbook:
            id = cmd::Telnetbook;
            break;
        case DesktopAction::QuickConnect:
            id = cmd::QuickConnect;
            break;
        case DesktopAction::Disconnect:
            id = cmd::Disconnect;
            break;
        case DesktopAction::Capture:
            id = cmd::CaptureSession;
            break;
        default:
            return;
    }
    if (!inputEnabled()) return;
    updateEditMenu();  // Copy and Transmit as the Edit menu would show them now
    QAction* a = menu_->action(id);
    if (a && a->isEnabled()) a->trigger();
}

}  // namespace orv::gui
