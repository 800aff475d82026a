/*
 * Lays out a headline label, a status label and a centred Cancel button. setProgress replaces both
 * texts, and headline and status read them back. Cancel, Escape and the close box all reach
 * reject, which emits cancelled before the dialog closes.
 */
#include "gui/connection/ConnectProgressDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::gui {

ConnectProgressDialog::ConnectProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("INTERNETCONNECT");
    setWindowTitle("Telnet connection");
    auto* layout = new QVBoxLayout(this);
    headline_ = new QLabel(this);
    headline_->setObjectName("4");
    status_ = new QLabel(this);
    status_->setObjectName("6");
    headline_->setMinimumWidth(260);
    layout->addWidget(headline_);
    layout->addWidget(status_);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("300");
    row->addStretch();
    row->addWidget(cancel);
    row->addStretch();
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &ConnectProgressDialog::reject);
}

void ConnectProgressDialog::setProgress(const QString& headline, const QString& status) {
    headline_->setText(headline);
    status_->setText(status);
}

QString ConnectProgressDialog::headline() const { return headline_->text(); }
QString ConnectProgressDialog::status() const { return status_->text(); }

// Emitted before QDialog::reject hides the dialog and sets the Rejected result.
void ConnectProgressDialog::reject() {
    emit cancelled();
    QDialog::reject();
}

}  // namespace orv::gui
