/*
 * Runs the copy dialog over the context's working entry. The name and address are written into the
 * entry as they are typed, while a copy taken at construction lets Cancel put everything back. OK
 * validates the entry and saves it as a new file in the data folder, then points the context's
 * working file at that file. If either step fails, the Telnetbook message is shown and the dialog
 * stays open.
 */
#include "gui/book/EntryCopyDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/window/Help.h"
#include "session/Telnetbook.h"

namespace orv::gui {

EntryCopyDialog::EntryCopyDialog(const BookContext& context, QWidget* parent)
    : QDialog(parent), context_(context), kept_(*context.working) {
    setWindowTitle("Copy settings to new host");
    name_ = new QLineEdit(this);
    name_->setMaxLength(63);
    address_ = new QLineEdit(this);
    address_->setMaxLength(79);
    auto* form = new QFormLayout;
    form->addRow("Name:", name_);
    form->addRow("Address:", address_);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
        book::setText(context_.working->entry_name, t.toStdString());
    });
    connect(address_, &QLineEdit::textEdited, this, [this](const QString& t) {
        book::setText(context_.working->host_address, t.toStdString());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &EntryCopyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EntryCopyDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });
}

void EntryCopyDialog::accept() {
    session::BookMessage message;
    std::filesystem::path file;  // a copy is a new entry: its file is named after it
    // The || stops the save when validation fails; either failure fills message.
    if (session::ValidateEntry(*context_.working, &message) != 0 ||
        session::SaveEditedEntry(context_.folder, *context_.working, file, &message) != 0) {
        showBookMessage(this, message);
        return;
    }
    *context_.workingFile = file;
    done(1);
}

void EntryCopyDialog::reject() {
    *context_.working = kept_;
    done(0);
}

}  // namespace orv::gui
