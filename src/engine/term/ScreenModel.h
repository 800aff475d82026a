#pragma once
// The terminal's memory: one ring of lines holding the live screen and the scrollback, a parallel
// attribute store and selection-mark store, the cursor (in cells), the scroll region and a record
// of what changed for the renderer. It knows nothing of bytes or escape sequences.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace orv::term {

inline constexpr int kLineCells = 132;  // capacity of every line, whatever the column setting
inline constexpr int kMinRing = 24;
inline constexpr int kMaxRing = 3000;

// UTF-8 mode keeps the byte cells and adds a code store beside them. A cell whose byte is
// kCodeCell takes its character from the code store: a code point, kWideTail for the right half
// of a wide character, or kClusterFirst + n for entry n of the table of characters with
// combining marks. Any other byte is its own character (ASCII), so whatever writes a byte into a
// cell also ends the cell's code.
inline constexpr uint8_t kCodeCell = 0x80;
inline constexpr char32_t kWideTail = 0x110000;
inline constexpr char32_t kClusterFirst = 0x80000000;
// A cell holds at most this many characters: its base and the combining marks that follow it.
inline constexpr std::size_t kMaxCellChars = 16;

struct ScreenLine {
    int16_t length = 0;   // meaningful cells from column 0
    int16_t seconds = 0;  // second count: decremented with length when DEL erases a character
    std::array<uint8_t, kLineCells> text;  // a blank cell holds a space
    ScreenLine() { text.fill(' '); }
};

// What changed since the renderer last cleared it: whole screen, or single rows (screen rows of the
// live screen), plus the number of full-screen scrolls (a renderer may move pixels instead).
struct Damage {
    bool all = true;
    int scrolledUp = 0;
    std::vector<uint8_t> rows;  // one flag per screen row
    void markRow(int row) {
        if (row >= 0 && static_cast<std::size_t>(row) < rows.size())
            rows[static_cast<std::size_t>(row)] = 1;
        else
            markRowBeyond(row);
    }
    void markRowBeyond(int row);  // grows the flags for a row past the end
    void markAll() { all = true; }
    void clear();
};

enum class ViewScroll { LineUp, LineDown, PageUp, PageDown, Thumb };
enum class HorizontalScroll { LineLeft, LineRight, PageLeft, PageRight, Thumb };

class ScreenModel {
  public:
    // ring size is clamped to rows..3000; rows 24..99 (0 means 24); columns 80 or 132.
    ScreenModel(int ringSize, int rows, int columns);

    // --- geometry -------------------------------------------------------------------------------
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    void setColumns(int columns);  // 80 or 132; nothing else changes
    int ringSize() const { return ring_; }

    // allocate store: blanks all three stores and resets the indices; ring never below rows.
    void allocate(int ringSize);
    // set terminal height: keeps history when the ring is large enough, else starts a fresh ring.
    void setTerminalHeight(int rows);

    // --- ring indices ---------------------------------------------------------------------------
    int viewTop() const { return viewTop_; }
    int viewBottom() const { return viewBottom_; }
    int liveTop() const { return liveTop_; }
    int liveBottom() const { return liveBottom_; }
    int last() const { return last_; }
    int oldest() const { return oldest_; }
    bool wrapped() const { return wrapped_; }
    int livePosition() const { return livePos_; }    // 0 .. ring − rows
    int shownPosition() const { return shownPos_; }  // vertical thumb
    bool scrolledBack() const { return shownPos_ != livePos_; }
    bool takeViewMoved();  // read and clear the view-moved flag (selection auto-scroll)
    // Number of lines held: ring size once wrapped, else last + 1.
    int heldLines() const;
    // Slot of the i-th held line, 0 = oldest.
    int heldSlot(int i) const;

    // --- cells ----------------------------------------------------------------------------------
    int slotOfRow(int row) const {        // live screen row -> ring slot
        const int slot = liveTop_ + row;  // rows are below the ring size: one subtraction wraps
        return slot < ring_ ? slot : (slot - ring_ < ring_ ? slot - ring_ : slot % ring_);
    }
    int slotOfViewRow(int row) const;  // shown screen row -> ring slot
    ScreenLine& line(int slot) { return lines_[slot]; }
    const ScreenLine& line(int slot) const { return lines_[slot]; }
    uint8_t* attrs(int slot) { return &attrs_[static_cast<std::size_t>(slot) * kLineCells]; }
    const uint8_t* attrs(int slot) const {
        return &attrs_[static_cast<std::size_t>(slot) * kLineCells];
    }
    uint8_t* marks(int slot) { return &marks_[static_cast<std::size_t>(slot) * kLineCells]; }
    const uint8_t* marks(int slot) const {
        return &marks_[static_cast<std::size_t>(slot) * kLineCells];
    }
    ScreenLine& rowLine(int row) { return lines_[slotOfRow(row)]; }
    uint8_t* rowAttrs(int row) { return attrs(slotOfRow(row)); }
    void blankSlot(int slot);  // length 0, second count 0, 132 spaces, attributes 0

    // --- UTF-8 mode -----------------------------------------------------------------------------
    // Turns the code store on (allocated for the whole ring) or off (freed).
    void setUnicode(bool on);
    bool unicode() const { return !codes_.empty(); }
    char32_t* codes(int slot) { return &codes_[static_cast<std::size_t>(slot) * kLineCells]; }
    const char32_t* codes(int slot) const {
        return &codes_[static_cast<std::size_t>(slot) * kLineCells];
    }
    // Before cells from..to−1 of a slot change: the other half of a wide character cut by either
    // edge becomes a space. Nothing outside UTF-8 mode.
    void breakWide(int slot, int from, int to) {
        if (!codes_.empty()) breakWideEdges(slot, from, to);
    }
    // Moves n codes within a slot as its bytes were moved (insert and delete character).
    void moveCodes(int slot, int to, int from, int n) {
        if (!codes_.empty() && n > 0)
            std::memmove(codes(slot) + to, codes(slot) + from, static_cast<std::size_t>(n) * 4);
    }
    // The character of a cell in UTF-8 mode, its combining marks included; empty for the right
    // half of a wide character, a space for a half whose other half is gone.
    std::u32string cellText(int slot, int col) const;
    // The cells the character at col takes: 2 for the left half of a wide character, else 1.
    int cellWidth(int slot, int col) const;
    // The code of a character with combining marks (kept while the model lives).
    char32_t cluster(const std::u32string& chars);
    const std::u32string& clusterText(char32_t code) const {
        return clusters_[static_cast<std::size_t>(code - kClusterFirst)];
    }

    // --- cursor and modes -----------------------------------------------------------------------
    // Row 0..rows−1 of the live screen; column 0..132 (columns while a wrap is deferred). The
    // column is absolute: a column left of the horizontal offset is simply not visible.
    int cursorRow = 0;
    int cursorCol = 0;
    bool crPending = false;   // carriage-return-pending flag
    int colBeforeReturn = 0;  // column remembered by carriage return
    int marginTop = 1;        // scroll region, 1-based screen rows
    int marginBottom = 24;
    bool scrollLock = false;
    uint8_t currentAttr = 0x70;
    int hOffset() const { return hOffset_; }

    bool fullRegion() const { return marginTop == 1 && marginBottom == rows_; }
    void setCursor(int row, int col);  // clamps row to the screen and col to 0..columns−1
    void cursorUp(int n) {
        cursorRow = std::max(0, cursorRow - std::max(0, n));
    }                                      // never above row 0
    void cursorDown(int n, int lastRow) {  // never below lastRow
        lastRow = std::clamp(lastRow, 0, rows_ - 1);
        const long target = static_cast<long>(cursorRow) + std::max(0, n);
        cursorRow = static_cast<int>(std::min<long>(target, std::max(cursorRow, lastRow)));
    }
    void cursorLeft(int n) {
        cursorCol = std::max(0, cursorCol - std::max(0, n));
    }  // never left of column 0
    void setAttrUnderCursor(uint8_t attr) {
        if (cursorCol >= kLineCells) return;
        rowAttrs(cursorRow)[cursorCol] = attr;
        markRow(cursorRow);
    }

    // --- editing primitives ---------------------------------------------------------------------
    void newBottomLine();     // advances the ring; the caller blanks the new bottom slot
    void scrollRegionUp();    // blank line at the bottom margin; full region uses the ring
    void scrollRegionDown();  // blank line at the top margin
    void insertLines(int row, int n);
    void deleteLines(int row, int n);
    void eraseToEndOfLine(int row, int col);      // cells col..131 blank, length = col
    void eraseFromStartOfLine(int row, int col);  // cells 0..col−1 blank, length unchanged
    // Cells from..to−1 blank, and the length set. Any span of sixteen cells or more takes the
    // same stores: hosts erase in no order a branch predictor could learn.
    void eraseSpan(int row, int from, int to, int length);
    void eraseCells(int row, int col, int n);  // n cells from col: space, attribute 0
    void pushScreenToHistory(int count);       // count × (new bottom line + blank)
    void lineFeed();
    void carriageReturn();
    void wrapToNextLine();  // display-controls view
    void clearBuffer();
    void snapViewToLive();
    void scrollView(ViewScroll action, int thumb = 0);
    void scrollHorizontally(HorizontalScroll action, int visibleColumns, int thumb = 0);
    void resetHorizontalOffset();  // when the cursor column is left of the offset

    // --- change record for the renderer ---------------------------------------------------------
    Damage& damage() { return damage_; }
    void markRow(int row) { damage_.markRow(row); }

    // Memory held by the stores, in bytes (for the benchmark's memory figure).
    std::size_t memoryBytes() const;

  private:
    void copyRow(int toRow, int fromRow);  // the region copy rule
    void advanceLast();                    // last += 1 with the wrap and oldest rules
    int nextSlot(int slot) const;          // slot + 1 around the ring
    int shiftLimit(int row) const;         // end (exclusive) of the rows insert/delete shift
    int moveView(int steps);               // view moves within oldest..last; returns the move
    int rows_;
    int columns_;
    int ring_ = 0;
    std::vector<ScreenLine> lines_;
    std::vector<uint8_t> attrs_;
    std::vector<uint8_t> marks_;
    std::vector<char32_t> codes_;  // UTF-8 mode only
    std::vector<std::u32string> clusters_;
    std::map<std::u32string, char32_t> clusterCodes_;
    void breakWideEdges(int slot, int from, int to);
    int viewTop_ = 0, viewBottom_ = 0, liveTop_ = 0, liveBottom_ = 0, last_ = 0, oldest_ = 0;
    bool wrapped_ = false;
    int livePos_ = 0, shownPos_ = 0;
    bool viewMoved_ = false;
    int hOffset_ = 0;
    Damage damage_;
};

// The same stores for any span of sixteen cells or more: sixteen cells at a time, nine times,
// each run starting inside the span and none reaching past it (the last ones overlap). A shorter
// span is blanked cell by cell. Inline: erase in line is among what hosts send most.
inline void ScreenModel::eraseSpan(int row, int from, int to, int length) {
    if (row < 0 || row >= rows_) return;
    const int slot = slotOfRow(row);
    ScreenLine& l = lines_[static_cast<std::size_t>(slot)];
    uint8_t* text = l.text.data();
    uint8_t* cellAttrs = attrs(slot);
    from = std::clamp(from, 0, kLineCells);
    to = std::clamp(to, from, kLineCells);
    breakWide(slot, from, to);
    constexpr int kRun = 16;
    static_assert(9 * kRun >= kLineCells);
    if (to - from >= kRun) {
        static constexpr uint8_t kBlanks[kRun] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        static constexpr uint8_t kZeros[kRun] = {};
        const int lastRun = to - kRun;
        for (int k = 0; k < 9; ++k) {
            const int at = std::min(from + k * kRun, lastRun);
            std::memcpy(text + at, kBlanks, kRun);
            std::memcpy(cellAttrs + at, kZeros, kRun);
        }
    } else {
        for (int c = from; c < to; ++c) {
            text[c] = ' ';
            cellAttrs[c] = 0;
        }
    }
    l.length = static_cast<int16_t>(std::clamp(length, 0, kLineCells));
    markRow(row);
}

}  // namespace orv::term
