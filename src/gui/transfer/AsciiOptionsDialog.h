#pragma once
// "ASCII Transfer Options" (dialog resource "ASCIIOPTIONS"): line-feed stripping, the start and
// end characters (two characters each, kept as typed, "^M" for example) and the two delays. OK
// stores them only when both delays are numbers from 0 up.

#include <QDialog>

#include "book/SessionEntry.h"

class QCheckBox;
class QLineEdit;

namespace orv::gui {

inline constexpr const char* kAsciiDelayMessage = "Invalid entry for line/char delay";

class AsciiOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 450;

    explicit AsciiOptionsDialog(book::SessionEntry& entry, QWidget* parent = nullptr);

    QCheckBox* stripLineFeed() const { return strip_; }
    QLineEdit* startChar() const { return start_; }
    QLineEdit* endChar() const { return end_; }
    QLineEdit* lineDelay() const { return lineDelay_; }
    QLineEdit* charDelay() const { return charDelay_; }

  public slots:
    void accept() override;

  private:
    book::SessionEntry& entry_;
    QCheckBox* strip_;
    QLineEdit* start_;
    QLineEdit* end_;
    QLineEdit* lineDelay_;
    QLineEdit* charDelay_;
};

}  // namespace orv::gui
