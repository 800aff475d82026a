#pragma once
// The menu bar "TELNETMENU": its items with their mnemonics and command ids, the help line of each
// item, and the switching of items between the offline and the online state.

#include <QHash>
#include <QString>

class QAction;
class QMenuBar;
class QMenu;

namespace orv::gui {

class MainMenu {
  public:
    // Fills `bar`. Every item's data is its command id.
    explicit MainMenu(QMenuBar* bar);

    QAction* action(int id) const { return actions_.value(id); }
    const QHash<int, QAction*>& actions() const { return actions_; }
    QMenu* editMenu() const { return edit_; }
    QMenuBar* bar() const { return bar_; }

    // Enables the items a session needs (Telnet command only on Telnet) and grays the
    // Telnetbook; offline the reverse.
    void setOnline(bool online, bool telnetSession);
    // Send Break, DTR and RTS: enabled on a session whose channel has line control (serial),
    // DTR and RTS checked as the lines are.
    void setLineControl(bool available, bool dtr, bool rts);

    // The help line shown while the item is selected; empty for popup titles and items without one.
    static QString helpText(int id);

  private:
    QMenuBar* bar_;
    QMenu* edit_ = nullptr;
    QHash<int, QAction*> actions_;
};

}  // namespace orv::gui
