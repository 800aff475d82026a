#pragma once
// The "Print" window shown while a job runs: "Printing...." and Cancel. It blocks input to the
// main window, which keeps painting; Cancel closes it at once and the job stops at its next check.

#include <QDialog>

namespace orv::gui {

class PrintProgressDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PrintProgressDialog(QWidget* owner);
    bool cancelled() const { return cancelled_; }
    // Cancel, as the button does (tests).
    void cancel();

  protected:
    void reject() override { cancel(); }

  private:
    bool cancelled_ = false;
};

}  // namespace orv::gui
