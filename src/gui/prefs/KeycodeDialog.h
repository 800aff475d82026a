#pragma once
// "Keycode" (dialog resource "Keycode"): what a character key of the Keymap Editor's keyboard types
// with no modifier, with Shift or with Ctrl held. Read-only: character keys are not in the key map.

#include <QDialog>

class QLabel;
class QRadioButton;

namespace orv::gui {

class KeycodeDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 440;
    enum class Modifier { None, Shift, Control };

    explicit KeycodeDialog(int virtualKey, QWidget* parent = nullptr);

    // A character key of the editor's keyboard: Backspace, Tab, Enter, Esc, Space, digits,
    // letters and punctuation (186..192, 219..222).
    static bool isCharacterKey(int virtualKey);
    // The character the key types on a US keyboard with the modifier held, or -1 for none.
    static int characterOf(int virtualKey, Modifier modifier);

    QRadioButton* button(Modifier m) const;
    QString codeText() const;   // "Ascii Code:"
    QString valueText() const;  // "Ascii Value:", hexadecimal

  private:
    void display(Modifier m);

    int key_;
    QRadioButton* unshifted_;
    QRadioButton* shifted_;
    QRadioButton* control_;
    QLabel* code_;
    QLabel* value_;
};

}  // namespace orv::gui
