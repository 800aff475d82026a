/*
 * Builds the main menu bar from the static kMenu table and keeps each item reachable by its
 * command id. The constructor walks the table in order, adding one popup per row and one action or
 * separator per item, stores every action in a hash keyed by id, then marks the four toggle items
 * checkable and attaches the Ctrl+Shift shortcuts from kShortcuts. setOnline and setLineControl
 * later enable, gray or check items through that hash. helpText maps an id to its status line
 * without touching the bar.
 */
#include "gui/window/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "gui/window/CommandIds.h"

namespace orv::gui {

namespace {

// One menu line: a command id and its label, where & marks the mnemonic. An id of 0 with a null
// text stands for a separator, so no command may use id 0.
struct Item {
    int id;  // 0: separator
    const char* text;
};

struct Popup {
    const char* title;
    std::initializer_list<Item> items;
};

// Popups go on the bar in this order, and items in each popup in the listed order. The constructor
// finds the Edit popup by the exact title "&Edit", so changing that title leaves editMenu() null.
const Popup kMenu[] = {
    {"&File",
     {{cmd::Telnetbook, "&Telnetbook"},
      {cmd::QuickConnect, "&Quick Connect..."},
      {0, nullptr},
      {cmd::PrintSetup, "Print &Setup"},
      {cmd::PrintBuffer, "&Print Buffer"},
      {cmd::PrintLogfile, "Print &Logfile"},
      {cmd::PrintTransparent, "Print &Transparent"},
      {0, nullptr},
      {cmd::Exit, "E&xit"}}},
    {"&Edit",
     {{cmd::Copy, "&Copy"},
      {cmd::Transmit, "&Transmit"},
      {cmd::CopyPrinter, "Copy &Printer"},
      {cmd::SelectAll, "Select &All"},
      {cmd::ClearBuffer, "C&lear Buffer"},
      {0, nullptr},
      {cmd::Find, "&Find"},
      {cmd::ViewOptions, "&View"}}},
    {"&Settings",
     {{cmd::TerminalPrefs, "&Terminal Prefs."},
      {cmd::Fonts, "&Fonts"},
      {cmd::Protocol, "&Protocol"},
      {cmd::Keyboard, "&Keyboard"},
      {cmd::Color, "&Color"},
      {cmd::DefaultDir, "&Default Dir"},
      {0, nullptr},
      {cmd::ResetTerm, "&Reset Term"}}},
    {"File &Transfer",
     {{cmd::Receive, "&Receive"},
      {cmd::Send, "&Send"},
      {0, nullptr},
      {cmd::DosToUnix, "D&OS-Unix convert"},
      {cmd::UnixToDos, "&Unix-DOS convert"}}},
    {"Sessio&n",
     {{cmd::CaptureSession, "Capture &Session"},
      {cmd::TelnetCommand, "&Telnet command"},
      {cmd::SendBreak, "Send &Break"},
      {cmd::LineDtr, "D&TR"},
      {cmd::LineRts, "&RTS"},
      {0, nullptr},
      {cmd::Disconnect, "&Disconnect"}}},
    {"&Help", {{cmd::HelpContents, "&Contents"}, {cmd::About, "&About Orvanta..."}}},
};

// Items that need a session: enabled online, grayed offline.
const int kOnlineItems[] = {cmd::ResetTerm, cmd::Disconnect,    cmd::DefaultDir,
                            cmd::Transmit,  cmd::Send,          cmd::CaptureSession,
                            cmd::Receive,   cmd::TerminalPrefs, cmd::Protocol,
                            cmd::Fonts,     cmd::Copy,          cmd::Color};

// Keyboard shortcuts, all on Ctrl+Shift so that no key a host needs is taken; Ctrl+Insert and
// Shift+Insert as the second keys of Copy and Transmit. The terminal view decides when they apply.
struct Shortcut {
    int id;
    const char* keys;
    // An optional second key sequence for the same command; nullptr when there is none.
    const char* second;
};

const Shortcut kShortcuts[] = {
    {cmd::Copy, "Ctrl+Shift+C", "Ctrl+Ins"},    {cmd::Transmit, "Ctrl+Shift+V", "Shift+Ins"},
    {cmd::Find, "Ctrl+Shift+F", nullptr},       {cmd::SelectAll, "Ctrl+Shift+A", nullptr},
    {cmd::Telnetbook, "Ctrl+Shift+T", nullptr}, {cmd::QuickConnect, "Ctrl+Shift+O", nullptr},
    {cmd::Disconnect, "Ctrl+Shift+D", nullptr}, {cmd::CaptureSession, "Ctrl+Shift+L", nullptr},
};

}  // namespace

// Each action's data is set to its id, which is how the main window maps a triggered or hovered
// item back to its command. An id listed twice would appear twice in the menu, but only its last
// action would stay in the hash.
MainMenu::MainMenu(QMenuBar* bar) : bar_(bar) {
    for (const Popup& p : kMenu) {
        QMenu* menu = bar->addMenu(p.title);
        if (QString(p.title) == "&Edit") edit_ = menu;
        for (const Item& item : p.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(item.text);
            a->setData(item.id);
            actions_.insert(item.id, a);
        }
    }
    // These four items toggle. They are made checkable before setLineControl below because
    // QAction::setChecked does nothing on an action that is not checkable.
    actions_.value(cmd::PrintTransparent)->setCheckable(true);
    actions_.value(cmd::CaptureSession)->setCheckable(true);
    actions_.value(cmd::LineDtr)->setCheckable(true);
    actions_.value(cmd::LineRts)->setCheckable(true);
    // Send Break, DTR and RTS start grayed and unchecked until a session reports line control.
    setLineControl(false, false, false);
    // The first sequence of each list is the primary one Qt shows beside the item; Copy and
    // Transmit get Ctrl+Ins and Shift+Ins as alternatives.
    for (const Shortcut& s : kShortcuts) {
        QList<QKeySequence> keys{QKeySequence(s.keys)};
        if (s.second) keys << QKeySequence(s.second);
        actions_.value(s.id)->setShortcuts(keys);
    }
}

// Only the kOnlineItems, Telnet command, Telnetbook and Quick Connect change here; the rest, such
// as Exit, Find and About, keep their state. For example, setOnline(true, false) on a non-Telnet
// session enables the twelve session items and grays Telnet command, Telnetbook and Quick Connect.
void MainMenu::setOnline(bool online, bool telnetSession) {
    for (int id : kOnlineItems) actions_.value(id)->setEnabled(online);
    actions_.value(cmd::TelnetCommand)->setEnabled(online && telnetSession);
    actions_.value(cmd::Telnetbook)->setEnabled(!online);
    actions_.value(cmd::QuickConnect)->setEnabled(!online);
}

// Each check mark is ANDed with availability. So setLineControl(false, true, true) grays all three
// items and also clears the DTR and RTS checks.
void MainMenu::setLineControl(bool available, bool dtr, bool rts) {
    for (int id : {cmd::SendBreak, cmd::LineDtr, cmd::LineRts})
        actions_.value(id)->setEnabled(available);
    actions_.value(cmd::LineDtr)->setChecked(available && dtr);
    actions_.value(cmd::LineRts)->setChecked(available && rts);
}

// Separators and popup titles carry no command id in their data, so a hovered one reads as 0. That
// falls to the default branch, and the empty string clears the help line.
QString MainMenu::helpText(int id) {
    switch (id) {
        case cmd::Keyboard:
            return "Display keyboard and define function keys";
        case cmd::UnixToDos:
            return "Convert Unix text file to DOS format";
        case cmd::DosToUnix:
            return "Convert DOS text file to Unix format";
        case cmd::Exit:
            return "Exit from this program";
        case cmd::PrintBuffer:
            return "Print scrollback buffer";
        case cmd::PrintSetup:
            return "Select/setup your printer";
        case cmd::CopyPrinter:
            return "Print selected text";
        case cmd::SelectAll:
            return "Select all";
        case cmd::Copy:
            return "Copy selected text to clipboard";
        case cmd::Transmit:
            return "Transmit clipboard text to remote";
        case cmd::ClearBuffer:
            return "Clear scrollback buffer";
        case cmd::TerminalPrefs:
            return "Modify terminal settings";
        case cmd::Fonts:
            return "Select a font";
        case cmd::Telnetbook:
            return "Open Telnetbook";
        case cmd::QuickConnect:
            return "Connect to a host by its name or address";
        case cmd::PrintLogfile:
            return "Print session capture file";
        case cmd::PrintTransparent:
            return "Enable/Disable transparent print";
        case cmd::Disconnect:
            return "Disconnect from host";
        case cmd::SendBreak:
            return "Send a break on the serial line";
        case cmd::LineDtr:
            return "Raise or drop the serial line's DTR signal";
        case cmd::LineRts:
            return "Raise or drop the serial line's RTS signal";
        case cmd::Color:
            return "Modify terminal text & background colors";
        case cmd::CaptureSession:
            return "Enable/disable session capture to a file";
        case cmd::Receive:
            return "Download files from remote";
        case cmd::Protocol:
            return "Select file transfer protocol";
        case cmd::Send:
            return "Upload files to remote";
        case cmd::DefaultDir:
            return "Modify download/session capture directory";
        case cmd::About:
            return "About this program";
        case cmd::ResetTerm:
            return "Reset terminal setting";
        case cmd::HelpContents:
            return "Display context sensitive help";
        case cmd::Find:
            return "Find string in buffer";
        case cmd::TelnetCommand:
            return "Send telnet commands to the host";
        case cmd::ViewOptions:
            return "Show view options";
        default:
            return {};
    }
}

}  // namespace orv::gui
