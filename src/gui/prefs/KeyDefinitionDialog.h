#pragma once
// "Key Definition" (dialog resource "KEYFUNCTION"): the string one mapped key sends, shown and
// typed in the display form (^X for control bytes, \hh for bytes from 127 on), in the unshifted
// plane or, for F1..F12, the shifted one. OK stores the decoded string in the live map.

#include <QDialog>

#include "keyboard/KeyMap.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace orv::gui {

class KeyDefinitionDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 370;
    // The editor's "Etr" button: keypad Enter, slot 8.
    static constexpr int kKeypadEnterKey = 41;

    KeyDefinitionDialog(keyboard::KeyMap& map, int virtualKey, QWidget* parent = nullptr);

    // The map slot of a mapped key (Etr, 33..40, 45, 96..107, 109..123), or -1.
    static int slotOf(int virtualKey);
    static bool hasShiftedPlane(int virtualKey) { return virtualKey >= 112 && virtualKey <= 123; }
    // The key's name as the keyboard reports it ("Page Up", "Num 5", "F1").
    static QString keyName(int virtualKey);

    QLineEdit* definitionField() const { return field_; }
    QCheckBox* shiftedBox() const { return shifted_; }

  public slots:
    void accept() override;

  private:
    keyboard::KeyMap::Plane plane() const;
    void showPlane();

    keyboard::KeyMap& map_;
    int slot_;
    QLineEdit* field_;
    QCheckBox* shifted_;
};

}  // namespace orv::gui
