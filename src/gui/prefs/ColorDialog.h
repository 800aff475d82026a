#pragma once
// "Color" (dialog resource "Color"): the background and text colours of a record, set with red,
// green and blue scroll bars (line arrows wrap around within a byte) or with the 16 palette
// buttons, or back to the built-in pair with "Default". OK stores the pair and default_colors in
// the record; Cancel changes nothing.

#include <QDialog>

#include "prefs/ColorChoice.h"

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace orv::book {
struct SessionEntry;
}

namespace orv::gui {

class ColorDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 240;

    ColorDialog(book::SessionEntry& record, prefs::ColorPair start, QWidget* parent = nullptr);

    const prefs::ColorChoice& choice() const { return choice_; }
    QListWidget* itemList() const { return items_; }
    QScrollBar* bar(prefs::ColorChoice::Channel c) const { return bars_[c]; }
    QLabel* value(prefs::ColorChoice::Channel c) const { return values_[c]; }
    QPushButton* paletteButton(int button) const { return palette_[button - 1]; }  // 1..16
    QPushButton* defaultButton() const { return default_; }
    QFrame* sample() const { return sample_; }

  public slots:
    void accept() override;

  private:
    void barAction(prefs::ColorChoice::Channel c, int action);
    void showSelected();

    book::SessionEntry& record_;
    prefs::ColorChoice choice_;
    QListWidget* items_ = nullptr;
    QScrollBar* bars_[3] = {};
    QLabel* values_[3] = {};
    QPushButton* palette_[16] = {};
    QPushButton* default_ = nullptr;
    QFrame* sample_ = nullptr;
};

}  // namespace orv::gui
