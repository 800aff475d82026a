/*
 * Keeps scrollback and the live screen in one ring of ring_ line slots, each with kLineCells cells
 * of text, attribute and mark bytes, plus optional code points. last_ is the newest slot, and
 * oldest_ together with wrapped_ gives the oldest. The live window (liveTop_..liveBottom_) and the
 * shown window (viewTop_..viewBottom_) are rows_ consecutive slots, and livePos_/shownPos_ count
 * their distance from the oldest line for the scroll bar. newBottomLine is the one step that
 * pushes a line into history. Every edit records changed rows in damage_ for the repaint.
 */
#include "term/ScreenModel.h"

#include <algorithm>
#include <cstring>

#include "book/TerminalRows.h"

namespace orv::term {

namespace {

// Only 132 survives; every other width becomes 80, so 100 gives 80.
int normalColumns(int columns) { return columns == 132 ? 132 : 80; }

}  // namespace

// --- Damage --------------------------------------------------------------------------------------

void Damage::markRowBeyond(int row) {
    if (row < 0) return;
    // The vector grows to cover the row, so a row past the current height can still be flagged.
    if (static_cast<size_t>(row) >= rows.size()) rows.resize(static_cast<size_t>(row) + 1, 0);
    rows[static_cast<size_t>(row)] = 1;
}

void Damage::clear() {
    all = false;
    scrolledUp = 0;
    // The row flags are zeroed but the vector keeps its size.
    std::fill(rows.begin(), rows.end(), 0);
}

// --- geometry ------------------------------------------------------------------------------------

ScreenModel::ScreenModel(int ringSize, int rows, int columns)
    : rows_(book::terminalRows(rows)), columns_(normalColumns(columns)) {
    // A bottom margin equal to the row count means the scroll region reaches the last row.
    marginBottom = rows_;
    damage_.rows.assign(static_cast<size_t>(rows_), 0);
    allocate(ringSize);
}

void ScreenModel::setColumns(int columns) {
    columns_ = normalColumns(columns);
    hOffset_ = std::min(hOffset_, columns_ - 1);
    damage_.markAll();
}

void ScreenModel::allocate(int ringSize) {
    // The ring always holds at least one screen and never more than kMaxRing.
    ring_ = std::clamp(ringSize, rows_, kMaxRing);
    lines_.assign(static_cast<size_t>(ring_), ScreenLine());
    attrs_.assign(static_cast<size_t>(ring_) * kLineCells, 0);
    marks_.assign(static_cast<size_t>(ring_) * kLineCells, 0);
    // Code storage is rebuilt only when it is already in use, so an empty codes_ stays empty.
    if (!codes_.empty()) codes_.assign(static_cast<size_t>(ring_) * kLineCells, 0);
    oldest_ = 0;
    wrapped_ = false;
    viewTop_ = liveTop_ = 0;
    // A fresh ring holds only the live screen, in slots 0..rows_-1, with nothing above it.
    viewBottom_ = liveBottom_ = last_ = rows_ - 1;
    livePos_ = shownPos_ = 0;
    cursorCol = 0;
    damage_.markAll();
}

void ScreenModel::setTerminalHeight(int rows) {
    const int newRows = book::terminalRows(rows);
    const int oldRows = rows_;
    damage_.rows.assign(static_cast<size_t>(newRows), 0);
    damage_.markAll();
    if (ring_ < newRows) {
        // The ring cannot hold the new screen: start a fresh ring of exactly that size.
        rows_ = marginBottom = newRows;
        if (marginTop > marginBottom) marginTop = 1;
        allocate(newRows);
        return;
    }
    rows_ = marginBottom = newRows;
    if (marginTop > marginBottom) marginTop = 1;
    if (newRows > oldRows) {
        for (int i = 0; i < newRows - oldRows; ++i) {
            advanceLast();
            // Growing adds blank slots after last_, so the live top stays put. With 24 rows, last_
            // 23 and a new height of 25, last_ becomes 24 and the top stays (24 - 24) = 0.
            blankSlot(last_);
        }
    } else {
        // Rows vanish at the bottom of the live screen.
        for (int i = 0; i < oldRows - newRows; ++i) {
            blankSlot(last_);
            last_ = (last_ + ring_ - 1) % ring_;
        }
    }
    if (cursorRow > rows_ - 1) cursorRow = rows_ - 1;
    snapViewToLive();
    // livePos_ cannot exceed the lines that fit above a screen of the new height.
    if (livePos_ > ring_ - rows_) livePos_ = shownPos_ = ring_ - rows_;
    liveBottom_ = viewBottom_ = last_;
    liveTop_ = viewTop_ = (last_ + ring_ - (rows_ - 1)) % ring_;
}

// --- ring indices --------------------------------------------------------------------------------

bool ScreenModel::takeViewMoved() {
    const bool moved = viewMoved_;
    // Reading the flag clears it, so each move is reported once.
    viewMoved_ = false;
    return moved;
}

int ScreenModel::heldLines() const {
    if (!wrapped_) return last_ + 1;
    // With ring 100, oldest_ 30 and last_ 29, this gives (29 - 30 + 100) % 100 + 1 = 100.
    return (last_ - oldest_ + ring_) % ring_ + 1;
}

int ScreenModel::heldSlot(int i) const { return wrapped_ ? (oldest_ + i) % ring_ : i; }

int ScreenModel::slotOfViewRow(int row) const { return (viewTop_ + row) % ring_; }

void ScreenModel::blankSlot(int slot) {
    ScreenLine& l = lines_[static_cast<size_t>(slot)];
    l.length = 0;
    l.seconds = 0;
    l.text.fill(' ');
    std::memset(attrs(slot), 0, kLineCells);
}

// --- cursor --------------------------------------------------------------------------------------

void ScreenModel::setCursor(int row, int col) {
    cursorRow = std::clamp(row, 0, rows_ - 1);
    cursorCol = std::clamp(col, 0, columns_ - 1);
}

// --- editing primitives --------------------------------------------------------------------------

// The slot after one in the ring; a compare instead of a division, as every new line takes three.
int ScreenModel::nextSlot(int slot) const { return slot + 1 == ring_ ? 0 : slot + 1; }

// The oldest line goes only when the new line takes its slot: the slots a lowered height left
// between the last and the oldest line are used up first.
void ScreenModel::advanceLast() {
    const bool overwritesOldest = nextSlot(last_) == oldest_;
    ++last_;
    if (last_ >= ring_) {
        // wrapped_ turns true once last_ first runs past the end, and it stays true. With ring
        // 100, last_ 99 and oldest_ 0, last_ becomes 0 and oldest_ becomes 1.
        last_ = 0;
        wrapped_ = true;
    }
    if (overwritesOldest) oldest_ = nextSlot(oldest_);
}

void ScreenModel::newBottomLine() {
    advanceLast();
    viewTop_ = nextSlot(viewTop_);
    viewBottom_ = nextSlot(viewBottom_);
    liveTop_ = viewTop_;
    liveBottom_ = viewBottom_;
    // livePos_ stops at ring_ - rows_, the most lines that can sit above the screen.
    if (livePos_ < ring_ - rows_) ++livePos_;
    shownPos_ = livePos_;
    // Dirty flags follow their rows up; the new bottom row is dirty.
    if (!damage_.rows.empty()) {
        // Each row's flag moves to the row above, and row 0's flag is dropped, matching the
        // content that moved.
        std::rotate(damage_.rows.begin(), damage_.rows.begin() + 1, damage_.rows.end());
        damage_.rows.back() = 0;
    }
    ++damage_.scrolledUp;
    markRow(rows_ - 1);
}

void ScreenModel::copyRow(int toRow, int fromRow) {
    const int to = slotOfRow(toRow);
    const int from = slotOfRow(fromRow);
    ScreenLine& dst = lines_[static_cast<size_t>(to)];
    const ScreenLine& src = lines_[static_cast<size_t>(from)];
    // An empty source becomes a blank slot, which also clears its seconds and every attribute.
    if (src.length == 0) {
        blankSlot(to);
    } else {
        // The whole line moves, so no text of the overwritten line survives past the new length.
        dst = src;
        std::memcpy(attrs(to), attrs(from), kLineCells);
        if (!codes_.empty()) std::memcpy(codes(to), codes(from), kLineCells * sizeof(char32_t));
    }
    markRow(toRow);
}

void ScreenModel::scrollRegionUp() {
    // Only a full region sends the top line into history; a partial region loses its top row.
    if (fullRegion()) {
        newBottomLine();
        blankSlot(slotOfRow(rows_ - 1));
        return;
    }
    const int top = std::clamp(marginTop, 1, rows_) - 1;
    const int bottom = std::clamp(marginBottom, 1, rows_) - 1;
    // With margins 5..10, rows 4..8 take rows 5..9 and row 9 is blanked.
    for (int r = top; r < bottom; ++r) copyRow(r, r + 1);
    blankSlot(slotOfRow(bottom));
    markRow(bottom);
}

void ScreenModel::scrollRegionDown() {
    const int top = std::clamp(marginTop, 1, rows_) - 1;
    const int bottom = std::clamp(marginBottom, 1, rows_) - 1;
    // Copying from the bottom up reads each row before it is overwritten. Nothing goes into
    // history here.
    for (int r = bottom; r > top; --r) copyRow(r, r - 1);
    blankSlot(slotOfRow(top));
    markRow(top);
}

// Rows from `row` down to the bottom margin take part; a row below the region works to the end
// of the screen. The count never exceeds the rows that take part.
int ScreenModel::shiftLimit(int row) const {
    const int bottom = std::clamp(marginBottom, 1, rows_);
    // With 24 rows and marginBottom 20, row 5 gives limit 20 and row 22 gives limit 24.
    return row < bottom ? bottom : rows_;
}

void ScreenModel::insertLines(int row, int n) {
    if (row < 0 || row >= rows_) return;
    const int limit = shiftLimit(row);
    n = std::clamp(n, 0, limit - row);
    if (n == 0) return;
    // With limit 20, row 5 and n 3, rows 8..19 take rows 5..16 from the bottom up, and rows 5..7
    // blank.
    for (int i = limit - 1; i >= row + n; --i) copyRow(i, i - n);
    for (int i = row; i < row + n; ++i) {
        blankSlot(slotOfRow(i));
        markRow(i);
    }
}

void ScreenModel::deleteLines(int row, int n) {
    if (row < 0 || row >= rows_) return;
    const int limit = shiftLimit(row);
    n = std::clamp(n, 0, limit - row);
    if (n == 0) return;
    // Copying top down reads each source before it is overwritten. With the same numbers, rows
    // 5..16 take rows 8..19, and rows 17..19 blank.
    for (int i = row; i + n < limit; ++i) copyRow(i, i + n);
    for (int i = limit - n; i < limit; ++i) {
        blankSlot(slotOfRow(i));
        markRow(i);
    }
}

void ScreenModel::eraseToEndOfLine(int row, int col) { eraseSpan(row, col, kLineCells, col); }

// The cells become blanks in place: the text right of them keeps its columns, so the length stays
// as it is.
void ScreenModel::eraseFromStartOfLine(int row, int col) {
    if (row < 0 || row >= rows_) return;
    eraseSpan(row, 0, col, rowLine(row).length);
}

void ScreenModel::eraseCells(int row, int col, int n) {
    if (row < 0 || row >= rows_) return;
    col = std::clamp(col, 0, kLineCells);
    // The count is cut to the cells left in the line. The length stays unchanged, since the cells
    // blank in place.
    n = std::clamp(n, 0, kLineCells - col);
    const int slot = slotOfRow(row);
    ScreenLine& l = lines_[static_cast<size_t>(slot)];
    breakWide(slot, col, col + n);
    std::fill(l.text.begin() + col, l.text.begin() + col + n, ' ');
    std::memset(attrs(slot) + col, 0, static_cast<size_t>(n));
    markRow(row);
}

void ScreenModel::pushScreenToHistory(int count) {
    count = std::clamp(count, 0, rows_);
    for (int i = 0; i < count; ++i) {
        newBottomLine();
        // Each step scrolls the whole screen one line into history, so count equal to rows_ moves
        // every live row there and leaves the screen blank.
        blankSlot(slotOfRow(rows_ - 1));
    }
    damage_.markAll();
}

void ScreenModel::lineFeed() {
    if (cursorRow == marginBottom - 1) {
        // With scroll lock on, a line feed at the margin row does nothing at all.
        if (scrollLock) return;
        scrollRegionUp();
    } else if (cursorRow < rows_ - 1) {
        ++cursorRow;
    }
    crPending = false;
}

void ScreenModel::carriageReturn() {
    // A repeated CR keeps the colBeforeReturn of the first one. Only lineFeed clears crPending.
    if (crPending) return;
    crPending = true;
    colBeforeReturn = cursorCol;
    cursorCol = 0;
}

void ScreenModel::wrapToNextLine() {
    // Acts only on a deferred wrap, when the column has reached the width.
    if (cursorCol < columns_) return;
    if (cursorRow >= rows_ - 1) {
        // At the last row the whole screen scrolls into history, whatever the margins are.
        newBottomLine();
        blankSlot(slotOfRow(rows_ - 1));
        cursorRow = rows_ - 1;
    } else {
        ++cursorRow;
    }
    cursorCol = 0;
}

void ScreenModel::clearBuffer() {
    crPending = false;
    livePos_ = shownPos_ = 0;
    hOffset_ = 0;
    oldest_ = 0;
    wrapped_ = false;
    last_ = rows_ - 1;
    viewTop_ = liveTop_ = 0;
    viewBottom_ = liveBottom_ = rows_ - 1;
    cursorRow = cursorCol = 0;
    // Every slot, scrollback included, is blanked, and the ring size stays as it is.
    for (int s = 0; s < ring_; ++s) blankSlot(s);
    std::fill(marks_.begin(), marks_.end(), 0);
    damage_.markAll();
}

void ScreenModel::snapViewToLive() {
    // Returning early avoids a full repaint when nothing moves.
    if (shownPos_ == livePos_ && viewTop_ == liveTop_) return;
    viewTop_ = liveTop_;
    viewBottom_ = liveBottom_;
    shownPos_ = livePos_;
    damage_.markAll();
}

// Moves the view up to `steps` slots back (negative: forward), never before the oldest line nor
// past the last one. Returns the number of slots actually moved.
int ScreenModel::moveView(int steps) {
    int moved = 0;
    // A negative steps value moves toward oldest_ and counts negatively; a positive one moves
    // toward last_. With steps -5 and the view 2 slots from oldest_, the result is -2.
    while (steps < 0 && viewTop_ != oldest_) {
        viewTop_ = (viewTop_ + ring_ - 1) % ring_;
        viewBottom_ = (viewBottom_ + ring_ - 1) % ring_;
        ++steps;
        --moved;
    }
    while (steps > 0 && viewBottom_ != last_) {
        viewTop_ = (viewTop_ + 1) % ring_;
        viewBottom_ = (viewBottom_ + 1) % ring_;
        --steps;
        ++moved;
    }
    return moved;
}

void ScreenModel::scrollView(ViewScroll action, int thumb) {
    const int before = shownPos_;
    const int topBefore = viewTop_;
    switch (action) {
        case ViewScroll::LineUp:
            if (shownPos_ <= 0) return;
            --shownPos_;
            moveView(-1);
            break;
        case ViewScroll::LineDown:
            if (shownPos_ >= livePos_) return;
            ++shownPos_;
            moveView(1);
            break;
        case ViewScroll::PageUp: {
            // With shownPos_ 50 and 24 rows, the target is 26 and the view moves 24 slots back.
            const int target = std::max(0, shownPos_ - rows_);
            moveView(target - shownPos_);
            shownPos_ = target;
            break;
        }
        case ViewScroll::PageDown: {
            const int target = std::min(livePos_, shownPos_ + rows_);
            moveView(target - shownPos_);
            shownPos_ = target;
            break;
        }
        case ViewScroll::Thumb: {
            const int target = std::clamp(thumb, 0, livePos_);
            // Adding the count actually moved keeps shownPos_ in step with viewTop_ when the ring
            // edge stops the move early.
            shownPos_ += moveView(target - shownPos_);
            break;
        }
    }
    if (shownPos_ != before || viewTop_ != topBefore) {
        viewMoved_ = true;
        damage_.markAll();
    }
}

void ScreenModel::scrollHorizontally(HorizontalScroll action, int visibleColumns, int thumb) {
    // With 132 columns and 80 visible, the offset ranges over 0..52.
    const int maxOffset = std::max(0, columns_ - std::max(0, visibleColumns));
    const int before = hOffset_;
    switch (action) {
        case HorizontalScroll::LineLeft:
            hOffset_ -= 1;
            break;
        case HorizontalScroll::LineRight:
            hOffset_ += 1;
            break;
        case HorizontalScroll::PageLeft:
            hOffset_ -= visibleColumns;
            break;
        case HorizontalScroll::PageRight:
            hOffset_ += visibleColumns;
            break;
        case HorizontalScroll::Thumb:
            hOffset_ = thumb;
            break;
    }
    hOffset_ = std::clamp(hOffset_, 0, maxOffset);
    if (hOffset_ != before) {
        viewMoved_ = true;
        damage_.markAll();
    }
}

void ScreenModel::resetHorizontalOffset() {
    // Only a cursor left of the visible columns resets the offset, and then it goes back to 0.
    if (cursorCol >= hOffset_) return;
    hOffset_ = 0;
    damage_.markAll();
}

std::size_t ScreenModel::memoryBytes() const {
    // The attribute and mark vectors hold one byte per cell, so their capacities are already byte
    // counts.
    return lines_.capacity() * sizeof(ScreenLine) + attrs_.capacity() + marks_.capacity() +
           codes_.capacity() * sizeof(char32_t);
}

}  // namespace orv::term
