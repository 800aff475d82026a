/*
 * Turns viewport pixel points into ring-slot cell positions and uses them to drive a
 * term::Selection from mouse press, drag and release, as well as from shift-click, span and
 * select-all requests. Each call reads the cell size and visible width afresh through the geometry
 * callback, so font changes and resizes between events take effect. A press sets dragging_, which
 * move and autoScrollStep need, and release clears it and stops the timer. While the pointer stays
 * outside the text area, the timer calls autoScrollStep every kAutoScrollMs. changed is emitted
 * after each change of the marks, and existsChanged only when a selection appears or disappears.
 */
#include "gui/terminal/SelectionController.h"

#include <algorithm>

namespace orv::gui {

namespace {

// Rounds toward negative infinity, unlike plain division, so points left of or above the area give
// negative cells: floorDiv(-1, 16) is -1, where -1 / 16 is 0. The divisor must be positive.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

SelectionController::SelectionController(term::ScreenModel& model,
                                         std::function<Geometry()> geometry, QObject* parent)
    : QObject(parent), model_(model), selection_(model), geometry_(std::move(geometry)) {
    autoScroll_.setInterval(kAutoScrollMs);
    connect(&autoScroll_, &QTimer::timeout, this, &SelectionController::autoScrollStep);
}

int SelectionController::visibleWidth(const Geometry& g) const {
    // Counts the columns from the scroll offset to the end of the line, capped at the window width
    // and never negative. For example, 132 columns at offset 60 with 80 shown gives 72.
    return std::max(0, std::min(g.visibleColumns, model_.columns() - model_.hOffset()));
}

bool SelectionController::inside(QPoint p, const Geometry& g) const {
    return p.x() >= 0 && p.x() < visibleWidth(g) * g.cellWidth && p.y() >= 0 &&
           p.y() < model_.rows() * g.cellHeight;
}

bool SelectionController::press(QPoint p) {
    const Geometry g = geometry_();
    if (!inside(p, g)) return false;
    // start replaces any earlier selection, so listeners hear existsChanged(false) when an old one
    // is dropped.
    const bool had = selection_.exists();
    selection_.start(
        {model_.slotOfViewRow(p.y() / g.cellHeight), p.x() / g.cellWidth + model_.hOffset()});
    dragging_ = true;
    pointer_ = p;
    emit changed();
    if (had) emit existsChanged(false);
    return true;
}

void SelectionController::move(QPoint p) {
    if (!dragging_) return;
    pointer_ = p;
    const Geometry g = geometry_();
    if (!inside(p, g)) {
        if (!autoScroll_.isActive()) {
            autoScrollStep();
            autoScroll_.start();
        }
        return;
    }
    autoScroll_.stop();
    const bool had = selection_.exists();
    const int offset = model_.hOffset();
    const term::CellPos pos{model_.slotOfViewRow(p.y() / g.cellHeight),
                            p.x() / g.cellWidth + offset};
    // The extension is limited to the columns currently shown; when extend reports no change, no
    // signal is sent.
    if (!selection_.extend(pos, offset, offset + visibleWidth(g))) return;
    emit changed();
    if (!had) emit existsChanged(true);
}

void SelectionController::autoScrollStep() {
    if (!dragging_) {
        autoScroll_.stop();
        return;
    }
    const Geometry g = geometry_();
    const bool had = selection_.exists();
    // Passes the pointer's cell coordinates even when they are negative or past the edge, so the
    // selection sees how far outside the pointer is.
    selection_.dragBeyondEdge(floorDiv(pointer_.y(), g.cellHeight),
                              floorDiv(pointer_.x(), g.cellWidth), g.visibleColumns);
    emit changed();
    if (!had && selection_.exists()) emit existsChanged(true);
    // Once the pointer is back inside, move takes over again and the timer stops.
    if (inside(pointer_, g)) autoScroll_.stop();
}

void SelectionController::release() {
    dragging_ = false;
    autoScroll_.stop();
}

std::optional<term::CellPos> SelectionController::cellAt(QPoint p) const {
    const Geometry g = geometry_();
    if (!inside(p, g)) return std::nullopt;
    return term::CellPos{model_.slotOfViewRow(p.y() / g.cellHeight),
                         p.x() / g.cellWidth + model_.hOffset()};
}

bool SelectionController::extendTo(QPoint p) {
    const auto pos = cellAt(p);
    if (!selection_.exists() || !pos) return false;
    const int offset = model_.hOffset();
    if (selection_.extend(*pos, offset, offset + visibleWidth(geometry_()))) emit changed();
    dragging_ = true;
    pointer_ = p;
    return true;
}

void SelectionController::selectSpan(int slot, int from, int to) {
    const bool had = selection_.exists();
    dragging_ = false;
    autoScroll_.stop();
    selection_.start({slot, from});
    // A span with to <= from leaves only the start cell.
    if (to > from) selection_.extend({slot, to}, 0, model_.columns());
    emit changed();
    if (had != selection_.exists()) emit existsChanged(selection_.exists());
}

void SelectionController::selectAll() {
    const bool had = selection_.exists();
    selection_.selectAll();
    emit changed();
    if (!had) emit existsChanged(true);
}

}  // namespace orv::gui
