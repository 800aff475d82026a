#pragma once
// The "Print" window shown while a job runs: "Printing...." and Cancel. It is modal to the main
// window only: that window takes no commands meanwhile but keeps painting, and the program's other
// windows stay usable. Cancel closes it at once and the job stops at its next check.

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
