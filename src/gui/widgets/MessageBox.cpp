/*
 * Routes every message through one replaceable handler kept in a function-local static, and turns
 * login-script messages into requests.
 */
#include "gui/widgets/MessageBox.h"

#include <QApplication>

#include "script/ScriptMessage.h"

namespace orv::gui {

namespace {
MessageHandler& handler() {
    static MessageHandler h;
    return h;
}
}  // namespace

QMessageBox::StandardButton showMessage(QWidget* parent, const MessageRequest& r) {
    // An installed handler takes the whole request, so no beep sounds and no box opens.
    if (handler()) return handler()(parent, r);
    if (r.beep) QApplication::beep();
    QMessageBox box(r.icon, r.caption, r.text, r.buttons, parent);
    // exec() returns the pressed button as an int, which is cast back to the enum.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

MessageRequest requestFor(const script::ScriptMessage& m) {
    MessageRequest r;
    r.text = QString::fromStdString(m.text);
    // The caption is built with an explicit length, so it needs no terminating null.
    r.caption = QString::fromLatin1(script::ScriptMessage::caption.data(),
                                    static_cast<int>(script::ScriptMessage::caption.size()));
    r.beep = m.beep;
    // Error becomes Critical, Exclamation becomes Warning, and any other icon becomes none;
    // buttons keep the default Ok.
    r.icon = m.icon == script::MessageIcon::Error         ? QMessageBox::Critical
             : m.icon == script::MessageIcon::Exclamation ? QMessageBox::Warning
                                                          : QMessageBox::NoIcon;
    return r;
}

MessageHandler setMessageHandler(MessageHandler h) {
    // The old handler is moved out before the new one is installed, then returned so the caller
    // can restore it.
    MessageHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

}  // namespace orv::gui
