/*
 * Keeps the mouse selection as per-cell flags in the screen model's mark store, toggling the cells
 * between the last drag point and the new one so that a drag turning back undoes its own marks.
 * Slots are ordered by distance from the oldest line, so a drag across the ring's wrap still runs
 * forward. Each change records damage: single live rows while the view shows the live screen, the
 * whole screen when scrolled back. Copying walks held lines oldest first and joins their marked
 * cells with CR LF.
 */
#include "term/Selection.h"

#include <algorithm>
#include <cstring>

#include "term/Utf8Text.h"

namespace orv::term {

int Selection::order(int slot) const {
    const int ring = model_.ringSize();
    // The double modulo keeps a negative difference in 0..ring−1: with ring 100 and oldest 90,
    // slot 5 gives (−85 % 100 + 100) % 100 = 15.
    return ((slot - model_.oldest()) % ring + ring) % ring;
}

void Selection::markSlotDamaged(int slot) {
    const int ring = model_.ringSize();
    // The slot's distance below the view top; a distance of rows() or more is off screen, so it
    // records nothing.
    const int row = ((slot - model_.viewTop()) % ring + ring) % ring;
    if (model_.scrolledBack())
        model_.damage().markAll();  // damage rows count on the live screen; the view shows others
    else if (row < model_.rows())
        model_.markRow(row);
}

void Selection::toggleRow(int slot, int from, int to) {
    from = std::clamp(from, 0, kLineCells);
    to = std::clamp(to, 0, kLineCells);
    if (from >= to) return;
    uint8_t* m = model_.marks(slot);
    // Toggling rather than setting means dragging back over cells clears them, since the same span
    // is toggled twice.
    for (int c = from; c < to; ++c) m[c] = m[c] ? 0 : 1;
    markSlotDamaged(slot);
}

void Selection::start(CellPos p) {
    clear();
    anchor_ = last_ = p;
}

bool Selection::extend(CellPos p, int firstColumn, int endColumn) {
    if (p == last_) return false;
    exists_ = true;
    CellPos a = last_, b = p;
    last_ = p;
    const int ring = model_.ringSize();
    // A point outside the ring still becomes the last point but marks nothing.
    if (a.slot < 0 || a.slot >= ring || b.slot < 0 || b.slot >= ring) return true;
    if (order(b.slot) < order(a.slot) || (a.slot == b.slot && b.column < a.column))
        std::swap(a, b);  // an upward or leftward drag toggles the same stream
    if (a.slot == b.slot) {
        toggleRow(a.slot, a.column, b.column);
        return true;
    }
    toggleRow(a.slot, a.column, endColumn);
    // Steps forward around the ring: with a.slot 98, b.slot 1 and ring 100, slots 99 and 0 are
    // toggled across the visible columns.
    for (int slot = (a.slot + 1) % ring; slot != b.slot; slot = (slot + 1) % ring)
        toggleRow(slot, firstColumn, endColumn);
    toggleRow(b.slot, firstColumn, b.column);
    return true;
}

bool Selection::dragBeyondEdge(int viewRow, int visibleColumn, int visibleColumns) {
    const int offset = model_.hOffset();
    const int width = std::max(0, std::min(visibleColumns, model_.columns() - offset));
    const int row = std::clamp(viewRow, 0, model_.rows() - 1);
    const int column = std::clamp(visibleColumn, 0, width);
    extend({model_.slotOfViewRow(row), offset + column}, offset, offset + width);

    // Clears any earlier flag so the result reports only the scrolls made below.
    model_.takeViewMoved();
    if (visibleColumn >= width)
        model_.scrollHorizontally(HorizontalScroll::LineRight, visibleColumns);
    else if (visibleColumn < 0)
        model_.scrollHorizontally(HorizontalScroll::LineLeft, visibleColumns);
    if (viewRow >= model_.rows())
        model_.scrollView(ViewScroll::LineDown);
    else if (viewRow < 0)
        model_.scrollView(ViewScroll::LineUp);
    return model_.takeViewMoved();
}

void Selection::selectAll() {
    exists_ = true;
    for (int slot = 0; slot < model_.ringSize(); ++slot)
        std::memset(model_.marks(slot), 1, kLineCells);
    model_.damage().markAll();
}

void Selection::clear() {
    exists_ = false;
    for (int slot = 0; slot < model_.ringSize(); ++slot)
        std::memset(model_.marks(slot), 0, kLineCells);
    model_.damage().markAll();
}

// UTF-8 mode: each marked cell's character with its combining marks; a wide character once,
// whichever of its halves is marked.
void Selection::appendMarkedCharacters(std::string& text, int slot, int length) const {
    const uint8_t* m = model_.marks(slot);
    for (int c = 0; c < length; ++c) {
        if (!m[c]) continue;
        std::u32string chars = model_.cellText(slot, c);
        // A marked right half whose left half is unmarked takes the left half's character, so the
        // wide character appears once.
        if (chars.empty() && c > 0 && !m[c - 1]) chars = model_.cellText(slot, c - 1);
        text += toUtf8(chars);
    }
}

std::string Selection::copyText() const {
    std::string text;
    const int held = model_.heldLines();
    for (int i = 0; i < held; ++i) {
        const int slot = model_.heldSlot(i);
        const ScreenLine& line = model_.line(slot);
        const uint8_t* m = model_.marks(slot);
        const int length = std::clamp<int>(line.length, 0, kLineCells);
        const bool takesPart =
            length > 0 ? std::any_of(m, m + length, [](uint8_t v) { return v != 0; })
                       : std::any_of(m, m + kLineCells, [](uint8_t v) { return v != 0; });
        if (!takesPart) continue;
        if (model_.unicode()) {
            appendMarkedCharacters(text, slot, length);
        } else {
            for (int c = 0; c < length; ++c)
                if (m[c]) text.push_back(static_cast<char>(line.text[c]));
        }
        text += "\r\n";
    }
    // Drops the CR LF after the last line; a shorter text is left as it is.
    if (text.size() >= 2) text.resize(text.size() - 2);
    return text;
}

}  // namespace orv::term
