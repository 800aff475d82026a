/*
 * Edits the byte string that one mapped key sends. The constructor resolves the key's slot once.
 * showPlane fills the field from the map for the plane that the Shifted box selects, and accept
 * decodes the field and writes it back with setSlot. A key with no slot shows an empty field and
 * is accepted without touching the map. A field that does not decode shows a message and keeps the
 * dialog open, with the map unchanged.
 */
#include "gui/prefs/KeyDefinitionDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/widgets/MessageBox.h"
#include "gui/window/Help.h"

namespace orv::gui {

KeyDefinitionDialog::KeyDefinitionDialog(keyboard::KeyMap& map, int virtualKey, QWidget* parent)
    : QDialog(parent), map_(map), slot_(slotOf(virtualKey)) {
    setWindowTitle("Key Definition");
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(keyName(virtualKey), this);
    name->setObjectName("keyName");
    layout->addWidget(name);

    auto* form = new QFormLayout;
    field_ = new QLineEdit(this);
    field_->setObjectName("defineKey");
    field_->setMaxLength(keyboard::kMaxDefinitionFieldLength);
    form->addRow("Define Key:", field_);
    layout->addLayout(form);

    shifted_ = new QCheckBox("Shifted", this);
    // The box is shown only for 112..123. When it is hidden it stays unchecked, so plane() is
    // Unshifted for every other key.
    shifted_->setVisible(hasShiftedPlane(virtualKey));
    layout->addWidget(shifted_);
    // Switching planes reloads the field from the map, so text typed for the other plane but not
    // yet accepted is replaced.
    connect(shifted_, &QCheckBox::toggled, this, [this] { showPlane(); });

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &KeyDefinitionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KeyDefinitionDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });
    layout->addWidget(buttons);

    // Fills the field once at opening; the box starts unchecked, so this shows the unshifted
    // definition.
    showPlane();
}

// Worked values: Page Up (33) gives slot 0, Down (40) slot 7, Insert (45) slot 12, Num 0 (96) slot
// 15, Num + (107) slot 26, Num - (109) slot 28 and F12 (123) slot 42. The keypad Enter code is
// tested first and gets its own slot constant.
int KeyDefinitionDialog::slotOf(int k) {
    if (k == kKeypadEnterKey) return keyboard::KeyMap::kKeypadEnterSlot;
    if ((k >= 33 && k <= 40) || k == 45) return k - 33;
    if ((k >= 96 && k <= 107) || (k >= 109 && k <= 123)) return k - 81;
    return -1;
}

QString KeyDefinitionDialog::keyName(int k) {
    switch (k) {
        case 33:
            return "Page Up";
        case 34:
            return "Page Down";
        case 35:
            return "End";
        case 36:
            return "Home";
        case 37:
            return "Left";
        case 38:
            return "Up";
        case 39:
            return "Right";
        case 40:
            return "Down";
        case 45:
            return "Insert";
        case kKeypadEnterKey:
            return "Num Enter";
        case 106:
            return "Num *";
        case 107:
            return "Num +";
        case 109:
            return "Num -";
        case 110:
            return "Num Del";
        case 111:
            return "Num /";
        default:
            break;
    }
    // Digits and function keys are named by arithmetic after the switch: 100 gives "Num 4" and 123
    // gives "F12". A code outside every range gets an empty name.
    if (k >= 96 && k <= 105) return QString("Num %1").arg(k - 96);
    if (k >= 112 && k <= 135) return QString("F%1").arg(k - 111);
    return {};
}

keyboard::KeyMap::Plane KeyDefinitionDialog::plane() const {
    return shifted_->isChecked() ? keyboard::KeyMap::Plane::Shifted
                                 : keyboard::KeyMap::Plane::Unshifted;
}

void KeyDefinitionDialog::showPlane() {
    if (slot_ < 0) return;
    field_->setText(QString::fromLatin1(keyboard::keyDefinitionText(map_.slot(plane(), slot_))));
}

void KeyDefinitionDialog::accept() {
    // The display form is plain ASCII; anything else typed is read as Latin-1 bytes.
    const QByteArray typed = field_->text().toLatin1();
    const keyboard::DecodedDefinition decoded = keyboard::decodeKeyDefinition(
        std::string_view(typed.constData(), static_cast<size_t>(typed.size())));
    // The typed text is not stored, and the dialog stays open so the user can correct it.
    if (!decoded.ok) {
        MessageRequest r;
        r.text = keyboard::kInvalidHexMessage;
        r.caption = keyboard::kInvalidHexCaption;
        r.beep = true;
        showMessage(this, r);
        return;
    }
    if (slot_ >= 0) map_.setSlot(plane(), slot_, decoded.bytes);
    QDialog::accept();
}

}  // namespace orv::gui
