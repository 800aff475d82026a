/*
 * Sets up and tears down the main window around one session. The constructor reads settings and
 * loads the default entry, plus any command-line host's entry, into the working entry. It creates
 * the session from that entry, then builds the menu, toolbar, status bar and terminal view and
 * wires the session's signals to dialogs and status updates. Message boxes raised from session
 * signals are posted to the event loop rather than shown inside the callback. Closing the window
 * and logging out of the desktop follow one rule: refused while a session is online with WarnClose
 * set, otherwise the session is ended first.
 */
#include "gui/window/MainWindow.h"

#include <pwd.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>

#include "book/EntryFile.h"
#include "book/EntryFiles.h"
#include "gui/connection/ConnectProgressDialog.h"
#include "gui/connection/ProxyPasswordDialog.h"
#include "gui/connection/ScriptDialog.h"
#include "gui/prefs/KeyMapInstall.h"
#include "gui/print/PrintCommands.h"
#include "gui/terminal/KeyboardHandler.h"
#include "gui/terminal/TerminalView.h"
#include "gui/widgets/MessageBox.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "gui/window/MainStatusBar.h"
#include "gui/window/MainToolBar.h"
#include "gui/window/WindowPlacement.h"
#include "session/EntrySidecar.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "session/StartupEntry.h"
#include "session/TransferRunner.h"

namespace orv::gui {

namespace {

// Name of the account running the program, from the password database; empty when the uid has no
// entry.
QString localUserName() {
    if (const passwd* pw = ::getpwuid(::getuid())) return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

// Vertical logical DPI of the primary screen, or 0 when there is none; it is handed to the
// default-entry loader.
int screenDpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 0;
}

}  // namespace

MainWindow::MainWindow(const StartupOptions& options, const session::DataLocation& location,
                       QWidget* parent)
    : QMainWindow(parent), options_(options), location_(location) {
    setWindowTitle("Orvanta");
    // Settings come first: the default entry, the key map install and the session configuration
    // all read from them.
    settings_ = std::make_unique<session::Settings>(location_);

    // The default entry, then the working entry as a copy of it.
    QString problem;
    working_ = session::loadStartupDefaultEntry(location_, *settings_, screenDpiY(), &problem);
    // No parent yet: the window's parts do not exist at this point, so the warning box stands
    // alone.
    if (!problem.isEmpty())
        showMessage(nullptr, {.text = problem, .caption = "Warning", .icon = QMessageBox::Warning});
    // The shipped key maps, at first start (or over a damaged file).
    if (!installKeyMapFile(location_.folderPath()))
        showMessage(nullptr, {.text = QString("Cannot write the key map file telnet.kbd in %1")
                                          .arg(location_.dataFolder),
                              .caption = "Warning",
                              .icon = QMessageBox::Warning});
    transPrint_ = settings_->readNumber("TransPrint") != 0;
    readViewOptions();

    // A host from the command line: its entry when one exists, with host and port from the line.
    std::filesystem::path entryFile;  // the entry read, saved back there; none: a new entry
    // Must run before the configuration is filled, since config.entryFile takes the path it
    // returns.
    if (!options_.host.isEmpty()) entryFile = loadHostEntry(options_.host, options_.port);
    hostPending_ = options_.connect;

    session::SessionConfig config;
    config.dataFolder = location_.folderPath();
    config.entryFile = entryFile;
    config.scrollback = settings_->scrollbackLines();
    config.firewallAddress = settings_->readText("FirewallAddressTelnet");
    config.firewallPort = static_cast<int>(settings_->readNumber("FirewallPortTelnet"));
    config.localUser = localUserName();
    session_ = std::make_unique<session::Session>(working_, std::move(config), this);

    // The view and keyboard handler are built on *session_, so buildWindow must follow the
    // session's creation. applyBars then needs the bars and keyboard handler that buildWindow
    // made.
    buildWindow();
    connectSession();
    print_ = new PrintCommands(this, *session_);
    print_->setTransparentPrint(transPrint_);
    setOnlineState(false);
    applyBars();
    placeWindow();

    // Queued so that the Telnetbook opens from the event loop after the constructor has returned,
    // not while the window is still being built.
    if (view_options_.bookBox)
        QMetaObject::invokeMethod(
            this, [this] { command(cmd::Telnetbook); }, Qt::QueuedConnection);
}

// The entry name is derived from the host and set even when no file matches. After a successful
// read it is set again, so the name from the host stands whatever the file held. The caller's host
// and port then override the file's; with port 0, the port from the file or the default is kept.
std::filesystem::path MainWindow::loadHostEntry(const QString& host, unsigned port) {
    std::filesystem::path entryFile;
    const std::string name = book::EntryNameFromHost(host.toStdString());
    book::setText(working_.entry_name, name);
    if (book::isValidEntryName(name)) {
        if (auto file = book::findEntryFile(location_.folderPath(), name)) {
            // An unreadable file leaves the defaults.
            if (session::readEntryAndSidecar(*file, working_) == 0) entryFile = *file;
            book::setText(working_.entry_name, name);
        }
    }
    book::setText(working_.host_address, host.toStdString());
    if (port != 0) working_.port = static_cast<int32_t>(port);
    return entryFile;
}

// unique_ptr members such as session_ and keys_ are destroyed before the QWidget base deletes
// child widgets. So the view and dialogs that use the session are deleted here first, explicitly.
// The runner is detached from the session before it is deleted, so the session holds no pointer to
// it.
MainWindow::~MainWindow() {
    // Dialogs, the transfer and the view refer to the session: they go first.
    if (runner_ && session_->dataConsumer() == runner_) session_->setDataConsumer(nullptr);
    delete runner_;
    delete transfer_.data();
    delete print_;
    delete progress_.data();
    delete script_.data();
    delete password_.data();
    delete view_;
    view_ = nullptr;
}

void MainWindow::buildWindow() {
    menu_ = std::make_unique<MainMenu>(menuBar());
    // Each menu action's data is its command id, captured once into the lambda that calls command.
    for (QAction* a : menu_->actions())
        connect(a, &QAction::triggered, this, [this, id = a->data().toInt()] { command(id); });
    menu_->action(cmd::PrintTransparent)->setChecked(transPrint_);
    // The help line follows the item under the pointer; titles and a closed menu clear it.
    for (QAction* title : menuBar()->actions()) {
        QMenu* popup = title->menu();
        for (QAction* item : popup->actions())
            connect(item, &QAction::hovered, this,
                    [this, item] { status_->setHelp(MainMenu::helpText(item->data().toInt())); });
        connect(popup, &QMenu::aboutToHide, this, [this] { status_->setHelp({}); });
    }
    // Hovering a title on the bar carries no item, so the help line is cleared.
    connect(menuBar(), &QMenuBar::hovered, this, [this](QAction*) { status_->setHelp({}); });
    // The Edit menu is refreshed each time just before it opens.
    connect(menu_->editMenu(), &QMenu::aboutToShow, this, &MainWindow::updateEditMenu);

    toolbar_ = new MainToolBar(this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    connect(toolbar_, &MainToolBar::command, this, &MainWindow::command);
    connect(toolbar_, &MainToolBar::hostEntered, this, &MainWindow::quickConnect);
    toolbar_->setRecentHosts(recentHosts());

    status_ = new MainStatusBar(this);
    setStatusBar(status_);

    keys_ = std::make_unique<KeyboardHandler>(*session_);
    view_ = new TerminalView(*session_, this);
    view_->setKeyboardHandler(keys_.get());
    view_->setWordCharacters(
        settings_->readText("WordCharacters", QString::fromLatin1(term::kDefaultWordCharacters)));
    connect(view_, &TerminalView::desktopCommand, this, &MainWindow::runDesktopCommand);
    connect(view_, &TerminalView::findStatus, this,
            [this](const QString& text) { status_->setHelp(text); });
    setCentralWidget(view_);
    // After the change has been drawn once, so the window's parts have their sizes.
    connect(view_, &TerminalView::terminalSizeChanged, this, &MainWindow::terminalSizeChanged,
            Qt::QueuedConnection);
    connect(view_, &TerminalView::selectionChanged, this, &MainWindow::updatePrintItems);
    // Focusing the main window passes the focus on to the terminal view.
    setFocusProxy(view_);
    view_->setFocus();

    // Logging out follows the closing rule: a warned-about session keeps the desktop session.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // Offline, the desktop logout proceeds untouched.
        if (!session_->online()) return;
        if (view_options_.warnClose) {
            // The box is shown only when the session manager allows interaction, and release hands
            // interaction back after it. cancel is called in both cases, so the logout stops.
            if (manager.allowsInteraction()) {
                showMessage(this, {.text = "You must disconnect first",
                                   .caption = "Message",
                                   .icon = QMessageBox::Information,
                                   .beep = true});
                manager.release();
            }
            manager.cancel();
            return;
        }
        // Without WarnClose the logout goes ahead, with closing_ set before the disconnect as in
        // closeEvent.
        closing_ = true;
        session_->disconnect();
    });

    // Ticks once a second while running; each tick writes the session's clock text into the status
    // bar.
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, [this] { status_->setClock(session_->clockText()); });
}

void MainWindow::connectSession() {
    using session::Session;
    Session* s = session_.get();
    connect(s, &Session::progress, this, [this](const QString& headline, const QString& status) {
        // progress_ is a QPointer and becomes null once the dialog is gone, so progress reported
        // after that is dropped.
        if (progress_) progress_->setProgress(headline, status);
    });
    connect(
        s, &Session::connectFailed, this, [this](const QString& message, const QString& caption) {
            // A failed connect ends the dialogs of the attempt and gives the menu bar, toolbar and
            // terminal back to the user.
            closeSessionDialogs();
            setInputEnabled(true);
            // Message boxes wait for the user: never inside a session callback.
            QMetaObject::invokeMethod(
                this,
                [this, message, caption] {
                    showMessage(
                        this, {.text = message, .caption = caption, .icon = QMessageBox::Critical});
                },
                Qt::QueuedConnection);
        });
    connect(s, &Session::established, this, &MainWindow::onEstablished);
    // At once: the session hands the held data back unless a consumer is set before it returns.
    connect(s, &Session::zmodemAutoStart, this, &MainWindow::startAutoReceive);
    connect(s, &Session::scriptFinished, this, &MainWindow::onScriptFinished);
    connect(s, &Session::scriptMessage, this, &MainWindow::showScriptMessage, Qt::QueuedConnection);
    connect(s, &Session::passwordNeeded, this, &MainWindow::onPasswordNeeded);
    connect(s, &Session::sshQuestion, this, &MainWindow::onSshQuestion);
    connect(s, &Session::closed, this, [this](bool) { disconnected(); });
    connect(s, &Session::notice, this, [this](const QString& text) { status_->setHelp(text); });
    connect(s, &Session::bellRequested, this, [] { QApplication::beep(); });
    // Session capture: the check mark follows the state; the questions wait for the event loop.
    connect(s, &Session::captureChanged, this,
            [this](bool on) { menu_->action(cmd::CaptureSession)->setChecked(on); });
    connect(
        s, &Session::captureQuestion, this,
        [this](const QString& text) {
            // Runs from the event loop because of the queued connection; the Yes or No answer goes
            // straight back to the session.
            const auto answer = showMessage(this, {.text = text,
                                                   .caption = "Message",
                                                   .icon = QMessageBox::Information,
                                                   .buttons = QMessageBox::Yes | QMessageBox::No,
                                                   .beep = true});
            session_->answerCapture(answer == QMessageBox::Yes);
        },
        Qt::QueuedConnection);
    connect(
        s, &Session::captureMessage, this,
        [this](const QString& text, const QString& caption) {
            showMessage(this, {.text = text, .caption = caption});
        },
        Qt::QueuedConnection);
    connect(
        s, &Session::saveFailed, this,
        [this](const QString& message, const QString& detail) {
            // The message and its detail are shown as two lines of one box.
            QMetaObject::invokeMethod(
                this,
                [this, text = message + "\n" + detail] {
                    showMessage(this, {.text = text, .caption = "Message"});
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void MainWindow::readViewOptions() { view_options_ = ViewOptions::read(*settings_); }

void MainWindow::applyBars() {
    toolbar_->setVisible(view_options_.toolbar);
    status_->setVisible(view_options_.statusbar);
    keys_->setAltSendsEscape(view_options_.altMeta);
}

// True only when both the menu bar and the terminal view are enabled.
bool MainWindow::inputEnabled() const { return menuBar()->isEnabled() && view_->isEnabled(); }

void MainWindow::setInputEnabled(bool enabled) {
    // The window itself stays enabled, so its modeless dialogs (its children) stay usable.
    menuBar()->setEnabled(enabled);
    toolbar_->setEnabled(enabled);
    view_->setEnabled(enabled);
    // Focus returns to the terminal only when input is given back.
    if (enabled) view_->setFocus();
}

// Closing: offline the window goes; online it stays with a warning ("WarnClose"), or the session
// is ended first. The placement is remembered unless the window is minimised.
void MainWindow::closeEvent(QCloseEvent* event) {
    // The WarnClose check comes before the transfer question, so an online session with WarnClose
    // set is refused without asking about a transfer.
    if (session_->online() && view_options_.warnClose) {
        event->ignore();
        showMessage(this, {.text = "You must disconnect first",
                           .caption = "Message",
                           .icon = QMessageBox::Information,
                           .beep = true});
        return;
    }
    if (!mayQuitDuringTransfer()) {
        event->ignore();
        return;
    }
    closing_ = true;  // no "Disconnected" notice and no Telnetbook from here on
    // A live session is disconnected and a connect still in progress is cancelled; with neither,
    // nothing is ended.
    if (session_->online())
        session_->disconnect();
    else if (session_->connecting())
        session_->cancelConnect();
    closeSessionDialogs();
    if (!isMinimized()) writeWindowPlacement(*settings_, QRect(pos(), size()));
    // Written as "1" or "0"; the constructor reads it back as a number, where any nonzero value
    // means on.
    settings_->writeText("TransPrint", transPrint_ ? "1" : "0");
    event->accept();
}

}  // namespace orv::gui
