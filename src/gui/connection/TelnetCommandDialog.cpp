/*
 * Offers fifteen Telnet command names in a combo box and, on Send, passes the chosen one to the
 * session as a byte code. Close only rejects the dialog.
 */
#include "gui/connection/TelnetCommandDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/Session.h"

namespace orv::gui {

TelnetCommandDialog::TelnetCommandDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName("TELNETCOMMAND");
    setWindowTitle("Send telnet command");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel("Select a telnet command and click on send to transmit it:", this));
    list_ = new QComboBox(this);
    list_->setObjectName("101");
    // The order matters: an item's code is kFirstCode plus its index, so EOF at index 0 is 236,
    // Break at index 7 is 243 and Sub-negotiation at index 14 is 250.
    list_->addItems({"EOF", "Suspend", "Abort Process", "EOR", "End of Sub-negotiation", "NOP",
                     "Data mark", "Break", "Interrupt Process", "Abort output", "Are you there",
                     "Erase char func", "Erase line func", "Go ahead", "Sub-negotiation"});
    list_->setCurrentIndex(0);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* sendButton = buttons->addButton("Send", QDialogButtonBox::AcceptRole);
    sendButton->setDefault(true);
    buttons->addButton("Close", QDialogButtonBox::RejectRole);
    connect(sendButton, &QPushButton::clicked, this, &TelnetCommandDialog::send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TelnetCommandDialog::send() {
    const int index = list_->currentIndex();
    // With no current item the index is -1 and nothing is sent, though the dialog still closes.
    if (index >= 0) session_.sendTelnetCommand(static_cast<uint8_t>(kFirstCode + index));
    accept();
}

}  // namespace orv::gui
