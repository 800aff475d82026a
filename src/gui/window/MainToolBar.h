#pragma once
// The toolbar of ten text buttons with pictures and tooltips, and a "Host" field for quick
// connect. Buttons that need a session are hidden offline; the Telnetbook button and the Host
// field are hidden online.

#include <QHash>
#include <QToolBar>

class QLineEdit;

namespace orv::gui {

class MainToolBar : public QToolBar {
    Q_OBJECT
  public:
    explicit MainToolBar(QWidget* parent = nullptr);

    // The button of a command id (its action's data), or nullptr.
    QAction* action(int id) const { return actions_.value(id); }
    void setOnline(bool online);

    // The Host field (host[:port]); Enter asks to connect. Its completion offers recent hosts.
    QLineEdit* hostField() const { return host_; }
    void setRecentHosts(const QStringList& hosts);

  signals:
    void command(int id);
    void hostEntered(const QString& text);

  private:
    QHash<int, QAction*> actions_;
    QLineEdit* host_ = nullptr;
    QAction* hostAction_ = nullptr;
};

}  // namespace orv::gui
