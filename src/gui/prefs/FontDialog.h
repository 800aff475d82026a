#pragma once
// "Font" (dialog resource "FONTDLG"): the system's fixed-pitch families, their sizes ("%2d" points;
// the standard sizes for a scalable family) and scripts (the LOGFONTA character set; "OEM/DOS"
// shows bytes 128..255 as CP437). Picking a family, a size or a script applies all three to the
// font at once. OK keeps exactly what the dialog shows (nothing changes when it shows what it
// opened with); Cancel restores face, width, height and character set exactly.

#include <QDialog>

#include "book/SessionEntry.h"

class QComboBox;
class QLabel;
class QListWidget;

namespace orv::gui {

class FontDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 180;

    // Edits `font` in place; dpi is the screen's vertical resolution (0: the primary screen's).
    FontDialog(book::LogFont& font, int dpi = 0, QWidget* parent = nullptr);

    QListWidget* families() const { return families_; }
    QComboBox* sizes() const { return sizes_; }
    QComboBox* scripts() const { return scripts_; }
    QLabel* sample() const { return sample_; }
    int dpi() const { return dpi_; }

    // The monospaced families of the system, sorted (the system's fixed font when none is found).
    static QStringList fixedPitchFamilies();

  public slots:
    void accept() override;
    void reject() override;

  private:
    // The family, size and script the dialog shows.
    struct Shown {
        QString family;
        int points = 0;
        QString script;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;
    void fillSizesAndScripts();
    void applySize();
    void restoreOriginal();
    QString selectedFamily() const;

    book::LogFont& font_;
    book::LogFont original_;
    Shown opened_;
    int dpi_;
    QListWidget* families_ = nullptr;
    QComboBox* sizes_ = nullptr;
    QComboBox* scripts_ = nullptr;
    QLabel* sample_ = nullptr;
};

// Opens the font dialog on `font`; true for OK (the font holds the choice), false for Cancel (the
// font is as it was).
bool showFontDialog(QWidget* owner, book::LogFont& font);

}  // namespace orv::gui
