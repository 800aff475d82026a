/*
 * Builds the quick-connect dialog: an editable combo box filled with the recent hosts, a greyed
 * hint about the host[:port] form, and Connect and Cancel buttons. host() gives the trimmed field
 * text. Connect accepts the dialog only when that text is non-empty.
 */
#include "gui/window/QuickConnectDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::gui {

QuickConnectDialog::QuickConnectDialog(const QStringList& recentHosts, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Quick Connect");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    host_ = new QComboBox(this);
    host_->setEditable(true);
    // NoInsert keeps a typed host out of the drop-down list when Enter is pressed, so the list
    // holds only the recentHosts given.
    host_->setInsertPolicy(QComboBox::NoInsert);
    host_->addItems(recentHosts);
    // Index -1 leaves the field empty, so the placeholder shows instead of the first recent host.
    host_->setCurrentIndex(-1);
    host_->lineEdit()->setPlaceholderText("host[:port]");
    host_->setMinimumWidth(260);
    form->addRow("&Host:", host_);
    layout->addLayout(form);
    auto* hint = new QLabel(
        "A name or address, with :port when not the protocol's own;\n"
        "an IPv6 address with a port in brackets: [::1]:2323",
        this);
    hint->setEnabled(false);
    layout->addWidget(hint);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("Connect", QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A blank field keeps the dialog open: "  " trims to "", and Connect then does nothing.
        if (!host().isEmpty()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString QuickConnectDialog::host() const { return host_->currentText().trimmed(); }

}  // namespace orv::gui
