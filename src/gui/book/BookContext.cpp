/*
 * Turns a Telnetbook message into a MessageRequest for showMessage. Question maps to Question,
 * Error maps to Critical, and any other icon maps to Information; yes/no messages get Yes and No
 * buttons, and all others get OK.
 */
#include "gui/book/BookContext.h"

#include "gui/widgets/MessageBox.h"

namespace orv::gui {

QMessageBox::StandardButton showBookMessage(QWidget* parent, const session::BookMessage& m) {
    using Icon = session::BookMessage::Icon;
    MessageRequest r;
    r.text = m.text;
    r.caption = m.caption;
    r.icon = m.icon == Icon::Question ? QMessageBox::Question
             : m.icon == Icon::Error  ? QMessageBox::Critical
                                      : QMessageBox::Information;
    r.buttons = m.yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
    r.beep = m.beep;
    return showMessage(parent, r);
}

}  // namespace orv::gui
