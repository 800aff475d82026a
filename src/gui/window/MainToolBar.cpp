/*
 * Builds the main toolbar: one icon-and-text button per kButtons row, each emitting command with
 * its id when triggered, then a Host field that emits hostEntered with the typed text on Enter.
 * setOnline swaps which buttons are shown and whether the Host field appears. setRecentHosts
 * refills the field's completion list.
 */
#include "gui/window/MainToolBar.h"

#include <QAction>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>

#include "gui/window/CommandIds.h"
#include "gui/window/ToolbarIcons.h"

namespace orv::gui {

namespace {

struct Button {
    int id;
    const char* text;
    const char* tooltip;
};

// Row order matters: the constructor picks each button's picture by its position through
// toolbarIcon, so moving a row changes which picture it gets. The Paste button runs the Transmit
// command.
const Button kButtons[] = {
    {cmd::Telnetbook, "Telnetbook", "Open Telnet addressbook"},
    {cmd::Copy, "Copy", "Copy to clipboard"},
    {cmd::Transmit, "Paste", "Send clipboard data to host"},
    {cmd::Find, "Find", "Search text in scroll buffer"},
    {cmd::Receive, "Receive", "Download file(s)"},
    {cmd::Send, "Send", "Upload file(s)"},
    {cmd::Shell, "Shell", "Open a local shell"},
    {cmd::Disconnect, "Disconnect", "Disconnect from host"},
    {cmd::Exit, "Exit", "Exit from program"},
    {cmd::HelpContents, "Help", "Help"},
};

}  // namespace

MainToolBar::MainToolBar(QWidget* parent) : QToolBar(parent) {
    setObjectName("toolbar");
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(kToolbarIconWidth, kToolbarIconHeight));
    // The keyboard belongs to the terminal: buttons never take the focus from it.
    setFocusPolicy(Qt::NoFocus);
    int index = 0;
    for (const Button& b : kButtons) {
        QAction* a = addAction(QIcon(toolbarIcon(index++)), b.text);
        a->setData(b.id);
        a->setToolTip(b.tooltip);
        actions_.insert(b.id, a);
        connect(a, &QAction::triggered, this, [this, id = b.id] { emit command(id); });
    }
    // The button widgets exist only after addAction, so their focus policy is set in this second
    // pass.
    for (QAction* a : actions_) {
        if (QWidget* w = widgetForAction(a)) w->setFocusPolicy(Qt::NoFocus);
    }

    // Quick connect: type host[:port] and press Enter. Only a click gives it the keyboard.
    addSeparator();
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(6, 0, 6, 0);
    auto* label = new QLabel("Host:", box);
    host_ = new QLineEdit(box);
    host_->setObjectName("hostField");
    host_->setPlaceholderText("host[:port]");
    host_->setToolTip("Connect to a host: name or address, with :port when not 23 ([IPv6]:port)");
    host_->setClearButtonEnabled(true);
    host_->setMinimumWidth(130);
    host_->setFocusPolicy(Qt::ClickFocus);
    label->setBuddy(host_);
    // The completer's string list model is owned by the toolbar and starts empty; setRecentHosts
    // replaces its list.
    auto* completer = new QCompleter(new QStringListModel(this), host_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    host_->setCompleter(completer);
    layout->addWidget(label);
    layout->addWidget(host_);
    // Qt hides a widget in a toolbar through the action addWidget returns, so this action is kept
    // for setOnline.
    hostAction_ = addWidget(box);
    connect(host_, &QLineEdit::returnPressed, this, [this] {
        // Surrounding spaces are trimmed and a blank entry emits nothing. For example, "
        // myhost:2323 " is emitted as "myhost:2323".
        const QString text = host_->text().trimmed();
        if (!text.isEmpty()) emit hostEntered(text);
    });
}

void MainToolBar::setRecentHosts(const QStringList& hosts) {
    if (auto* model = qobject_cast<QStringListModel*>(host_->completer()->model()))
        model->setStringList(hosts);
}

void MainToolBar::setOnline(bool online) {
    for (int id : {int(cmd::Receive), int(cmd::Transmit), int(cmd::Send), int(cmd::Disconnect)})
        actions_.value(id)->setVisible(online);
    actions_.value(cmd::Telnetbook)->setVisible(!online);
    // One session at a time: online the field gives its room back to the session's buttons.
    hostAction_->setVisible(!online);
}

}  // namespace orv::gui
