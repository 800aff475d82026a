/*
 * Builds the Print window and holds its cancel flag. The Cancel button and reject(), which Escape
 * and the close box use, both end in cancel().
 */
#include "gui/print/PrintProgressDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::gui {

PrintProgressDialog::PrintProgressDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("PrintAbort");
    setWindowTitle("Print");
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Printing....", this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrintProgressDialog::cancel);
}

void PrintProgressDialog::cancel() {
    // Once set, the flag stays set; nothing here clears it.
    cancelled_ = true;
    hide();
}

}  // namespace orv::gui
