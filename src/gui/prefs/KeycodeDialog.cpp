/*
 * Shows, without editing anything, the character a key of the editor's keyboard produces under
 * each modifier. The radio buttons call display, which asks characterOf for the code and fills the
 * two labels. characterOf works from letter and digit arithmetic, a few fixed cases and the
 * punctuation table. It returns -1 where a combination types nothing, and then both labels are
 * left empty.
 */
#include "gui/prefs/KeycodeDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/window/Help.h"

namespace orv::gui {

namespace {

// One punctuation key: its code, its unshifted and shifted characters, and its Ctrl character, or
// -1 for none.
struct Punctuation {
    int key;
    char plain, shifted;
    int control;
};

constexpr Punctuation kPunctuation[] = {
    {186, ';', ':', -1},  {187, '=', '+', -1}, {188, ',', '<', -1},  {189, '-', '_', 31},
    {190, '.', '>', -1},  {191, '/', '?', -1}, {192, '`', '~', -1},  {219, '[', '{', 27},
    {220, '\\', '|', 28}, {221, ']', '}', 29}, {222, '\'', '"', -1},
};

// Indexed by digit: '0' (48) shifted gives ')' and '1' shifted gives '!'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// "^C" for control characters, the character itself otherwise.
QString shown(int c) {
    if (c < 0) return {};
    // A control code is shown as a caret followed by the code plus 64: 1 gives ^A, 0 gives ^@ and
    // 30 gives ^^.
    if (c < 32) return QString("^") + QChar(c + 64);
    if (c == 127) return "^?";
    return QString(QChar(c));
}

}  // namespace

KeycodeDialog::KeycodeDialog(int virtualKey, QWidget* parent) : QDialog(parent), key_(virtualKey) {
    setWindowTitle("Keycode");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* radios = new QVBoxLayout(group);
    unshifted_ = new QRadioButton("Unshifted", group);
    shifted_ = new QRadioButton("Shifted", group);
    control_ = new QRadioButton("Control", group);
    radios->addWidget(unshifted_);
    radios->addWidget(shifted_);
    radios->addWidget(control_);
    layout->addWidget(group);

    auto* form = new QFormLayout;
    code_ = new QLabel(this);
    value_ = new QLabel(this);
    form->addRow("Ascii Code:", code_);
    form->addRow("Ascii Value:", value_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });
    layout->addWidget(buttons);

    // Only the button that turns on redraws; the button turning off reports false and is skipped.
    connect(unshifted_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) display(Modifier::None);
    });
    connect(shifted_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) display(Modifier::Shift);
    });
    connect(control_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) display(Modifier::Control);
    });
    // This is checked after the connections exist, so its toggled signal fills both labels for the
    // unshifted case.
    unshifted_->setChecked(true);
}

bool KeycodeDialog::isCharacterKey(int k) {
    return k == 8 || k == 9 || k == 13 || k == 27 || k == 32 || (k >= 48 && k <= 57) ||
           (k >= 65 && k <= 90) || (k >= 186 && k <= 192) || (k >= 219 && k <= 222);
}

int KeycodeDialog::characterOf(int k, Modifier m) {
    const bool shift = m == Modifier::Shift, ctrl = m == Modifier::Control;
    // Letters: 'A' (65) gives 97 plain, 65 with Shift and 1 with Ctrl, which is shown as ^A with
    // value 1.
    if (k >= 65 && k <= 90) return ctrl ? k - 64 : shift ? k : k + 32;
    if (k >= 48 && k <= 57) {
        // With Ctrl, only '2' and '6' type something (0 and 30); every other digit gives -1.
        if (ctrl) return k == '2' ? 0 : k == '6' ? 30 : -1;
        return shift ? kShiftedDigits[k - 48] : k;
    }
    switch (k) {
        case 8:
            return ctrl ? 127 : 8;
        case 9:
            return ctrl ? -1 : 9;
        case 13:
            return ctrl ? 10 : 13;
        case 27:
            return 27;
        case 32:
            return 32;
        default:
            break;
    }
    for (const Punctuation& p : kPunctuation)
        if (p.key == k) return ctrl ? p.control : shift ? p.shifted : p.plain;
    return -1;
}

QRadioButton* KeycodeDialog::button(Modifier m) const {
    return m == Modifier::Shift ? shifted_ : m == Modifier::Control ? control_ : unshifted_;
}

QString KeycodeDialog::codeText() const { return code_->text(); }
QString KeycodeDialog::valueText() const { return value_->text(); }

void KeycodeDialog::display(Modifier m) {
    const int c = characterOf(key_, m);
    code_->setText(shown(c));
    // The value is hexadecimal with no prefix: Backspace with Ctrl gives 127, shown as ^? and 7f.
    value_->setText(c < 0 ? QString() : QString::number(c, 16));
}

}  // namespace orv::gui
