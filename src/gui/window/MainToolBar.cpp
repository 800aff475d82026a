#include "gui/window/MainToolBar.h"

#include <QAction>

#include "gui/window/CommandIds.h"
#include "gui/window/ToolbarIcons.h"

namespace orv::gui {

namespace {

struct Button {
    int id;
    const char* text;
    const char* tooltip;
};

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
    for (QAction* a : actions_) {
        if (QWidget* w = widgetForAction(a)) w->setFocusPolicy(Qt::NoFocus);
    }
}

void MainToolBar::setOnline(bool online) {
    for (int id : {int(cmd::Receive), int(cmd::Transmit), int(cmd::Send), int(cmd::Disconnect)})
        actions_.value(id)->setVisible(online);
    actions_.value(cmd::Telnetbook)->setVisible(!online);
}

}  // namespace orv::gui
