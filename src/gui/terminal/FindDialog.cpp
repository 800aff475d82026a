/*
 * Builds the Find dialog and turns its buttons into findRequested signals. F3, Ctrl+Shift+G and
 * Find Next all end in one click handler. Every way of closing passes through done(), which emits
 * dialogClosed.
 */
#include "gui/terminal/FindDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "term/Find.h"

namespace orv::gui {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FIND");
    setWindowTitle("Find");
    auto* label = new QLabel("Find what:", this);
    text_ = new QLineEdit(this);
    // The field accepts no more characters than the search takes.
    text_->setMaxLength(static_cast<int>(term::Find::kMaxText));
    label->setBuddy(text_);
    find_ = new QPushButton("Find", this);
    findNext_ = new QPushButton("Find Next", this);
    // F3 as in most desktop programs, Ctrl+Shift+G as the terminal view has it.
    findNext_->setShortcut(QKeySequence("Ctrl+Shift+G"));
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, findNext_, &QPushButton::click);
    findNext_->setToolTip("Find Next (Ctrl+Shift+G, F3)");
    close_ = new QPushButton("Close", this);
    // Find is the default button, so Enter in the field searches from the start.
    find_->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(text_, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find_);
    buttons->addWidget(findNext_);
    buttons->addWidget(close_);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    // The text row stretches, and the buttons stack in a column on the right, pushed to the top.
    layout->addLayout(row, 1);
    layout->addLayout(buttons);

    connect(find_, &QPushButton::clicked, this,
            [this] { emit findRequested(text_->text(), true); });
    connect(findNext_, &QPushButton::clicked, this,
            [this] { emit findRequested(text_->text(), false); });
    connect(close_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void FindDialog::done(int result) {
    // The base done() hides the dialog first, so listeners see it already closed.
    QDialog::done(result);
    emit dialogClosed();
}

}  // namespace orv::gui
