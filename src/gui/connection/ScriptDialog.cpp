/*
 * Shows a script's progress with one button whose effect depends on running_. While the script
 * runs it cancels, and after finish or a cancel it closes the dialog. A failed finish leaves the
 * status text as it was.
 */
#include "gui/connection/ScriptDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::gui {

ScriptDialog::ScriptDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("SCRIPTDLG");
    setWindowTitle("Script");
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel("Executing script", this);
    status_->setMinimumWidth(220);
    layout->addWidget(status_);
    auto* row = new QHBoxLayout;
    button_ = new QPushButton("Cancel", this);
    button_->setObjectName("300");
    row->addStretch();
    row->addWidget(button_);
    row->addStretch();
    layout->addLayout(row);
    connect(button_, &QPushButton::clicked, this, &ScriptDialog::reject);
}

void ScriptDialog::finish(bool success) {
    running_ = false;
    if (success) {
        status_->setText("Script complete");
        button_->setText("OK");
    }
}

QString ScriptDialog::statusText() const { return status_->text(); }

void ScriptDialog::reject() {
    // Once the script has ended or was already cancelled, reject closes the dialog as usual.
    if (!running_) {
        QDialog::reject();
        return;
    }
    // The window stays until the script reports its end.
    running_ = false;
    status_->setText("Script cancelled");
    emit cancelled();
}

}  // namespace orv::gui
