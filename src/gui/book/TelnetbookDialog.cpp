/*
 * Shows the data folder's entries in a sorted list, each item holding its entry file path as user
 * data, with the selected entry's address below. Connect, Edit and Copy first read the selected
 * entry into the shared working entry through the BookContext, and New builds a fresh one. Connect
 * then accepts the dialog; the others open an editor or copy dialog that deletes itself on close.
 * That child's finished signal calls refill, which rebuilds the list from disk and reselects a
 * row, so the list shows what the child saved.
 */
#include "gui/book/TelnetbookDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/book/EntryCopyDialog.h"
#include "gui/book/EntryEditorDialog.h"
#include "gui/window/Help.h"
#include "session/Telnetbook.h"

namespace orv::gui {

TelnetbookDialog::TelnetbookDialog(const BookContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle("Telnetbook");
    list_ = new QListWidget(this);
    // With sorting on, rows follow entry names, so a row number passed to refill is a position in
    // that sorted order.
    list_->setSortingEnabled(true);
    address_ = new QLabel(this);
    address_->setTextFormat(Qt::PlainText);

    connect_ = new QPushButton("Connect", this);
    new_ = new QPushButton("New", this);
    edit_ = new QPushButton("Edit", this);
    copy_ = new QPushButton("Copy", this);
    delete_ = new QPushButton("Delete", this);
    close_ = new QPushButton("Close", this);
    auto* help = new QPushButton("Help", this);
    connect_->setDefault(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {connect_, new_, edit_, copy_, delete_, close_, help})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0);
    layout->addLayout(buttons, 0, 1, 2, 1);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(new QLabel("Address:", this));
    addressRow->addWidget(address_, 1);
    layout->addLayout(addressRow, 1, 0);

    connect(list_, &QListWidget::currentRowChanged, this, &TelnetbookDialog::showAddress);
    connect(list_, &QListWidget::itemDoubleClicked, this, &TelnetbookDialog::connectSelected);
    connect(connect_, &QPushButton::clicked, this, &TelnetbookDialog::connectSelected);
    connect(new_, &QPushButton::clicked, this, &TelnetbookDialog::newEntry);
    connect(edit_, &QPushButton::clicked, this, &TelnetbookDialog::editSelected);
    connect(copy_, &QPushButton::clicked, this, &TelnetbookDialog::copySelected);
    connect(delete_, &QPushButton::clicked, this, &TelnetbookDialog::deleteSelected);
    connect(close_, &QPushButton::clicked, this, &TelnetbookDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Help::open(kHelpContext); });

    refill(0);
}

QString TelnetbookDialog::addressText() const { return address_->text(); }

std::filesystem::path TelnetbookDialog::selectedFile() const {
    const QListWidgetItem* item = list_->currentItem();
    // An item can be current without being selected, so both are required before a path is
    // returned.
    if (!item || !item->isSelected()) return {};
    return std::filesystem::path(item->data(Qt::UserRole).toString().toStdString());
}

void TelnetbookDialog::refill(int row) {
    // Signals stay blocked while clearing and refilling, so showAddress does not run for each
    // intermediate current row.
    list_->blockSignals(true);
    list_->clear();
    for (const session::BookEntry& entry : session::listEntries(context_.folder)) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.name), list_);
        item->setData(Qt::UserRole, QString::fromStdString(entry.file.string()));
    }
    list_->blockSignals(false);
    setEntryButtonsEnabled(list_->count() > 0);
    if (row >= 0 && row < list_->count())
        list_->setCurrentRow(row);
    else
        list_->setCurrentRow(-1);
    // Called directly because setCurrentRow(-1) on a list that already has no current row emits
    // nothing, and the label would otherwise keep the old address.
    showAddress();
}

void TelnetbookDialog::showAddress() {
    address_->setText(QString::fromStdString(session::entryAddress(selectedFile())));
}

void TelnetbookDialog::setEntryButtonsEnabled(bool enabled) {
    // New is left out, as it needs no selected entry.
    for (QPushButton* b : {edit_, delete_, copy_, connect_}) b->setEnabled(enabled);
}

void TelnetbookDialog::connectSelected() {
    const std::filesystem::path file = selectedFile();
    if (file.empty()) return;
    session::readEntry(file, *context_.working,
                       *context_.workingFile);  // unreadable: the entry stays
    // The dialog finishes Accepted whether or not readEntry succeeded.
    accept();
}

void TelnetbookDialog::newEntry() {
    // An empty online callback counts as offline; while a session is online, New and Copy only
    // show the disconnect-first message.
    if (context_.online && context_.online()) {
        showBookMessage(this, session::BookMessage::disconnectFirst());
        return;
    }
    *context_.working = session::newEntryFrom(context_.reloadDefault(), context_.working->font);
    context_.workingFile->clear();  // a new entry: saved under its name
    auto* editor = new EntryEditorDialog(context_, true, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // After the editor closes, the list is rebuilt with the current row kept, or row 0 when
    // nothing was current.
    connect(editor, &QDialog::finished, this,
            [this] { refill(list_->currentRow() >= 0 ? list_->currentRow() : 0); });
    editor->open();
}

void TelnetbookDialog::editSelected() {
    if (!session::readEntry(selectedFile(), *context_.working, *context_.workingFile)) return;
    // The row is taken now and reselected by refill when the editor finishes; a failed read above
    // leaves the dialog as it was.
    const int row = list_->currentRow();
    auto* editor = new EntryEditorDialog(context_, false, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::finished, this, [this, row] { refill(row); });
    editor->open();
}

void TelnetbookDialog::copySelected() {
    if (context_.online && context_.online()) {
        showBookMessage(this, session::BookMessage::disconnectFirst());
        return;
    }
    if (!session::readEntry(selectedFile(), *context_.working, *context_.workingFile)) return;
    const int row = list_->currentRow();
    auto* copy = new EntryCopyDialog(context_, this);
    copy->setAttribute(Qt::WA_DeleteOnClose);
    connect(copy, &QDialog::finished, this, [this, row](int result) {
        // Result 1 is QDialog::Accepted: only then is the list rebuilt, otherwise the earlier row
        // is selected again.
        if (result == 1)
            refill(row);
        else
            list_->setCurrentRow(row);
    });
    copy->open();
}

void TelnetbookDialog::deleteSelected() {
    const std::filesystem::path file = selectedFile();
    if (file.empty()) return;
    if (showBookMessage(this, session::BookMessage::confirmDelete()) != QMessageBox::Yes) return;
    // refill(row) then selects the entry that moved into the deleted one's place, or nothing when
    // the last row was deleted.
    const int row = list_->currentRow();
    session::deleteEntry(file);
    refill(row);
}

}  // namespace orv::gui
