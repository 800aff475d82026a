#pragma once
// The three-part status bar: the help line (half the width), the connection text (a third) and
// the online clock (the rest).

#include <QStatusBar>

class QLabel;

namespace orv::gui {

class MainStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit MainStatusBar(QWidget* parent = nullptr);

    void setHelp(const QString& text);
    void setConnection(const QString& text);
    void setClock(const QString& text);
    QString help() const;
    QString connection() const;
    QString clock() const;

    // Offline: "Offline" and "00:00:00".
    void showOffline();
    // The modem status lines of a serial session; empty hides the part.
    void setModemLines(const QString& text);
    QString modemLines() const;

  private:
    QLabel* help_;
    QLabel* connection_;
    QLabel* clock_;
    QLabel* lines_;
};

}  // namespace orv::gui
