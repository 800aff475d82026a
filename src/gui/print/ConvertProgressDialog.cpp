/*
 * A window-modal progress window with a label, a 0..100 bar and a Cancel button. The button,
 * Escape and closing the window all reach cancel, since reject is overridden, and cancel hides the
 * window and emits cancelled once.
 */
#include "gui/print/ConvertProgressDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orv::gui {

ConvertProgressDialog::ConvertProgressDialog(QWidget* owner, const QString& fileName)
    : QDialog(owner) {
    setObjectName("ConvertProgress");
    setWindowTitle("Convert");
    // Window-modal: input to the owner's window is blocked, but that window still repaints.
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel("Converting " + fileName, this);
    layout->addWidget(label_);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    layout->addWidget(bar_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConvertProgressDialog::cancel);
}

void ConvertProgressDialog::setPercent(int percent) {
    // Repeated equal percentages skip setValue.
    if (percent != bar_->value()) bar_->setValue(percent);
}

QString ConvertProgressDialog::text() const { return label_->text(); }

int ConvertProgressDialog::percent() const { return bar_->value(); }

void ConvertProgressDialog::cancel() {
    // Only the first cancel counts, so cancelled is emitted once even if both the button and
    // reject lead here.
    if (cancelled_) return;
    cancelled_ = true;
    hide();
    emit cancelled();
}

}  // namespace orv::gui
