#pragma once
// What the Telnetbook dialogs work on: the data folder, the one working entry they edit in place,
// the settings (firewall host), and the few things they ask of the main window.

#include <QMessageBox>
#include <filesystem>
#include <functional>
#include <memory>

#include "book/SessionEntry.h"
#include "session/Telnetbook.h"

class QWidget;

namespace orv::session {
class Settings;
}

namespace orv::gui {

struct BookContext {
    std::filesystem::path folder;
    book::SessionEntry* working = nullptr;
    // The file the working entry is saved to (empty: a new entry). The main window points it at
    // the session's; without that it is one path shared by every copy of this context.
    std::shared_ptr<std::filesystem::path> ownWorkingFile =
        std::make_shared<std::filesystem::path>();
    std::filesystem::path* workingFile = ownWorkingFile.get();
    session::Settings* settings = nullptr;
    std::function<bool()> online;                       // a session is connected
    std::function<book::SessionEntry()> reloadDefault;  // the default record as in Default.tel now
    std::function<void()> openTerminalPrefs;            // "Term.."
    std::function<void(QWidget* parent)> openProtocol;  // "Protocol.."
    std::function<void(const QString&)> showStatus;     // a line in the status bar
    std::function<void(const session::FirewallHost&)> firewallChanged;
};

// Shows a Telnetbook message through showMessage() and returns the button pressed.
QMessageBox::StandardButton showBookMessage(QWidget* parent, const session::BookMessage& message);

}  // namespace orv::gui
