// The terminal view's mouse and the desktop keys: selection by drag, double click (word), triple
// click (line) and Shift+click; the PRIMARY selection and the middle click; the right button's
// copy-and-transmit; the clipboard and history keys.

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>

#include "gui/terminal/KeyboardHandler.h"
#include "gui/terminal/SelectionController.h"
#include "gui/terminal/TerminalView.h"
#include "session/Session.h"

namespace orv::gui {

namespace {

using keyboard::DesktopAction;

bool nearby(QPoint a, QPoint b) { return (a - b).manhattanLength() <= 4; }

}  // namespace

// --- keys --------------------------------------------------------------------------------------

// Alt+letter that names a menu of the window opens that menu and never reaches the host. The
// menu bar's own shortcut normally takes it first; it does not while the window is not the
// active one (a dialog just closed, no window manager), and then Alt as Meta would send ESC and
// the letter to the host.
bool TerminalView::openMenuByMnemonic(QKeyEvent* event) {
    if ((event->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier)) != 0 ||
        !(event->modifiers() & Qt::AltModifier) || event->key() < Qt::Key_A ||
        event->key() > Qt::Key_Z)
        return false;
    auto* bar = window()->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar) return false;
    const QChar letter = QChar(u'a' + (event->key() - Qt::Key_A));
    for (QAction* action : bar->actions()) {
        const QString text = action->text();
        const qsizetype amp = text.indexOf(u'&');
        if (amp < 0 || amp + 1 >= text.size() || text[amp + 1].toLower() != letter) continue;
        if (!action->isEnabled() || !action->isVisible()) return false;
        window()->activateWindow();
        bar->setActiveAction(action);
        event->accept();
        return true;
    }
    return false;
}

bool TerminalView::runDesktopKey(QKeyEvent* event) {
    if (!keys_) return false;
    const DesktopAction action = keys_->desktopAction(*event);
    if (action == DesktopAction::None) return false;
    takenKeys_.append(KeyboardHandler::virtualKey(*event));
    event->accept();
    switch (action) {
        case DesktopAction::PageUp:
            scrollHistory(term::ViewScroll::PageUp);
            break;
        case DesktopAction::PageDown:
            scrollHistory(term::ViewScroll::PageDown);
            break;
        case DesktopAction::LineUp:
            scrollHistory(term::ViewScroll::LineUp);
            break;
        case DesktopAction::LineDown:
            scrollHistory(term::ViewScroll::LineDown);
            break;
        case DesktopAction::FindNext:
            findAgain();
            break;
        default:
            emit desktopCommand(action);
            break;
    }
    return true;
}

void TerminalView::scrollHistory(term::ViewScroll step) {
    term::ScreenModel& m = session_.terminal().screen();
    m.scrollView(step);
    m.damage().markAll();
    flushRepaint();
}

// --- PRIMARY selection -------------------------------------------------------------------------

void TerminalView::setWordCharacters(const QString& characters) {
    wordCharacters_ = characters.toLatin1().toStdString();
}

void TerminalView::offerPrimary() {
    if (!selection_->exists()) return;
    primary_ = selectionText();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) clipboard->setText(primary_, QClipboard::Selection);
}

QString TerminalView::primaryText() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) return clipboard->text(QClipboard::Selection);
    return primary_;
}

// --- mouse -------------------------------------------------------------------------------------

void TerminalView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        const bool triple = doubleClickAt_ >= 0 && nearby(p, doubleClickPoint_) &&
                            QDateTime::currentMSecsSinceEpoch() - doubleClickAt_ <=
                                QApplication::doubleClickInterval();
        doubleClickAt_ = -1;
        if (triple) {
            if (const auto cell = selection_->cellAt(p)) {
                selection_->selectSpan(cell->slot, 0, session_.terminal().screen().columns());
                offerPrimary();
            }
        } else if (!(event->modifiers() & Qt::ShiftModifier) || !selection_->extendTo(p)) {
            selection_->press(p);
        }
    } else if (event->button() == Qt::MiddleButton) {
        if (session_.online()) transmitText(primaryText());
    } else if (event->button() == Qt::RightButton) {
        // With a selection: copy it, and paste it to the host when connected.
        if (selection_->exists()) {
            copySelection();
            if (session_.online()) transmitClipboard();
        }
    }
    event->accept();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    if (const auto cell = selection_->cellAt(p)) {
        const term::ScreenModel& m = session_.terminal().screen();
        const term::ColumnSpan span =
            term::wordAt(m.line(cell->slot), cell->column, m.columns(), wordCharacters_);
        selection_->selectSpan(cell->slot, span.from, span.to);
        offerPrimary();
        doubleClickAt_ = QDateTime::currentMSecsSinceEpoch();
        doubleClickPoint_ = p;
    }
    event->accept();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) selection_->move(event->position().toPoint());
    event->accept();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const bool dragged = selection_->dragging();
        selection_->release();
        if (dragged) offerPrimary();
    }
    event->accept();
}

}  // namespace orv::gui
