#pragma once
// "Keymap Editor" (dialog resource "KEYMAP"): an on-screen keyboard whose buttons carry the
// virtual-key codes. A mapped key opens "Key Definition", a character key the read-only "Keycode"
// display. The dialog edits the live map of the current terminal type in place; OK writes it over
// the type's user map in telnet.kbd, Default reads the type's default map into it.

#include <QDialog>
#include <filesystem>

#include "keyboard/KeyMap.h"

class QAbstractButton;
class QGridLayout;

namespace orv::gui {

class KeymapEditor : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 250;

    // Opening reads the user map of the type into the live map (creating telnet.kbd with
    // zero-filled maps when there is none).
    KeymapEditor(keyboard::KeyMap& liveMap, std::filesystem::path dataFolder, int terminalType,
                 QWidget* parent = nullptr);

    // The first on-screen key carrying the virtual-key code, or null.
    QAbstractButton* keyButton(int virtualKey) const;
    QAbstractButton* defaultButton() const { return default_; }

  public slots:
    void accept() override;

  private:
    void keyClicked(int virtualKey);
    void addKeyRow(QGridLayout* grid, int row, const struct OnScreenKey* keys, int count);

    keyboard::KeyMap& map_;
    std::filesystem::path folder_;
    int type_;
    QAbstractButton* default_ = nullptr;
};

}  // namespace orv::gui
