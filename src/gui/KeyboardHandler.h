#pragma once
// Qt key events to the Windows virtual-key codes the key maps use, and the key-down/key-up rule
// of auto-repeat, the shift state, F10 and the characters that follow mapped keys: everything
// between a QKeyEvent and the session's key translation.

#include <QKeyEvent>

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

    // Returns true when the event was used.
    bool keyPress(QKeyEvent* event);
    bool keyRelease(QKeyEvent* event);

private:
    session::Session& session_;
};

}  // namespace orv::gui
