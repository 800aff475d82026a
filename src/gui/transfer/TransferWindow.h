#pragma once
// The transfer window (dialog resource "XFRDLG"): shows the fields a running transfer keeps, its
// progress bar, and one button. While the transfer runs the button is "Cancel" and asks for the
// cancel; once it has ended the button reads "OK" and closing the window asks for it to close.
// The window is modeless and computes nothing itself.

#include <QDialog>
#include <QString>

#include "session/TransferFields.h"

class QLabel;
class QPushButton;

namespace orv::gui {

class TransferProgressBar;

class TransferWindow : public QDialog {
    Q_OBJECT
  public:
    explicit TransferWindow(QWidget* parent = nullptr);

    const session::TransferFields& fields() const { return fields_; }
    bool ended() const { return fields_.ended; }
    // The value shown for a field, by its control id (12 is "Status:").
    QLabel* field(int id) const;
    QLabel* percentText() const { return percent_; }
    TransferProgressBar* bar() const { return bar_; }
    QPushButton* button() const { return button_; }

    using QDialog::show;

  public slots:
    // Shows the fields; the button becomes "OK" once they say the transfer has ended.
    void show(const orv::session::TransferFields& fields);
    // Escape, the close box and the button: cancel while running, close once ended.
    void reject() override;

  signals:
    void cancelRequested();
    void closeRequested();

  protected:
    // The close box is the button; the owner deletes the window when the transfer lets it go.
    void closeEvent(QCloseEvent* event) override;

  private:
    session::TransferFields fields_;
    QLabel* values_[10] = {};
    QLabel* percent_;
    TransferProgressBar* bar_;
    QPushButton* button_;
};

}  // namespace orv::gui
