/*
 * Asks for a proxy password of at most 255 characters, shown masked, and reports the outcome by
 * signal as well as by the dialog result. answered carries the text on OK, and cancelled follows
 * Cancel, Escape or the close box.
 */
#include "gui/connection/ProxyPasswordDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace orv::gui {

ProxyPasswordDialog::ProxyPasswordDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Enter password for proxy server");
    auto* layout = new QFormLayout(this);
    field_ = new QLineEdit(this);
    field_->setEchoMode(QLineEdit::Password);
    field_->setMaxLength(255);
    layout->addRow("Password:", field_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ProxyPasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProxyPasswordDialog::reject);
    layout->addRow(buttons);
}

void ProxyPasswordDialog::accept() {
    // An empty password keeps the dialog open, emits nothing and returns focus to the field.
    if (field_->text().isEmpty()) {
        QApplication::beep();
        field_->setFocus();
        return;
    }
    emit answered(field_->text());
    QDialog::accept();
}

void ProxyPasswordDialog::reject() {
    emit cancelled();
    QDialog::reject();
}

}  // namespace orv::gui
