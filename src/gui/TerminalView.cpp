/*
 * Gives every TerminalView method a fixed result or an empty body. The cell is always 8 by 16
 * pixels and nothing is ever selected.
 */
#include "gui/TerminalView.h"

namespace orv::gui {

// Placeholder until the terminal view is built: an empty area.
TerminalView::TerminalView(session::Session& session, QWidget* parent)
    : QAbstractScrollArea(parent), session_(session) {}
TerminalView::~TerminalView() = default;
QSize TerminalView::cellSize() const { return {8, 16}; }
void TerminalView::applyEntryLook() {}
// 80 columns of 8 pixels and 25 rows of 16 pixels give 640 by 400.
QSize TerminalView::sizeForTerminal() const { return {80 * 8, 25 * 16}; }
void TerminalView::fitFontToArea() {}
bool TerminalView::hasSelection() const { return false; }
void TerminalView::copySelection() {}
void TerminalView::selectAll() {}
void TerminalView::transmitClipboard() {}
void TerminalView::clearBuffer() {}
void TerminalView::openFind() {}

}  // namespace orv::gui
