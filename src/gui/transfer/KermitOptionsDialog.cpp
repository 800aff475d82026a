/*
 * Edits the entry's Kermit packet size and eight-bit prefix flag, writing both to the entry only
 * in accept once the size is in range.
 */
#include "gui/transfer/KermitOptionsDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/widgets/DialogButtons.h"
#include "gui/widgets/MessageBox.h"

namespace orv::gui {

KermitOptionsDialog::KermitOptionsDialog(book::SessionEntry& entry, QWidget* parent)
    : QDialog(parent), entry_(entry) {
    setObjectName("KERMITOPTION");
    setWindowTitle("Kermit options");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const int stored = entry_.kermit_packet_size;
    // A stored size of 0 is shown as 1024, so OK without edits writes 1024 into the entry.
    size_ = new QLineEdit(QString::number(stored == 0 ? 1024 : stored), this);
    size_->setObjectName("101");
    size_->setMaxLength(6);
    form->addRow("Packet size:", size_);
    layout->addLayout(form);
    prefix_ = new QCheckBox("Eightbit prefixing", this);
    prefix_->setObjectName("102");
    prefix_->setChecked(entry_.kermit_8bit_prefix != 0);
    layout->addWidget(prefix_);
    addOkCancelHelp(this, layout, kHelpContext);
}

void KermitOptionsDialog::accept() {
    bool ok = false;
    const int size = size_->text().trimmed().toInt(&ok);
    // Non-numeric or out-of-range text, e.g. "64" or "9025", beeps and keeps the dialog open with
    // the entry untouched; the upper limit also keeps the cast to int16 lossless.
    if (!ok || size < kMinPacket || size > kMaxPacket) {
        showMessage(this, {.text = kKermitSizeMessage, .beep = true});
        return;
    }
    entry_.kermit_packet_size = static_cast<int16_t>(size);
    entry_.kermit_8bit_prefix = prefix_->isChecked() ? 1 : 0;
    QDialog::accept();
}

}  // namespace orv::gui
