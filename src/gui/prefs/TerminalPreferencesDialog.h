#pragma once
// "Terminal Preferences" (dialog resource "TELNETTERM"): the terminal type and ID, width and
// height, scroll range, the check boxes and the resize mode of a record, with "Keyboard..",
// "Color.." and "Font.." for the key map, the colours and the font. OK checks, stores and applies
// what a live session takes at once.

#include <QDialog>

#include "session/TerminalPreferences.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace orv::session {
class Session;
class Settings;
}  // namespace orv::session

namespace orv::gui {

class TerminalPreferencesDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 170;
    static constexpr int kCharsetId = 300;

    // Edits `record` (the working entry, or the entry the Telnetbook edits); the session is the
    // live one (its terminal, key map and data folder), the settings receive "scroll".
    TerminalPreferencesDialog(book::SessionEntry& record, session::Session& session,
                              session::Settings& settings, QWidget* parent = nullptr);

    // The control of a dialog id (120 list, 9 ID, 13 height, 200 scroll range, check boxes and
    // radio buttons by their ids, 20/22/23 the buttons, kCharsetId the character set), or null.
    QWidget* control(int id) const;
    // What the last accepted OK asked of the main window.
    const session::PrefsOutcome& outcome() const { return outcome_; }
    const session::PrefsForm& form() const { return form_; }

  public slots:
    void accept() override;
    void reject() override;

  signals:
    // The font or the colours of the record changed (the view applies them at once).
    void lookChanged();

  private:
    void buildControls();
    void readControls();
    void typeChosen(int row);
    void scrollRangeEdited(const QString& text);
    void openKeyboard();
    void openColor();
    void openFont();

    book::SessionEntry& record_;
    session::Session& session_;
    session::Settings& settings_;
    session::PrefsContext context_;
    session::PrefsForm form_;
    session::PrefsOutcome outcome_;
    int typeAtOpening_ = 4;

    QListWidget* types_ = nullptr;
    QLineEdit* id_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* scroll_ = nullptr;
    QComboBox* charset_ = nullptr;
    QButtonGroup* width_ = nullptr;
    QButtonGroup* resize_ = nullptr;
    QPushButton* color_ = nullptr;
    QList<QPair<int, QWidget*>> controls_;
};

}  // namespace orv::gui
