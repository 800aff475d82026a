/*
 * Collects an ordered list of file paths, adding one at a time through a replaceable chooser and
 * removing the remembered row on Delete. selection_ follows the last non-negative current row of
 * the list and is what Delete acts on. Done copies the list's texts into files_, Cancel empties
 * it.
 */
#include "gui/transfer/BatchListDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShowFileDialog.h"
#include "gui/window/Help.h"

namespace orv::gui {

QString BatchListDialog::chooseFile(QWidget* owner) {
    QString path;
    const FileRequest request{
        .owner = owner, .title = "Open File", .filters = {{"(*.*)", "*.*"}}, .mustExist = true};
    return ShowFileDialog(request, &path) ? path : QString();
}

BatchListDialog::BatchListDialog(QWidget* parent, Chooser chooser)
    : QDialog(parent), chooser_(chooser ? std::move(chooser) : Chooser(&chooseFile)) {
    setObjectName("BATCHLIST");
    setWindowTitle("Batch List");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Batch files", this), 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName("101");
    list_->setMinimumWidth(420);
    grid->addWidget(list_, 1, 0, 6, 1);
    const auto button = [&](const char* text, int id, int row) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // Only Done is the default button, so Enter activates Done rather than whichever side
        // button has focus.
        b->setAutoDefault(false);
        grid->addWidget(b, row, 1);
        return b;
    };
    add_ = button("Add", 301, 1);
    delete_ = button("Delete", 302, 2);
    done_ = button("Done", 400, 3);
    cancel_ = button("Cancel", 300, 4);
    QPushButton* help = button("Help", 998, 5);
    done_->setDefault(true);
    delete_->setEnabled(false);

    connect(add_, &QPushButton::clicked, this, &BatchListDialog::addFile);
    connect(delete_, &QPushButton::clicked, this, &BatchListDialog::deleteSelected);
    connect(done_, &QPushButton::clicked, this, &BatchListDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &BatchListDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Help::open(kHelpContext); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1, sent when the list has no current item, leaves the remembered selection as it
        // was.
        if (row >= 0) selection_ = row;
    });
}

void BatchListDialog::addFile() {
    const QString path = chooser_(this);
    if (path.isEmpty()) return;
    // The chooser runs before the limit check, so at 1000 entries a file is picked, the message
    // shows, and nothing is added.
    if (list_->count() >= kMaxEntries) {
        showMessage(this, {.text = kBatchFullMessage});
        return;
    }
    list_->addItem(path);
    // Making the first item current fires currentRowChanged, which sets selection_ to 0.
    if (list_->currentRow() < 0) list_->setCurrentRow(0);
    delete_->setEnabled(true);
}

void BatchListDialog::deleteSelected() {
    const int deleted = selection_;
    if (deleted < 0 || deleted >= list_->count()) return;
    {
        const QSignalBlocker quiet(
            list_);  // the list's own move of the current row is not a choice
        delete list_->takeItem(deleted);
    }
    if (list_->count() == 0) {
        selection_ = -1;
        delete_->setEnabled(false);
        return;
    }
    // The item before the deleted one is selected, shown and remembered alike, so the next
    // Delete removes the item the user sees selected.
    const int next = deleted > 0 ? deleted - 1 : 0;
    // Example: deleting row 3 of 5 selects row 2; deleting row 0 selects the new row 0, formerly
    // row 1.
    list_->setCurrentRow(next);
    selection_ = next;
}

void BatchListDialog::accept() {
    files_.clear();
    // Paths come out in list order, which is the order added since items are only appended.
    for (int i = 0; i < list_->count(); ++i) files_.append(list_->item(i)->text());
    QDialog::accept();
}

void BatchListDialog::reject() {
    // Clearing here makes files() empty after Cancel or close even if an earlier Done had filled
    // it.
    files_.clear();
    QDialog::reject();
}

}  // namespace orv::gui
