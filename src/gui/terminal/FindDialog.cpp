#include "gui/terminal/FindDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "term/Find.h"

namespace orv::gui {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FIND");
    setWindowTitle("Find");
    auto* label = new QLabel("Find what:", this);
    text_ = new QLineEdit(this);
    text_->setMaxLength(static_cast<int>(term::Find::kMaxText));
    label->setBuddy(text_);
    find_ = new QPushButton("Find", this);
    findNext_ = new QPushButton("Find Next", this);
    close_ = new QPushButton("Close", this);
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
    layout->addLayout(row, 1);
    layout->addLayout(buttons);

    connect(find_, &QPushButton::clicked, this,
            [this] { emit findRequested(text_->text(), true); });
    connect(findNext_, &QPushButton::clicked, this,
            [this] { emit findRequested(text_->text(), false); });
    connect(close_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void FindDialog::done(int result) {
    QDialog::done(result);
    emit dialogClosed();
}

}  // namespace orv::gui
