// The main window's place and size: the remembered placement, the size limits of the resize
// modes, the resize rule and fitting the window to the terminal.

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include "book/TerminalRows.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/MainWindow.h"
#include "gui/window/WindowPlacement.h"
#include "session/Session.h"
#include "session/Settings.h"

namespace orv::gui {

void MainWindow::placeWindow() {
    const auto placement = readWindowPlacement(*settings_);
    if (!placement) {
        // The system places the window; it starts at the terminal's size, made exact once it is
        // shown and its bars have their real sizes.
        fitAtFirstShow_ = true;
        const QSize chrome = sizeHint() - centralWidget()->sizeHint();
        resize(view_->sizeForTerminal() +
               QSize(std::max(0, chrome.width()), std::max(0, chrome.height())));
        return;
    }
    resize(placement->size());
    // A place on no screen (a display removed since) is left to the system.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(*placement)) {
            move(placement->topLeft());
            break;
        }
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Limits apply from the first showing on; window creation itself is not limited.
    if (!limitsActive_) {
        limitsActive_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                applySizeLimits();
                if (working_.resize_mode == 2)
                    view_->fitFontToArea();  // Font: the font follows the window
                if (fitAtFirstShow_) {
                    fitAtFirstShow_ = false;
                    fitWholeTerminal();
                } else {
                    fitWindowToTerminal();
                }
            },
            Qt::QueuedConnection);
    }
}

void MainWindow::terminalSizeChanged() {
    if (!limitsActive_) return;
    applySizeLimits();
    // Resize mode None: the window follows the terminal's size (the other modes fit the terminal
    // or the font to the window instead).
    if (working_.resize_mode == 0) fitWholeTerminal();
}

QSize MainWindow::availableSize() const {
    const QScreen* screen = this->screen();
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QSize frame = frameGeometry().size() - size();  // title bar and borders
    return screen->availableGeometry().size() - frame;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isMinimized()) return;
    QMetaObject::invokeMethod(this, &MainWindow::resizeRequest, Qt::QueuedConnection);
}

void MainWindow::resizeRequest() {
    if (!view_) return;
    const QSize cell = view_->cellSize();
    switch (working_.resize_mode) {
        case 1: {  // Term: as many rows as fit, at least 24
            if (cell.height() <= 0) break;
            const int rows =
                std::max(book::kMinTerminalRows, view_->viewport()->height() / cell.height() - 1);
            if (rows != book::entryRows(working_)) {
                working_.term_height = static_cast<int16_t>(rows);
                session_->setTerminalHeight(rows);
                view_->viewport()->update();
            }
            break;
        }
        case 2:  // Font: every second request
            if (++fontResizes_ % 2 == 0) {
                view_->fitFontToArea();
                fitWindowToTerminal();
            }
            break;
        default:
            break;
    }
    applySizeLimits();
}

void MainWindow::applySizeLimits() {
    if (!limitsActive_ || !view_) return;
    const QSize cell = view_->cellSize();
    const QSize needed = view_->sizeForTerminal();
    const QSize chrome = size() - centralWidget()->size();
    const QSize available = availableSize();
    const int fullWidth = needed.width() + chrome.width();
    const int maxWidth = std::min(fullWidth, available.width());
    QSize minimum(0, 0), maximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    switch (working_.resize_mode) {
        case 0:  // None: only the width changes (a terminal higher than the screen scrolls)
            minimum.setHeight(std::min(needed.height() + chrome.height(), available.height()));
            maximum = QSize(maxWidth, minimum.height());
            break;
        case 1:  // Term: at least 24 rows
            minimum.setHeight(needed.height() +
                              (book::kMinTerminalRows - book::entryRows(working_)) * cell.height() +
                              chrome.height());
            maximum.setWidth(maxWidth);
            break;
        default:
            break;
    }
    if (minimumSize() != minimum) setMinimumSize(minimum);
    if (maximumSize() != maximum) setMaximumSize(maximum);
}

void MainWindow::fitWholeTerminal() {
    if (!view_ || isMinimized() || isMaximized() || isFullScreen()) return;
    const QSize chrome = size() - view_->size();
    const QSize target = (view_->sizeForTerminal() + chrome).boundedTo(availableSize());
    applySizeLimits();
    if (target != size()) resize(target);
    // A window that grew past the screen's edge comes back onto it.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        QPoint shift(std::min(0, area.right() - frame.right()),
                     std::min(0, area.bottom() - frame.bottom()));
        shift.rx() = std::max(shift.x(), area.left() - frame.left());
        shift.ry() = std::max(shift.y(), area.top() - frame.top());
        if (!shift.isNull()) move(pos() + shift);
    }
}

void MainWindow::fitWindowToTerminal() {
    if (!view_ || isMinimized() || isMaximized() || isFullScreen()) return;
    const QSize current = view_->size();
    const QSize fitted = view_->fittedSize(current);
    if (fitted != current) resize(size() + (fitted - current));
}

}  // namespace orv::gui
