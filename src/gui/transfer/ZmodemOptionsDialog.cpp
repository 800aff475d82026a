/*
 * Edits the four ZMODEM switches of a SessionEntry held by reference. Each nonzero field starts
 * its box checked, and only accept() writes back, as 1 or 0, so Cancel leaves the entry as it was.
 * The entry must outlive the dialog.
 */
#include "gui/transfer/ZmodemOptionsDialog.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "gui/widgets/DialogButtons.h"

namespace orv::gui {

ZmodemOptionsDialog::ZmodemOptionsDialog(book::SessionEntry& entry, QWidget* parent)
    : QDialog(parent), entry_(entry) {
    setObjectName("ZMODEMOPTION");
    setWindowTitle("ZMODEM Options");
    auto* layout = new QVBoxLayout(this);
    // Example: a stored value of 2 shows checked and is saved back as 1 on OK.
    const auto check = [&](const char* text, int id, int16_t value) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::number(id));
        box->setChecked(value != 0);
        layout->addWidget(box);
        return box;
    };
    skip_ = check("Send skip if file exists", 102, entry_.zmodem_skip_existing);
    crash_ = check("Crash recover", 103, entry_.zmodem_crash_recover);
    segmented_ = check("Segmented streaming", 104, entry_.zmodem_segmented);
    escape_ = check("Escape control", 105, entry_.zmodem_escape_control);
    // Appends OK, Cancel and Help; OK reaches accept() below.
    addOkCancelHelp(this, layout, kHelpContext);
}

void ZmodemOptionsDialog::accept() {
    entry_.zmodem_skip_existing = skip_->isChecked() ? 1 : 0;
    entry_.zmodem_crash_recover = crash_->isChecked() ? 1 : 0;
    entry_.zmodem_segmented = segmented_->isChecked() ? 1 : 0;
    entry_.zmodem_escape_control = escape_->isChecked() ? 1 : 0;
    QDialog::accept();
}

}  // namespace orv::gui
