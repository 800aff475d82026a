#include "gui/KeyboardHandler.h"

namespace orv::gui {

// Placeholder until the keyboard mapping is built.
KeyboardHandler::KeyboardHandler(session::Session& session) : session_(session) {}
int KeyboardHandler::virtualKey(const QKeyEvent&) { return 0; }
bool KeyboardHandler::keyPress(QKeyEvent*) { return false; }
bool KeyboardHandler::keyRelease(QKeyEvent*) { return false; }

}  // namespace orv::gui
