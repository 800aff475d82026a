#pragma once
// "Telnet connection" (dialog resource "INTERNETCONNECT"): the progress of a connection attempt
// (headline "Connecting <host>" and a status line) with a Cancel button.

#include <QDialog>

class QLabel;

namespace orv::gui {

class ConnectProgressDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ConnectProgressDialog(QWidget* parent = nullptr);

    void setProgress(const QString& headline, const QString& status);
    QString headline() const;
    QString status() const;

  signals:
    // Cancel was pressed or the dialog was closed by the user.
    void cancelled();

  public slots:
    void reject() override;

  private:
    QLabel* headline_;
    QLabel* status_;
};

}  // namespace orv::gui
