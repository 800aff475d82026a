/*
 * Runs the program's main window around one Session. The constructor loads settings and the
 * startup entry, applies a host given on the command line, creates the Session from the working
 * entry, then builds the menus, toolbar, status bar and terminal view and connects the session's
 * signals. A connection goes through startConnect() and its progress dialog to onEstablished(),
 * then through the firewall script dialog and onScriptFinished() when a firewall is in use.
 * disconnected() and closeEvent() close the session's dialogs. Message boxes raised from session
 * signals are queued to the event loop. Size limits start at the first showing, and resizeEvent()
 * queues resizeRequest(), which follows the entry's resize mode.
 */
#include "gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <pwd.h>
#include <unistd.h>

#include "book/EntryFile.h"
#include "book/EntryFiles.h"
#include "gui/CommandIds.h"
#include "gui/InternetConnectDialog.h"
#include "gui/KeyMapInstall.h"
#include "gui/KeyboardHandler.h"
#include "gui/MainMenu.h"
#include "gui/MainStatusBar.h"
#include "gui/MainToolBar.h"
#include "gui/MessageBox.h"
#include "gui/ProxyPasswordDialog.h"
#include "gui/ScriptDialog.h"
#include "gui/TerminalView.h"
#include "gui/WindowPlacement.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "session/StartupEntry.h"

namespace orv::gui {

namespace {

// The login name of the real user id from the password database, or an empty string when the
// lookup fails; it becomes the session's local user.
QString localUserName() {
    if (const passwd* pw = ::getpwuid(::getuid())) return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

// The primary screen's logical vertical DPI, or 0 without a screen, passed on to the default
// entry's loading.
int screenDpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 0;
}

}  // namespace

MainWindow::MainWindow(const StartupOptions& options, const session::DataLocation& location, QWidget* parent)
    : QMainWindow(parent), options_(options), location_(location) {
    setWindowTitle("Orvanta");
    settings_ = std::make_unique<session::Settings>(location_);

    // The default entry, then the working entry as a copy of it.
    QString problem;
    // A problem with the default entry only raises a warning; startup continues with whatever
    // entry was returned.
    working_ = session::loadStartupDefaultEntry(location_, *settings_, screenDpiY(), &problem);
    if (!problem.isEmpty())
        showMessage(nullptr, {.text = problem, .caption = "Warning", .icon = QMessageBox::Warning});
    // The shipped key maps, at first start (or over a damaged file).
    if (!installKeyMapFile(location_.folderPath()))
        showMessage(nullptr, {.text = QString("Cannot write the key map file telnet.kbd in %1").arg(location_.dataFolder),
                              .caption = "Warning",
                              .icon = QMessageBox::Warning});
    // Any nonzero TransPrint value means on; closeEvent() writes it back as "1" or "0".
    transPrint_ = settings_->readNumber("TransPrint") != 0;
    readViewOptions();

    // A host from the command line: its entry when one exists, with host and port from the line.
    if (!options_.host.isEmpty()) {
        // The entry file is looked up only for a valid name. The name is set again after the read,
        // so the working entry keeps the name derived from the host whatever the file holds.
        const std::string name = book::EntryNameFromHost(options_.host.toStdString());
        book::setText(working_.entry_name, name);
        if (book::isValidEntryName(name)) {
            if (auto file = book::findEntryFile(location_.folderPath(), name)) {
                book::ReadEntryFile(*file, working_);  // an unreadable file leaves the defaults
                book::setText(working_.entry_name, name);
            }
        }
        // Host and port from the command line override the entry's own; a port of 0 keeps the
        // entry's port.
        book::setText(working_.host_address, options_.host.toStdString());
        if (options_.port != 0) working_.port = static_cast<int32_t>(options_.port);
    }
    hostPending_ = options_.connect;

    session::SessionConfig config;
    config.dataFolder = location_.folderPath();
    config.scrollback = settings_->scrollbackLines();
    config.firewallAddress = settings_->readText("FirewallAddressTelnet");
    config.firewallPort = static_cast<int>(settings_->readNumber("FirewallPortTelnet"));
    config.localUser = localUserName();
    // The Session must exist before buildWindow(), because the keyboard handler and the terminal
    // view are built on *session_.
    session_ = std::make_unique<session::Session>(working_, std::move(config), this);

    buildWindow();
    connectSession();
    setOnlineState(false);
    applyBars();
    placeWindow();

    // Queued, so the Telnetbook opens only once the event loop runs, after construction has
    // finished.
    if (view_options_.bookBox)
        QMetaObject::invokeMethod(this, [this] { command(cmd::Telnetbook); }, Qt::QueuedConnection);
}

MainWindow::~MainWindow() {
    // Dialogs and the view refer to the session: they go first.
    delete progress_.data();
    delete script_.data();
    delete password_.data();
    delete view_;
    view_ = nullptr;
}

void MainWindow::buildWindow() {
    menu_ = std::make_unique<MainMenu>(menuBar());
    // Each action carries its command id in its data; the id is copied into the lambda when it is
    // connected.
    for (QAction* a : menu_->actions())
        connect(a, &QAction::triggered, this, [this, id = a->data().toInt()] { command(id); });
    menu_->action(cmd::PrintTransparent)->setChecked(transPrint_);
    // The help line follows the item under the pointer; titles and a closed menu clear it.
    for (QAction* title : menuBar()->actions()) {
        QMenu* popup = title->menu();
        for (QAction* item : popup->actions())
            connect(item, &QAction::hovered, this, [this, item] { status_->setHelp(MainMenu::helpText(item->data().toInt())); });
        connect(popup, &QMenu::aboutToHide, this, [this] { status_->setHelp({}); });
    }
    connect(menuBar(), &QMenuBar::hovered, this, [this](QAction*) { status_->setHelp({}); });
    // The Edit menu's items are brought up to date each time just before it opens.
    connect(menu_->editMenu(), &QMenu::aboutToShow, this, &MainWindow::updateEditMenu);

    toolbar_ = new MainToolBar(this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    connect(toolbar_, &MainToolBar::command, this, &MainWindow::command);

    status_ = new MainStatusBar(this);
    setStatusBar(status_);

    // The handler is created before the view, which is given a pointer to it.
    keys_ = std::make_unique<KeyboardHandler>(*session_);
    view_ = new TerminalView(*session_, this);
    view_->setKeyboardHandler(keys_.get());
    setCentralWidget(view_);
    setFocusProxy(view_);
    view_->setFocus();

    // Logging out follows the closing rule: a warned-about session keeps the desktop session.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // Logout goes ahead unhindered when offline. When online with the close warning on, the
        // user is told (if interaction is allowed) and the logout is cancelled. Otherwise closing_
        // is set before the disconnect so disconnected() skips its notice.
        if (!session_->online()) return;
        if (view_options_.warnClose) {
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
        closing_ = true;
        session_->disconnect();
    });

    // Ticks once a second; setOnlineState() starts it when online and stops it when offline.
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, [this] { status_->setClock(session_->clockText()); });
}

void MainWindow::connectSession() {
    using session::Session;
    Session* s = session_.get();
    connect(s, &Session::progress, this, [this](const QString& headline, const QString& status) {
        // Progress reports are dropped once the progress dialog has closed.
        if (progress_) progress_->setProgress(headline, status);
    });
    connect(s, &Session::connectFailed, this, [this](const QString& message, const QString& caption) {
        // A failed connect closes whichever session dialogs are open and gives input back before
        // the message is queued.
        closeSessionDialogs();
        setInputEnabled(true);
        // Message boxes wait for the user: never inside a session callback.
        QMetaObject::invokeMethod(this, [this, message, caption] {
            showMessage(this, {.text = message, .caption = caption, .icon = QMessageBox::Critical});
        }, Qt::QueuedConnection);
    });
    connect(s, &Session::established, this, &MainWindow::onEstablished);
    connect(s, &Session::scriptFinished, this, &MainWindow::onScriptFinished);
    // Queued, so the script's message box never opens while the session is emitting.
    connect(s, &Session::scriptMessage, this, &MainWindow::showScriptMessage, Qt::QueuedConnection);
    connect(s, &Session::passwordNeeded, this, &MainWindow::onPasswordNeeded);
    connect(s, &Session::closed, this, [this](bool) { disconnected(); });
    connect(s, &Session::notice, this, [this](const QString& text) { status_->setHelp(text); });
    connect(s, &Session::bellRequested, this, [] { QApplication::beep(); });
    connect(s, &Session::saveFailed, this, [this](const QString& message, const QString& detail) {
        // The message and its detail are shown as one text, on two lines.
        QMetaObject::invokeMethod(this, [this, text = message + "\n" + detail] {
            showMessage(this, {.text = text, .caption = "Message"});
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void MainWindow::readViewOptions() { view_options_ = ViewOptions::read(*settings_); }

void MainWindow::applyBars() {
    toolbar_->setVisible(view_options_.toolbar);
    status_->setVisible(view_options_.statusbar);
}

void MainWindow::placeWindow() {
    const auto placement = readWindowPlacement(*settings_);
    if (!placement) {
        // The system places the window; it starts at the terminal's size.
        const QSize chrome = sizeHint() - centralWidget()->sizeHint();
        resize(view_->sizeForTerminal() + QSize(std::max(0, chrome.width()), std::max(0, chrome.height())));
        return;
    }
    // The saved size always applies; the saved position only when it touches some screen's free
    // area.
    resize(placement->size());
    // A place on no screen (a display removed since) is left to the system.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(*placement)) {
            move(placement->topLeft());
            break;
        }
    }
}

// Input counts as enabled only when both the menu bar and the view are enabled.
bool MainWindow::inputEnabled() const { return menuBar()->isEnabled() && view_->isEnabled(); }

void MainWindow::setInputEnabled(bool enabled) {
    // The window itself stays enabled, so its modeless dialogs (its children) stay usable.
    menuBar()->setEnabled(enabled);
    toolbar_->setEnabled(enabled);
    view_->setEnabled(enabled);
    if (enabled) view_->setFocus();
}

void MainWindow::notAvailable() { status_->setHelp(kNotAvailableText); }

// --- connecting and the session's states ------------------------------------------------------

void MainWindow::startConnect() {
    // A second start while online or while a progress dialog is open does nothing.
    if (session_->online() || progress_) return;
    progress_ = new InternetConnectDialog(this);
    // Deleted on close, the dialog turns progress_ null, which is what the checks of progress_
    // elsewhere rely on.
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    connect(progress_, &InternetConnectDialog::cancelled, this, [this] {
        session_->cancelConnect();
        setInputEnabled(true);
    });
    setInputEnabled(false);
    progress_->show();
    // Started last, so that a failure reported at once finds the dialog open and input disabled,
    // and connectFailed undoes both.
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
    // With a firewall in use, input stays disabled behind the script dialog until
    // onScriptFinished().
    if (working_.use_firewall != 0) {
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
    if (success && session_->online())
        status_->setConnection(QString("%1 is connected").arg(QString::fromStdString(std::string(book::textOf(working_.host_address)))));
}

void MainWindow::onPasswordNeeded() {
    // Only one password dialog at a time; a repeated request while it is open is ignored.
    if (password_) return;
    password_ = new ProxyPasswordDialog(this);
    password_->setAttribute(Qt::WA_DeleteOnClose);
    connect(password_, &ProxyPasswordDialog::answered, session_.get(), &session::Session::answerPassword);
    connect(password_, &ProxyPasswordDialog::cancelled, session_.get(), &session::Session::cancelPassword);
    password_->open();
}

void MainWindow::showScriptMessage(const script::ScriptMessage& m) {
    MessageRequest r;
    r.text = QString::fromStdString(m.text);
    r.caption = QString::fromLatin1(script::ScriptMessage::caption.data(),
                                    static_cast<int>(script::ScriptMessage::caption.size()));
    r.beep = m.beep;
    // Error maps to Critical, Exclamation to Warning, any other icon to no icon.
    r.icon = m.icon == script::MessageIcon::Error         ? QMessageBox::Critical
             : m.icon == script::MessageIcon::Exclamation ? QMessageBox::Warning
                                                          : QMessageBox::NoIcon;
    showMessage(this, r);
}

void MainWindow::closeSessionDialogs() {
    for (QDialog* d : {static_cast<QDialog*>(progress_.data()), static_cast<QDialog*>(script_.data()),
                       static_cast<QDialog*>(password_.data())}) {
        if (!d) continue;
        // Signals are blocked so a dialog closed here does not emit cancelled back into the
        // session.
        d->blockSignals(true);
        d->close();
    }
}

void MainWindow::disconnected() {
    closeSessionDialogs();
    setInputEnabled(true);
    setOnlineState(false);
    // closing_ is set by closeEvent() and by logout, and then there is neither a notice nor a
    // reopened Telnetbook.
    if (closing_) return;
    // The notice and the reopening of the Telnetbook wait for the event loop: the user answers.
    QMetaObject::invokeMethod(this, [this] {
        if (view_options_.discBox)
            showMessage(this, {.text = "Disconnected", .caption = "Message", .icon = QMessageBox::Information});
        // Online is checked again when the queued call runs, because a new connection may have
        // started in between.
        if (view_options_.bookBox && !session_->online()) command(cmd::Telnetbook);
    }, Qt::QueuedConnection);
}

void MainWindow::setOnlineState(bool online) {
    toolbar_->setOnline(online);
    // The menu is told whether the entry's login_protocol is 0.
    menu_->setOnline(online, working_.login_protocol == 0);
    if (online) {
        // Capture and download folders fall back to the SESSION and DOWNLOAD settings only when
        // the entry has none, and only on going online.
        if (book::textOf(working_.capture_dir).empty())
            book::setText(working_.capture_dir, settings_->readText("SESSION").toStdString());
        if (book::textOf(working_.download_dir).empty())
            book::setText(working_.download_dir, settings_->readText("DOWNLOAD").toStdString());
        // The colour emulations have no colour choice.
        if (working_.terminal_type == 2 || working_.terminal_type == 9) menu_->action(cmd::Color)->setEnabled(false);
        status_->setClock("00:00:00");
        clock_.start();
    } else {
        clock_.stop();
        status_->showOffline();
    }
    // Size limits are recomputed on every change of online state.
    applySizeLimits();
}

// --- closing, placement and size ---------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
    // Online with the close warning on, the close is refused. Otherwise the session is
    // disconnected, or a connect in progress is cancelled, and the window closes.
    if (session_->online()) {
        if (view_options_.warnClose) {
            event->ignore();
            showMessage(this, {.text = "You must disconnect first",
                               .caption = "Message",
                               .icon = QMessageBox::Information,
                               .beep = true});
            return;
        }
        closing_ = true;
        session_->disconnect();
    } else if (session_->connecting()) {
        closing_ = true;
        session_->cancelConnect();
    }
    closing_ = true;
    closeSessionDialogs();
    // The placement is not written while minimized, so a minimized window's geometry is never
    // stored.
    if (!isMinimized()) writeWindowPlacement(*settings_, QRect(pos(), size()));
    settings_->writeText("TransPrint", transPrint_ ? "1" : "0");
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Limits apply from the first showing on; window creation itself is not limited.
    if (!limitsActive_) {
        limitsActive_ = true;
        // Queued, so the first limits and fit run after the show event has been handled.
        QMetaObject::invokeMethod(this, [this] {
            applySizeLimits();
            fitWindowToTerminal();
        }, Qt::QueuedConnection);
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A minimized window makes no request; otherwise resizeRequest() is queued to run after this
    // event returns.
    if (isMinimized()) return;
    QMetaObject::invokeMethod(this, &MainWindow::resizeRequest, Qt::QueuedConnection);
}

void MainWindow::resizeRequest() {
    if (!view_) return;
    const QSize cell = view_->cellSize();
    switch (working_.resize_mode) {
        case 1: {  // Term: as many rows as fit, at least 24
            if (cell.height() <= 0) break;
            // Rows that fit in the viewport, minus one, at least 24: a 600-pixel viewport with
            // 20-pixel cells gives 600 / 20 - 1 = 29 rows.
            const int rows = std::max(24, view_->viewport()->height() / cell.height() - 1);
            // Only a changed row count updates the entry, the session and the repaint.
            if (rows != book::entryRows(working_)) {
                working_.term_height = static_cast<int16_t>(rows);
                session_->setTerminalHeight(rows);
                view_->viewport()->update();
            }
            break;
        }
        case 2:  // Font: every second request
            // fitWindowToTerminal() may resize the window, which queues another request; counting
            // lets that one pass without fitting the font again.
            if (++fontResizes_ % 2 == 0) {
                view_->fitFontToArea();
                fitWindowToTerminal();
            }
            break;
        default:
            break;
    }
    applySizeLimits();
}

void MainWindow::applySizeLimits() {
    // Nothing is limited before the first showing or without a view.
    if (!limitsActive_ || !view_) return;
    const QSize cell = view_->cellSize();
    const QSize needed = view_->sizeForTerminal();
    const QSize chrome = size() - centralWidget()->size();
    const QScreen* screen = this->screen();
    // Without a screen the width has no desktop cap.
    const int desktopWidth = screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX;
    const int fullWidth = needed.width() + chrome.width();
    // The widest the window may be: the terminal plus frame, capped at the desktop. A 1700-pixel
    // need on a 1600-pixel desktop gives 1600.
    const int maxWidth = fullWidth >= desktopWidth ? desktopWidth : fullWidth;
    QSize minimum(0, 0), maximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    switch (working_.resize_mode) {
        case 0:  // None: only the width changes
            // Mode 0 fixes the height at the terminal plus frame, so only the width can change, up
            // to maxWidth.
            minimum.setHeight(needed.height() + chrome.height());
            maximum = QSize(maxWidth, minimum.height());
            break;
        case 1:  // Term: at least 24 rows
            // Mode 1's minimum is the height of 24 rows. With 30 rows of 20 pixels,
            // needed.height() - 120 plus the frame.
            minimum.setHeight(needed.height() + (24 - book::entryRows(working_)) * cell.height() + chrome.height());
            maximum.setWidth(maxWidth);
            break;
        // Font mode and any other mode leave the window unlimited.
        default:
            break;
    }
    // Each limit is set only when it differs from the current one.
    if (minimumSize() != minimum) setMinimumSize(minimum);
    if (maximumSize() != maximum) setMaximumSize(maximum);
}

void MainWindow::fitWindowToTerminal() {
    // No fitting while minimized, maximized or full screen.
    if (!view_ || isMinimized() || isMaximized() || isFullScreen()) return;
    const QSize current = view_->size();
    const QSize fitted = view_->fittedSize(current);
    // The window changes by the same amount the view must change, so the frame around the view
    // stays as it is.
    if (fitted != current) resize(size() + (fitted - current));
}

}  // namespace orv::gui
