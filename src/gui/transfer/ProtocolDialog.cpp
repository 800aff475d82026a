/*
 * Chooses the entry's transfer protocol from a list whose row numbers are the protocol numbers,
 * plus the error limit, backup and binary switches. protocol_ starts from the entry and follows
 * the list; the Options button opens the ASCII, Kermit or Zmodem dialog on the same entry, and
 * those dialogs write the entry on their own OK, independent of this dialog's OK or Cancel. accept
 * checks the error limit, stores the fields and may send a Telnet request through the links
 * callbacks.
 */
#include "gui/transfer/ProtocolDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/transfer/AsciiOptionsDialog.h"
#include "gui/transfer/KermitOptionsDialog.h"
#include "gui/transfer/ZmodemOptionsDialog.h"
#include "gui/widgets/DialogButtons.h"
#include "gui/widgets/MessageBox.h"

namespace orv::gui {

namespace {
constexpr int kAscii = 0;
constexpr int kKermit = 1;
constexpr int kZmodem = 2;
constexpr int kDefaultMaxErrors = 5;

// Matches the rows of protocolNames, 0 to 2; any other stored number has no row and no options
// dialog.
bool hasOptions(int protocol) { return protocol >= kAscii && protocol <= kZmodem; }
}  // namespace

const QStringList& ProtocolDialog::protocolNames() {
    static const QStringList names{"ASCII", "KERMIT", "ZMODEM"};
    return names;
}

QString ProtocolDialog::binaryWarning() {
    return QStringList{"Enable BINARY option only if you are about to",
                       "up/download a file using xmodem/ymodem protocol.",
                       "Disable this option after the file transfer is complete.",
                       "Otherwise output to screen would not appear right"}
        .join('\n');
}

ProtocolDialog::ProtocolDialog(book::SessionEntry& entry, ProtocolDialogLinks links,
                               QWidget* parent)
    : QDialog(parent), entry_(entry), links_(std::move(links)), protocol_(entry.transfer_protocol) {
    setObjectName("PROTODLG");
    setWindowTitle("Protocol Preference");
    // The default goes into the entry during construction, so it remains even if the dialog is
    // cancelled.
    if (entry_.max_errors == 0) entry_.max_errors = kDefaultMaxErrors;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("File transfer protocols:", this));
    list_ = new QListWidget(this);
    list_->setObjectName("3007");
    list_->addItems(protocolNames());
    // The height fits four rows of the first row's height plus the top and bottom frame.
    list_->setMaximumHeight(list_->sizeHintForRow(0) * 4 + 2 * list_->frameWidth());
    // Numbers without a place in the list (they come from entry files) show no selection.
    list_->setCurrentRow(hasOptions(protocol_) ? protocol_ : -1);
    layout->addWidget(list_);

    auto* form = new QFormLayout;
    errors_ = new QLineEdit(QString::number(entry_.max_errors), this);
    errors_->setObjectName("255");
    // The validator allows 0, but accept still rejects it.
    errors_->setValidator(new QIntValidator(0, UINT16_MAX, errors_));
    form->addRow("Maximum number of errors:", errors_);
    backup_ = new QCheckBox(this);
    backup_->setObjectName("256");
    backup_->setChecked(entry_.keep_backup != 0);
    form->addRow("Keep backup:", backup_);
    layout->addLayout(form);
    binary_ = new QCheckBox("Binary", this);
    binary_->setObjectName("101");
    binary_->setChecked(entry_.telnet_binary != 0);
    layout->addWidget(binary_);

    auto* row = new QHBoxLayout;
    defDir_ = new QPushButton("Def. Dir..", this);
    defDir_->setObjectName("301");
    options_ = new QPushButton("Options..", this);
    options_->setObjectName("3006");
    options_->setEnabled(hasOptions(protocol_));
    for (QPushButton* b : {defDir_, options_}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);
    addOkCancelHelp(this, layout, kHelpContext);

    // Connected after the initial setCurrentRow, so building the list does not run selected;
    // protocol_ already holds the entry's value.
    connect(list_, &QListWidget::currentRowChanged, this, &ProtocolDialog::selected);
    connect(options_, &QPushButton::clicked, this, &ProtocolDialog::openOptions);
    connect(defDir_, &QPushButton::clicked, this, [this] {
        if (links_.openDefaultDirectory) links_.openDefaultDirectory();
    });
}

void ProtocolDialog::selected(int row) {
    // Row -1 keeps the last protocol, so a list without a current row changes neither protocol_
    // nor the Options button.
    if (row < 0) return;
    protocol_ = row;
    options_->setEnabled(hasOptions(protocol_));
}

void ProtocolDialog::openOptions() {
    std::unique_ptr<QDialog> dialog;
    switch (protocol_) {
        case kAscii:
            dialog = std::make_unique<AsciiOptionsDialog>(entry_, this);
            break;
        case kKermit:
            dialog = std::make_unique<KermitOptionsDialog>(entry_, this);
            break;
        case kZmodem:
            dialog = std::make_unique<ZmodemOptionsDialog>(entry_, this);
            break;
        default:
            return;
    }
    // Runs modally; the unique_ptr deletes the dialog when this method returns.
    dialog->exec();
}

void ProtocolDialog::accept() {
    bool ok = false;
    const uint value = errors_->text().trimmed().toUInt(&ok);
    // Accepts 1 to 65535; an empty field, 0 or non-numeric text beeps and leaves the dialog open
    // with nothing stored.
    if (!ok || value == 0 || value > UINT16_MAX) {
        showMessage(this, {.text = kMaxErrorsMessage, .beep = true});
        return;
    }
    // Read before telnet_binary is overwritten below, so a change of the switch can still be
    // detected.
    const bool binaryBefore = entry_.telnet_binary != 0;
    const bool binaryNow = binary_->isChecked();
    entry_.transfer_protocol = static_cast<int16_t>(protocol_);
    entry_.max_errors = static_cast<uint16_t>(value);
    entry_.keep_backup = backup_->isChecked() ? 1 : 0;
    entry_.telnet_binary = binaryNow ? 1 : 0;
    // The warning appears on every OK with Binary checked, not only when it was just turned on.
    if (binaryNow)
        showMessage(
            this,
            {.text = binaryWarning(), .caption = "Warning", .icon = QMessageBox::Information});
    // The request goes out only on a change, while connected, and when both callbacks are set;
    // connected is tested for being set before it is called.
    if (binaryNow != binaryBefore && links_.connected && links_.connected() && links_.sendTelnet) {
        const char verb = static_cast<char>(binaryNow ? 253 : 254);  // DO, DONT
        // Three bytes: 0xFF, the verb and a zero byte, built as QByteArray(1, '\0') because a '\0'
        // inside a literal would end the string.
        links_.sendTelnet(QByteArray{"\xff", 1} + verb + QByteArray(1, '\0'));
    }
    QDialog::accept();
}

}  // namespace orv::gui
