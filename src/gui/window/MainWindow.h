#pragma once
// The main window: owns the working entry and the one live session, shows the terminal view,
// the menu bar, the toolbar and the status bar, dispatches every command, switches between the
// offline and the online state, and keeps the closing rule and the window size limits.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "book/SessionEntry.h"
#include "gui/connection/ConnectProgressDialog.h"
#include "gui/connection/ProxyPasswordDialog.h"
#include "gui/connection/ScriptDialog.h"
#include "gui/connection/SshQuestionDialog.h"
#include "gui/prefs/ViewOptions.h"
#include "gui/transfer/TransferWindow.h"
#include "gui/window/StartupOptions.h"
#include "keyboard/DesktopKeys.h"
#include "session/DataFolder.h"

namespace orv::script {
struct ScriptMessage;
}
namespace orv::session {
class Session;
class Settings;
class TransferRunner;
struct TransferRequest;
}  // namespace orv::session

namespace orv::gui {

class KeyboardHandler;
class MainMenu;
class MainStatusBar;
class MainToolBar;
class PrintCommands;
class TerminalView;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // Runs the start-up steps after the data folder is open: settings, the default entry, the
    // key map file, the entry of a command-line host, the view options, the placement; posts the
    // Telnetbook command when "Bookbox" is set.
    MainWindow(const StartupOptions& options, const session::DataLocation& location,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs one command of the menu or the toolbar.
    void command(int id);

    session::Session& session() { return *session_; }
    TerminalView* view() const { return view_; }
    MainMenu& menu() const { return *menu_; }
    MainToolBar* toolBar() const { return toolbar_; }
    MainStatusBar* statusPanel() const { return status_; }
    const book::SessionEntry& workingEntry() const { return working_; }
    const ViewOptions& viewOptions() const { return view_options_; }
    session::Settings& settings() { return *settings_; }
    // A command-line host waits for the first Telnetbook command.
    bool commandLineHostPending() const { return hostPending_; }
    ConnectProgressDialog* progressDialog() const { return progress_; }
    ScriptDialog* scriptDialog() const { return script_; }
    ProxyPasswordDialog* passwordDialog() const { return password_; }
    SshQuestionDialog* sshQuestionDialog() const { return sshQuestion_; }
    PrintCommands* printCommands() const { return print_; }
    // The menu bar, toolbar and terminal accept input (false while a connect or a script runs).
    bool inputEnabled() const;
    // The window of the current file transfer (running or ended, not yet closed), and its runner.
    TransferWindow* transferWindow() const { return transfer_; }
    session::TransferRunner* transferRunner() const { return runner_; }
    // Host bytes dropped after a failed or cancelled transfer, while its window was still open.
    quint64 bytesDroppedAfterTransfer() const { return droppedAfterTransfer_; }
    // The folder downloads with names from the sender go to, created when missing; empty when it
    // cannot be created (the user has been told).
    std::filesystem::path downloadFolder();

    // Quick connect to host[:port] as the command line does: the host's entry when one exists,
    // else a new working entry from Default.tel. Returns false (after saying why) when the text
    // is no host or a session is already running or starting.
    bool quickConnect(const QString& text);
    // Hosts connected to by quick connect, the latest first.
    QStringList recentHosts() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildWindow();
    void connectSession();
    void readViewOptions();
    void applyBars();
    void placeWindow();

    void startConnect();
    void setOnlineState(bool online);
    // Serial lines: the Session menu's line items and the status bar's modem lines follow the
    // session's channel; "Device removed" stays in the status bar when the device went away.
    void updateLineControl();
    void lineCommand(int id);
    void disconnected();
    void setInputEnabled(bool enabled);
    void closeSessionDialogs();
    void openTelnetbook();
    void openQuickConnect();
    // Reads the entry of `host` (when a file for it exists) into the working entry and sets its
    // host and, when nonzero, its port. Returns the file read; empty for a new entry.
    std::filesystem::path loadHostEntry(const QString& host, unsigned port);
    void rememberHost(const QString& host);
    void updateTitle(bool online);
    // A desktop key from the terminal view runs its menu command when that command is enabled.
    void runDesktopCommand(keyboard::DesktopAction action);

    void onEstablished(const QString& connectedText);
    void onScriptFinished(bool success);
    void onPasswordNeeded();
    void onSshQuestion(const session::SshQuestion& question);
    void showScriptMessage(const script::ScriptMessage& message);

    void resizeRequest();
    void applySizeLimits();
    // The fit rules of the resize mode applied to the current size.
    void fitWindowToTerminal();
    // The window resized to show the whole terminal, within the screen's available area.
    void fitWholeTerminal();
    void terminalSizeChanged();
    QSize availableSize() const;
    void updateEditMenu();
    void updatePrintItems();
    void openViewOptions();
    void openShell();
    // Settings menu: preferences, font, colours, folders; the look applies to the view at once.
    void openTerminalPreferences();
    void openFonts();
    void openColors();
    void openDefaultDirectory();
    // "Protocol Preference" on the working entry (Settings menu and the entry editor).
    void openProtocol(QWidget* parent);
    void applyLook();

    // File transfer: the Receive and Send commands, the ZMODEM auto-start, and the end.
    void startTransfer(bool send);
    void startAutoReceive(const QByteArray& firstBytes);
    void runTransfer(session::TransferRequest request);
    void transferFinished(int result, const QByteArray& trailing);
    void closeTransfer();
    // A single-file send of an empty file: nothing is sent, the window says it is done.
    void showEmptySend(const QString& path);
    // Commands that would start a second transfer or write into a running one.
    void setTransferCommandsEnabled(bool enabled);
    // Closing the main window: true when no transfer runs or the user agreed to cancel it.
    bool mayQuitDuringTransfer();

    StartupOptions options_;
    session::DataLocation location_;
    std::unique_ptr<session::Settings> settings_;
    book::SessionEntry working_;
    std::unique_ptr<session::Session> session_;
    std::unique_ptr<KeyboardHandler> keys_;
    TerminalView* view_ = nullptr;
    std::unique_ptr<MainMenu> menu_;
    MainToolBar* toolbar_ = nullptr;
    MainStatusBar* status_ = nullptr;
    QPointer<ConnectProgressDialog> progress_;
    QPointer<ScriptDialog> script_;
    QPointer<ProxyPasswordDialog> password_;
    QPointer<SshQuestionDialog> sshQuestion_;
    QPointer<TransferWindow> transfer_;
    session::TransferRunner* runner_ = nullptr;  // owned by this window while a transfer is open
    bool dropAfterTransfer_ = false;             // the ended transfer failed: the rest is its noise
    quint64 droppedAfterTransfer_ = 0;
    QTimer clock_;

    ViewOptions view_options_;
    bool transPrint_ = false;
    PrintCommands* print_ = nullptr;  // printing and printer-controller jobs
    bool hostPending_ = false;
    bool closing_ = false;
    bool limitsActive_ = false;
    bool fitAtFirstShow_ = false;
    int fontResizes_ = 0;
};

}  // namespace orv::gui
