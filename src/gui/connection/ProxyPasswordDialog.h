#pragma once
// "Enter password for proxy server": the password a firewall script sends for $PASS.

#include <QDialog>

class QLineEdit;

namespace orv::gui {

class ProxyPasswordDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ProxyPasswordDialog(QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }

  signals:
    void answered(const QString& password);
    void cancelled();

  public slots:
    // OK: an empty field is refused with a beep.
    void accept() override;
    void reject() override;

  private:
    QLineEdit* field_;
};

}  // namespace orv::gui
