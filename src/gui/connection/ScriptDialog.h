#pragma once
// "Script" (dialog resource "SCRIPTDLG"): the firewall login script runs ("Executing script"); it
// ends with "Script complete" and an "OK" button, or is cancelled ("Script cancelled").

#include <QDialog>

class QLabel;
class QPushButton;

namespace orv::gui {

class ScriptDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ScriptDialog(QWidget* parent = nullptr);

    // The script ended: "Script complete" and the button reads "OK" on success.
    void finish(bool success);
    QString statusText() const;
    QPushButton* button() const { return button_; }

  signals:
    // Cancel (or the close box) while the script runs.
    void cancelled();

  protected:
    void reject() override;

  private:
    QLabel* status_;
    QPushButton* button_;
    bool running_ = true;
};

}  // namespace orv::gui
