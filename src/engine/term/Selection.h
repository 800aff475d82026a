#pragma once
// Mouse selection on the screen model's per-cell marks: start, extend by the text-stream rule,
// select all, and the text of the marked cells for the clipboard. No drawing: every row whose
// marks change is recorded in the model's damage so the view repaints it with the inversion.
//
// Positions are (ring slot, column). The view turns a pointer position into one with
//   slot   = model.slotOfViewRow(pixelRow / cellHeight)
//   column = pixelX / cellWidth + model.hOffset()
// Because a position names a ring slot rather than a screen row, the marks and the drag's last
// point stay on the same text when the view scrolls (auto-scroll while dragging) or new lines
// arrive; the view only has to convert the clamped pointer again after each scroll.

#include <string>

#include "term/ScreenModel.h"

namespace orv::term {

struct CellPos {
    int slot = 0;    // ring slot of the line
    int column = 0;  // absolute column 0..132; the boundary before that cell
    bool operator==(const CellPos&) const = default;
};

class Selection {
  public:
    explicit Selection(ScreenModel& model) : model_(model) {}

    // Left button pressed: every mark of the ring is cleared, the selection no longer exists and
    // the anchor and last point become p.
    void start(CellPos p);

    // Pointer moved with the button held, to p (already clamped into the text area). Toggles the
    // marks of every cell of the text stream between the last point and p, then p becomes the last
    // point. Within one row that is the cells between the two columns; across rows it is the rest
    // of the earlier row up to endColumn, the whole of every row in between (firstColumn up to
    // endColumn) and the later row from firstColumn up to its column. firstColumn..endColumn is
    // the visible column range (horizontal offset .. offset + visible text width). Returns false
    // when p is the last point (nothing happens); otherwise the selection exists.
    bool extend(CellPos p, int firstColumn, int endColumn);
    bool extend(CellPos p) { return extend(p, 0, model_.columns()); }

    // One round of a drag outside the text area. The pointer cell (viewRow, visibleColumn) is
    // counted from the top-left visible cell and may lie outside the visible rows or columns; it is
    // clamped into the text area, the selection is extended to it, and then the view scrolls one
    // line or column towards the pointer (right of the text: one column right, left of it: one
    // column left, below the last row: one line down, above the first: one line up).
    // visibleColumns is the number of columns the window shows. Returns whether the view moved;
    // the caller repeats while the button is held and the pointer stays outside.
    bool dragBeyondEdge(int viewRow, int visibleColumn, int visibleColumns);

    // Every mark of every ring line set; the selection exists.
    void selectAll();
    // All marks cleared; the selection no longer exists.
    void clear();

    bool exists() const { return exists_; }
    CellPos anchor() const { return anchor_; }
    CellPos last() const { return last_; }

    // The clipboard text: for each held line from the oldest that takes part (one of its first
    // length cells is marked, or it is empty and any of its marks is set) its marked cells below
    // length in column order, lines joined by CR LF, no CR LF after the last. Unmarked cells
    // between marked ones are left out. The bytes are those of the cells; the view converts them
    // to the clipboard's character set. In UTF-8 mode they are the cells' characters as UTF-8.
    // Without a selection the clipboard is left alone.
    std::string copyText() const;

  private:
    int order(int slot) const;  // distance of the slot from the oldest line
    void toggleRow(int slot, int from, int to);
    void markSlotDamaged(int slot);
    void appendMarkedCharacters(std::string& text, int slot, int length) const;

    ScreenModel& model_;
    CellPos anchor_;
    CellPos last_;
    bool exists_ = false;
};

}  // namespace orv::term
