#pragma once
// "ZMODEM Options" (dialog resource "ZMODEMOPTION"): the four ZMODEM switches of an entry. The
// checks are the pending copies; OK stores all four, Cancel leaves the entry alone.

#include <QDialog>

#include "book/SessionEntry.h"

class QCheckBox;

namespace orv::gui {

class ZmodemOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 410;

    explicit ZmodemOptionsDialog(book::SessionEntry& entry, QWidget* parent = nullptr);

    QCheckBox* skipExisting() const { return skip_; }
    QCheckBox* crashRecover() const { return crash_; }
    QCheckBox* segmented() const { return segmented_; }
    QCheckBox* escapeControl() const { return escape_; }

  public slots:
    void accept() override;

  private:
    book::SessionEntry& entry_;
    QCheckBox* skip_;
    QCheckBox* crash_;
    QCheckBox* segmented_;
    QCheckBox* escape_;
};

}  // namespace orv::gui
