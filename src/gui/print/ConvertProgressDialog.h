#pragma once
// The window shown while a large file converts: the file's name, how far it has come, and Cancel.
// It blocks input to the main window, which keeps painting and showing what the host sends;
// Cancel closes it at once and the conversion stops before its next slice.

#include <QDialog>

class QLabel;
class QProgressBar;

namespace orv::gui {

class ConvertProgressDialog : public QDialog {
    Q_OBJECT
  public:
    ConvertProgressDialog(QWidget* owner, const QString& fileName);

    void setPercent(int percent);
    QString text() const;
    int percent() const;
    // Cancel, as the button does (tests).
    void cancel();

  signals:
    void cancelled();

  protected:
    void reject() override { cancel(); }

  private:
    QLabel* label_;
    QProgressBar* bar_;
    bool cancelled_ = false;
};

}  // namespace orv::gui
