#pragma once
// "Copy settings to new host" (dialog resource "INTERNETCOPY"): the working entry (the one being
// copied) saved under the name and address typed here; a field left untouched keeps the copied
// entry's value. Finishes with 1 when the copy was saved, 0 on Cancel (the working entry is then as
// it was).

#include <QDialog>

#include "gui/book/BookContext.h"

class QLineEdit;

namespace orv::gui {

class EntryCopyDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 520;

    EntryCopyDialog(const BookContext& context, QWidget* parent = nullptr);

    QLineEdit* name() const { return name_; }
    QLineEdit* address() const { return address_; }

  public slots:
    void accept() override;
    void reject() override;

  private:
    BookContext context_;
    book::SessionEntry kept_;
    QLineEdit* name_;
    QLineEdit* address_;
};

}  // namespace orv::gui
