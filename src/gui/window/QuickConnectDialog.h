#pragma once
// "Quick Connect": one field for host[:port] (IPv6 in brackets) with the recent hosts to pick
// from. Whoever opens it connects when it is accepted.

#include <QDialog>

class QComboBox;

namespace orv::gui {

class QuickConnectDialog : public QDialog {
    Q_OBJECT
  public:
    QuickConnectDialog(const QStringList& recentHosts, QWidget* parent = nullptr);

    QComboBox* hostBox() const { return host_; }
    QString host() const;

  private:
    QComboBox* host_;
};

}  // namespace orv::gui
