#pragma once
// The toolbar of ten text buttons with pictures and tooltips. Buttons that need a session are
// hidden offline; the Telnetbook button is hidden online.

#include <QHash>
#include <QToolBar>

namespace orv::gui {

class MainToolBar : public QToolBar {
    Q_OBJECT
  public:
    explicit MainToolBar(QWidget* parent = nullptr);

    // The button of a command id (its action's data), or nullptr.
    QAction* action(int id) const { return actions_.value(id); }
    void setOnline(bool online);

  signals:
    void command(int id);

  private:
    QHash<int, QAction*> actions_;
};

}  // namespace orv::gui
