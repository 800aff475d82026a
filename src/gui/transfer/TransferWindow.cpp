/*
 * Builds the transfer window from a table of labelled rows, then copies each TransferFields update
 * into the value labels, the percent text, the progress bar and the button. Each update is kept in
 * fields_, whose ended flag decides what reject() emits. The button, Escape and the close box all
 * go through reject(), which only signals; the owner acts on cancelRequested or closeRequested.
 * Once an update has said ended, later updates cannot clear it.
 */
#include "gui/transfer/TransferWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/transfer/TransferProgressBar.h"

namespace orv::gui {

namespace {

// One value row: id becomes the value label's object name, and value is the member of
// TransferFields shown in it.
struct Row {
    int id;
    const char* label;
    QString session::TransferFields::*value;
};

// Top to bottom, as the window shows them.
constexpr Row kRows[] = {
    {20, "Remaining time:", &session::TransferFields::remaining},
    {11, "Protocol:", &session::TransferFields::protocol},
    {10, "Filename:", &session::TransferFields::fileName},
    {15, "Filesize:", &session::TransferFields::fileSize},
    {13, "Byte Count:", &session::TransferFields::byteCount},
    {14, "Elapsed time:", &session::TransferFields::elapsed},
    {17, "Char/Sec:", &session::TransferFields::rate},
    {12, "Status:", &session::TransferFields::status},
    {16, "Error:", &session::TransferFields::error},
    {100, "Total Errors:", &session::TransferFields::totalErrors},
};

}  // namespace

TransferWindow::TransferWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("XFRDLG");
    setModal(false);
    setWindowTitle("File Receiving");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    int row = 0;
    for (const Row& r : kRows) {
        auto* label = new QLabel(r.label, this);
        auto* value = new QLabel(this);
        value->setObjectName(QString::number(r.id));
        value->setMinimumWidth(200);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        // values_ is filled in kRows order, so values_[i] belongs to kRows[i]; its size of 10 must
        // stay equal to the row count.
        values_[row++] = value;
    }
    layout->addLayout(grid);

    auto* progress = new QHBoxLayout;
    percent_ = new QLabel("?", this);
    percent_->setObjectName("18");
    // Wide enough for the widest text, "100 %", plus 4 pixels.
    percent_->setMinimumWidth(fontMetrics().horizontalAdvance("100 %") + 4);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar_ = new TransferProgressBar(this);
    bar_->setObjectName("19");
    progress->addWidget(percent_);
    progress->addWidget(bar_, 1);
    layout->addLayout(progress);

    button_ = new QPushButton("Cancel", this);
    button_->setObjectName("300");
    button_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_);
    buttons->addStretch();
    layout->addLayout(buttons);
    // The button only calls reject(), so it acts like Escape and the close box.
    connect(button_, &QPushButton::clicked, this, &TransferWindow::reject);
}

// Linear search over kRows; the matching index is also the label's index in values_. An id not in
// the table, such as 18 for the percent label, gives null.
QLabel* TransferWindow::field(int id) const {
    for (int i = 0; i < std::ssize(kRows); ++i)
        if (kRows[i].id == id) return values_[i];
    return nullptr;
}

void TransferWindow::show(const session::TransferFields& f) {
    // Read before fields_ is overwritten, because the new fields may carry ended false. Example:
    // an update with ended true, then one with ended false, still leaves ended() true and the
    // button on "OK".
    const bool wasEnded = fields_.ended;
    fields_ = f;
    if (!f.title.isEmpty()) setWindowTitle(f.title);
    for (int i = 0; i < std::ssize(kRows); ++i) values_[i]->setText(f.*(kRows[i].value));
    percent_->setText(f.sizeKnown ? f.percentText : QString("?"));
    bar_->setProgress(f.percent, f.sizeKnown);
    button_->setText(f.ended ? "OK" : "Cancel");
    // Once ended the window stays ended: a late update never brings Cancel back.
    if (wasEnded) {
        fields_.ended = true;
        button_->setText("OK");
    }
}

void TransferWindow::reject() {
    if (fields_.ended)
        emit closeRequested();
    else
        emit cancelRequested();
}

void TransferWindow::closeEvent(QCloseEvent* event) {
    // Ignored so that Qt does not hide the window; reject() only signals, and the owner decides
    // what happens.
    event->ignore();
    reject();
}

}  // namespace orv::gui
