#pragma once
// Qt key events to the Windows virtual-key codes the key maps use, and the key-down/key-up rule
// of auto-repeat, the shift state, F10 and the characters that follow mapped keys: everything
// between a QKeyEvent and the session's key translation. What is sent is decided by the session's
// key translator; this class only says which key went down or up and which character it typed.

#include <QByteArray>
#include <QKeyEvent>
#include <functional>

#include "keyboard/DesktopKeys.h"
#include "term/CodePages.h"

namespace orv::session {
class Session;
}

namespace orv::gui {

class KeyboardHandler {
  public:
    explicit KeyboardHandler(session::Session& session);

    // The virtual-key code of a key event (Page Up 33 … F12 123, keypad 96..111 apart from the
    // main keys, Shift 16), or 0 for keys without one.
    static int virtualKey(const QKeyEvent& event);
    // The bytes the key types, as the keyboard's character message would give them: nothing for
    // keys without a character (arrows, editing and function keys), control characters for Ctrl
    // with a letter or [ \ ] ^ _ @, and other characters in the code page the terminal shows
    // (characters it has no byte for are left out), or in UTF-8 when `utf8` is set.
    static QByteArray characters(const QKeyEvent& event,
                                 term::CodePage page = term::CodePage::Windows1252,
                                 bool utf8 = false);
    // A key the terminal takes even when a shortcut uses it (F10 reaches the host, not the menu).
    static bool overridesShortcut(const QKeyEvent& event);

    // Returns true when the event was used. Auto-repeated presses count as presses, and the
    // release events a platform adds between them are ignored, so a held key repeats under
    // auto-repeat mode and acts once, on its release, without it.
    bool keyPress(QKeyEvent* event);
    bool keyRelease(QKeyEvent* event);

    // The window's use of the key (clipboard, history, Ctrl+Shift commands), or None when it goes
    // to the key map and the host.
    keyboard::DesktopAction desktopAction(const QKeyEvent& event) const;

    // Alt with a key that types a character sends ESC and the character, as a Meta key does
    // (menu mnemonics never get this far). Off: Alt combinations send nothing.
    void setAltSendsEscape(bool on) { altSendsEscape_ = on; }
    bool altSendsEscape() const { return altSendsEscape_; }

    // Called before each typed character is handed on (the view snaps back to the live screen).
    void setBeforeCharacter(std::function<void()> hook) { beforeCharacter_ = std::move(hook); }

  private:
    session::Session& session_;
    std::function<void()> beforeCharacter_;
    bool altSendsEscape_ = true;
};

}  // namespace orv::gui
