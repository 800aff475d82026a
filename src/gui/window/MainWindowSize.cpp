// The main window's place and size: the remembered placement, the size limits of the resize
// modes, the resize rule and fitting the window to the terminal.

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include "gui/window/MainWindow.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/WindowPlacement.h"
#include "session/Session.h"
#include "session/Settings.h"

namespace orv::gui {

void MainWindow::placeWindow() {
    const auto placement = readWindowPlacement(*settings_);
    if (!placement) {
        // The system places the window; it starts at the terminal's size.
        const QSize chrome = sizeHint() - centralWidget()->sizeHint();
        resize(view_->sizeForTerminal() + QSize(std::max(0, chrome.width()), std::max(0, chrome.height())));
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
        QMetaObject::invokeMethod(this, [this] {
            applySizeLimits();
            if (working_.resize_mode == 2) view_->fitFontToArea();  // Font: the font follows the window
            fitWindowToTerminal();
        }, Qt::QueuedConnection);
    }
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
            const int rows = std::max(24, view_->viewport()->height() / cell.height() - 1);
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
    const QScreen* screen = this->screen();
    const int desktopWidth = screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX;
    const int fullWidth = needed.width() + chrome.width();
    const int maxWidth = fullWidth >= desktopWidth ? desktopWidth : fullWidth;
    QSize minimum(0, 0), maximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    switch (working_.resize_mode) {
        case 0:  // None: only the width changes
            minimum.setHeight(needed.height() + chrome.height());
            maximum = QSize(maxWidth, minimum.height());
            break;
        case 1:  // Term: at least 24 rows
            minimum.setHeight(needed.height() + (24 - book::entryRows(working_)) * cell.height() + chrome.height());
            maximum.setWidth(maxWidth);
            break;
        default:
            break;
    }
    if (minimumSize() != minimum) setMinimumSize(minimum);
    if (maximumSize() != maximum) setMaximumSize(maximum);
}

void MainWindow::fitWindowToTerminal() {
    if (!view_ || isMinimized() || isMaximized() || isFullScreen()) return;
    const QSize current = view_->size();
    const QSize fitted = view_->fittedSize(current);
    if (fitted != current) resize(size() + (fitted - current));
}

}  // namespace orv::gui
