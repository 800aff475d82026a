// The main window and serial lines: Send Break, DTR and RTS in the Session menu, the modem status
// lines in the status bar, and "Device removed" when the device went away.

#include <QAction>

#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainStatusBar.h"
#include "gui/window/MainWindow.h"
#include "session/SerialChannel.h"
#include "session/Session.h"

namespace orv::gui {

namespace {

QString modemLinesText(int lines) {
    auto line = [lines](const char* name, int bit) {
        return QString(name) + ((lines & bit) ? " on" : " off");
    };
    return QStringList{line("CD", session::kLineCd), line("DSR", session::kLineDsr),
                       line("CTS", session::kLineCts), line("RI", session::kLineRi)}
        .join(", ");
}

}  // namespace

void MainWindow::updateLineControl() {
    session::HostChannel& channel = session_->channel();
    const bool lines = session_->online() && channel.hasLineControl();
    menu_->setLineControl(lines, channel.dtr(), channel.rts());
    // A pseudo-terminal has no modem status lines to show.
    const auto* serial = qobject_cast<session::SerialChannel*>(&channel);
    const bool status = lines && (!serial || serial->hasModemLines());
    status_->setModemLines(status ? modemLinesText(channel.modemStatus()) : QString());
    if (lines)
        connect(&channel, &session::HostChannel::modemStatusChanged, this,
                &MainWindow::updateLineControl, Qt::UniqueConnection);
    if (!session_->online() && !channel.lostReason().isEmpty())
        status_->setConnection(channel.lostReason());
}

void MainWindow::lineCommand(int id) {
    session::HostChannel& channel = session_->channel();
    if (session_->online() && channel.hasLineControl()) {
        if (id == cmd::SendBreak)
            channel.sendBreak();
        else if (id == cmd::LineDtr)
            channel.setDtr(!channel.dtr());
        else if (id == cmd::LineRts)
            channel.setRts(!channel.rts());
    }
    // A triggered item toggles its own check mark: it shows the line as it is.
    updateLineControl();
}

}  // namespace orv::gui
