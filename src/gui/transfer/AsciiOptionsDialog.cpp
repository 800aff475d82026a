/*
 * Edits the ASCII transfer fields of a session entry through one checkbox and four line edits, all
 * loaded from the referenced entry in the constructor. The entry is written only in accept, after
 * both delay fields parse; otherwise the dialog stays open and the entry is unchanged.
 */
#include "gui/transfer/AsciiOptionsDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <optional>

#include "gui/widgets/DialogButtons.h"
#include "gui/widgets/MessageBox.h"

namespace orv::gui {

namespace {

// The two stored bytes up to the first NUL, as typed.
QString charsText(const std::array<uint8_t, 2>& c) {
    // Example: stored {'^','M'} gives "^M", {'X',0} gives "X" and {0,'M'} gives an empty string,
    // since reading stops at the first zero.
    QByteArray bytes;
    for (uint8_t b : c) {
        if (b == 0) break;
        bytes.append(static_cast<char>(b));
    }
    return QString::fromLatin1(bytes);
}

std::array<uint8_t, 2> charsOf(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    // Unused places stay zero, so "" stores {0,0} and "A" stores {'A',0}; anything past two bytes
    // is dropped.
    std::array<uint8_t, 2> out{0, 0};
    for (int i = 0; i < 2 && i < bytes.size(); ++i) out[i] = static_cast<uint8_t>(bytes[i]);
    return out;
}

// A delay in milliseconds: a number that fits the stored signed 16 bits and is not negative.
std::optional<int16_t> delayOf(const QString& text) {
    bool ok = false;
    // Surrounding spaces are allowed: " 250 " gives 250, while "-1", "abc" and "40000" (above
    // 32767) give nullopt.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > INT16_MAX) return std::nullopt;
    return static_cast<int16_t>(value);
}

}  // namespace

AsciiOptionsDialog::AsciiOptionsDialog(book::SessionEntry& entry, QWidget* parent)
    : QDialog(parent), entry_(entry) {
    setObjectName("ASCIIOPTIONS");
    setWindowTitle("ASCII Transfer Options");
    auto* layout = new QVBoxLayout(this);
    strip_ = new QCheckBox("Strip linefeed when sending", this);
    strip_->setObjectName("101");
    strip_->setChecked(entry_.ascii_strip_lf != 0);
    layout->addWidget(strip_);
    auto* form = new QFormLayout;
    const auto edit = [&](const char* label, int id, const QString& text, int maxLength) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QString::number(id));
        e->setMaxLength(maxLength);
        form->addRow(label, e);
        return e;
    };
    start_ = edit("Character to initiate transfer", 102, charsText(entry_.ascii_start_char), 2);
    end_ = edit("Character to end file transfer", 103, charsText(entry_.ascii_end_char), 2);
    // Added before the inter-character field, so the form shows the line delay first although its
    // id is higher.
    lineDelay_ = edit("Inter-line delay (msec)", 105, QString::number(entry_.ascii_line_delay), 6);
    charDelay_ =
        edit("Inter-character delay (msec)", 104, QString::number(entry_.ascii_char_delay), 6);
    layout->addLayout(form);
    addOkCancelHelp(this, layout, kHelpContext);
}

void AsciiOptionsDialog::accept() {
    const auto line = delayOf(lineDelay_->text());
    const auto character = delayOf(charDelay_->text());
    if (!line || !character) {
        showMessage(this, {.text = kAsciiDelayMessage, .beep = true});
        return;
    }
    // Reached only when both delays are valid, so the entry gets all five fields together or none
    // of them.
    entry_.ascii_strip_lf = strip_->isChecked() ? 1 : 0;
    entry_.ascii_start_char = charsOf(start_->text());
    entry_.ascii_end_char = charsOf(end_->text());
    entry_.ascii_line_delay = *line;
    entry_.ascii_char_delay = *character;
    QDialog::accept();
}

}  // namespace orv::gui
