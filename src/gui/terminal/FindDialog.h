#pragma once
// The "FIND" dialog: modeless, "Find what:" with "Find", "Find Next" and "Close". The view does
// the searching; the dialog only asks.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv::gui {

class FindDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FindDialog(QWidget* parent = nullptr);

    QLineEdit* textEdit() const { return text_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* findNextButton() const { return findNext_; }
    QPushButton* closeButton() const { return close_; }

  signals:
    // fromStart: "Find" (from the oldest line); otherwise "Find Next".
    void findRequested(const QString& text, bool fromStart);
    // The dialog was closed ("Close", the close box or Escape).
    void dialogClosed();

  protected:
    void done(int result) override;

  private:
    QLineEdit* text_;
    QPushButton* find_;
    QPushButton* findNext_;
    QPushButton* close_;
};

}  // namespace orv::gui
