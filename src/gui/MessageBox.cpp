/*
 * Shows message boxes through one process-wide handler that can be swapped. When a handler is set
 * it answers every request; otherwise the box beeps if asked and runs as a modal QMessageBox.
 */
#include "gui/MessageBox.h"

#include <QApplication>

namespace orv::gui {

namespace {
MessageHandler& handler() {
    static MessageHandler h;
    return h;
}
}  // namespace

QMessageBox::StandardButton showMessage(QWidget* parent, const MessageRequest& r) {
    if (handler()) return handler()(parent, r);
    if (r.beep) QApplication::beep();
    QMessageBox box(r.icon, r.caption, r.text, r.buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

MessageHandler setMessageHandler(MessageHandler h) {
    // Returns the handler it replaced, so a caller can put it back later.
    MessageHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

}  // namespace orv::gui
