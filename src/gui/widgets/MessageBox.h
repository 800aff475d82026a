#pragma once
// Every message box of the program goes through showMessage(), so tests can replace it and answer.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace orv::script {
struct ScriptMessage;
}

namespace orv::gui {

struct MessageRequest {
    QString text;
    QString caption = "Message";
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    bool beep = false;  // sound the system beep first
};

using MessageHandler =
    std::function<QMessageBox::StandardButton(QWidget* parent, const MessageRequest&)>;

// A message of the login-script checker or run, as the box that shows it.
MessageRequest requestFor(const script::ScriptMessage& message);

// Shows the message (modal to parent) and returns the button pressed.
QMessageBox::StandardButton showMessage(QWidget* parent, const MessageRequest& request);
// Replaces how messages are shown (tests record and answer them); an empty handler restores the
// real message box. Returns the previous handler.
MessageHandler setMessageHandler(MessageHandler handler);

}  // namespace orv::gui
