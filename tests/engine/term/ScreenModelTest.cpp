/*
 * Unit tests for ScreenModel, a ring of lines holding the scrollback history and the live screen.
 * Each test builds its own model from a ring size, a row count and a column count. Cells are
 * written directly through rowLine and rowAttrs, then read back up to each line's length. The
 * tests cover 1-based inclusive scroll margins, line insertion and deletion, the erase calls,
 * moving the view through history and sideways, clearing, CR and LF, damage tracking, height
 * changes and the ring's size limits.
 */
#include <gtest/gtest.h>

#include <string>

#include "term/ScreenModel.h"

using orv::term::HorizontalScroll;
using orv::term::ScreenModel;
using orv::term::ViewScroll;

namespace {

// Reads only up to the line's length, so cells past it do not show.
std::string rowText(const ScreenModel& s, int row) {
    const auto& l = s.line(s.slotOfRow(row));
    return std::string(l.text.begin(), l.text.begin() + l.length);
}

// Marks every written cell with attribute 0x70 so erased cells, which read 0, can be told from
// kept ones. Cells past the text are left as they were; only the length changes.
void write(ScreenModel& s, int row, const std::string& text) {
    auto& l = s.rowLine(row);
    for (size_t i = 0; i < text.size(); ++i) {
        l.text[i] = static_cast<uint8_t>(text[i]);
        s.rowAttrs(row)[i] = 0x70;
    }
    l.length = static_cast<int16_t>(text.size());
}

// A screen whose rows read "r0".."r23".
ScreenModel numbered(int ring = 100) {
    // A ring of 100 by default leaves room for history beyond the 24 rows.
    ScreenModel s(ring, 24, 80);
    for (int r = 0; r < 24; ++r) write(s, r, "r" + std::to_string(r));
    return s;
}

// Margins 3..5 are 1-based, so the 0-based rows 2..4 scroll. Row 2 takes r3, row 3 takes row 4's
// long text, and row 4 comes in blank. Rows 1 and 5 are untouched, and heldLines stays 24.
TEST(ScreenModel, RegionScrollMovesOnlyTheRegionAndAddsNoHistory) {
    ScreenModel s = numbered();
    write(s, 4, "a much longer line");
    s.marginTop = 3;
    s.marginBottom = 5;
    s.scrollRegionUp();
    EXPECT_EQ(s.heldLines(), 24);
    EXPECT_EQ(rowText(s, 1), "r1");
    EXPECT_EQ(rowText(s, 2), "r3");
    EXPECT_EQ(rowText(s, 3), "a much longer line");
    EXPECT_EQ(rowText(s, 4), "");
    EXPECT_EQ(rowText(s, 5), "r5");
    // The blank line that scrolls in also has its attributes cleared.
    EXPECT_EQ(s.rowAttrs(4)[0], 0);

    s.scrollRegionDown();
    EXPECT_EQ(rowText(s, 2), "");
    EXPECT_EQ(rowText(s, 3), "r3");
    EXPECT_EQ(rowText(s, 4), "a much longer line");
    // The moved line brings all of its cells: nothing of the line it replaced shows through.
    s.rowLine(3).length = 10;
    EXPECT_EQ(rowText(s, 3), std::string("r3") + std::string(8, ' '));

    // With margins covering the full screen, scrolling up pushes r0 into history, so heldLines
    // grows to 25.
    s.marginTop = 1;
    s.marginBottom = 24;
    s.scrollRegionUp();
    EXPECT_EQ(s.heldLines(), 25);
    EXPECT_EQ(rowText(s, 0), "r1");
}

// The region is 0-based rows 4..9. Inserting two lines at row 6 pushes r8 and r9 out at the
// region's bottom, while row 10 below it stays r10. Deleting two lines pulls blanks in at the
// region's bottom.
TEST(ScreenModel, InsertAndDeleteLinesStayInsideTheRegionWhateverTheCount) {
    ScreenModel s = numbered();
    s.marginTop = 5;
    s.marginBottom = 10;
    s.insertLines(6, 2);
    EXPECT_EQ(rowText(s, 5), "r5");
    EXPECT_EQ(rowText(s, 6), "");
    EXPECT_EQ(rowText(s, 7), "");
    EXPECT_EQ(rowText(s, 8), "r6");
    EXPECT_EQ(rowText(s, 9), "r7");
    EXPECT_EQ(rowText(s, 10), "r10");

    s.deleteLines(6, 2);
    EXPECT_EQ(rowText(s, 6), "r6");
    EXPECT_EQ(rowText(s, 7), "r7");
    EXPECT_EQ(rowText(s, 8), "");
    EXPECT_EQ(rowText(s, 9), "");
    EXPECT_EQ(rowText(s, 10), "r10");

    // A huge count is clamped to the region: rows 5..9 go blank and row 4, just above the region,
    // keeps r4.
    s.insertLines(5, 32767);
    for (int r = 4; r < 10; ++r) EXPECT_EQ(rowText(s, r), r == 4 ? "r4" : "") << r;
    EXPECT_EQ(rowText(s, 10), "r10");
    // Starting below the region blanks rows 20..23 of the screen and adds no history.
    s.deleteLines(20, 32767);  // below the region: works to the bottom of the screen
    EXPECT_EQ(rowText(s, 19), "r19");
    EXPECT_EQ(rowText(s, 23), "");
    EXPECT_EQ(s.heldLines(), 24);
}

TEST(ScreenModel, EraseInLine) {
    ScreenModel s = numbered();
    write(s, 0, "hello world");
    // Erasing from column 5 cuts the length to 5 and blanks the cells after it, such as cell 6.
    s.eraseToEndOfLine(0, 5);
    EXPECT_EQ(rowText(s, 0), "hello");
    EXPECT_EQ(s.rowLine(0).text[6], ' ');

    write(s, 1, "hello world");
    // Cells 0..5 are erased inclusively, so cell 5's attribute is cleared and cell 6 keeps 0x70.
    // The length stays 11.
    s.eraseFromStartOfLine(1, 6);
    // The rest of the line keeps its place and stays visible.
    EXPECT_EQ(rowText(s, 1), "      world");
    EXPECT_EQ(s.rowAttrs(1)[5], 0);
    EXPECT_EQ(s.rowAttrs(1)[6], 0x70);

    // Start columns past the line's 132 cells are clamped rather than rejected, and the length
    // ends at the full 132.
    s.eraseCells(2, 130, 32767);
    s.eraseToEndOfLine(2, 500);
    EXPECT_EQ(s.rowLine(2).length, 132);
}

// Spans shorter and longer than the sixteen-cell stores, touching either end of the line or
// neither, and out-of-range bounds: exactly the cells of the span change, whatever its size.
TEST(ScreenModel, EraseSpanBlanksExactlyItsCells) {
    // The last argument to eraseSpan becomes the line's length whatever the span. Even the empty
    // spans 0..0 and 40..39 change no cell but still set the length to 7.
    const struct {
        int from, to;
    } spans[] = {{0, 0},   {0, 1},   {0, 15},    {0, 16},    {0, 17},
                 {3, 40},  {5, 132}, {116, 132}, {117, 132}, {131, 132},
                 {0, 132}, {40, 39}, {-5, 500},  {60, 76},   {60, 77}};
    for (const auto& span : spans) {
        ScreenModel s(24, 24, 132);
        auto& line = s.rowLine(3);
        // Cells are filled with A..Z repeating and attribute 0x70, so any cell outside the span
        // that changes is caught.
        for (int c = 0; c < orv::term::kLineCells; ++c) {
            line.text[static_cast<size_t>(c)] = static_cast<uint8_t>('A' + c % 26);
            s.rowAttrs(3)[c] = 0x70;
        }
        line.length = 132;
        s.eraseSpan(3, span.from, span.to, 7);
        for (int c = 0; c < orv::term::kLineCells; ++c) {
            const bool inside = c >= span.from && c < span.to;
            EXPECT_EQ(line.text[static_cast<size_t>(c)], inside ? ' ' : 'A' + c % 26)
                << "span " << span.from << ".." << span.to << " cell " << c;
            EXPECT_EQ(s.rowAttrs(3)[c], inside ? 0 : 0x70)
                << "span " << span.from << ".." << span.to << " cell " << c;
        }
        EXPECT_EQ(line.length, 7);
        EXPECT_EQ(s.rowLine(2).text[0], ' ');  // neighbouring rows untouched
        EXPECT_EQ(s.rowLine(4).text[0], ' ');
    }
}

// 40 new lines fill a ring of 30, so 30 lines are held and the live screen starts at position
// 30-24 = 6. One LineUp steps the top back one slot modulo 30. PageUp from 5 stops at 0, the
// oldest line, and Thumb 1000 stops at the live position.
TEST(ScreenModel, ScrollingTheViewStaysBetweenOldestAndLast) {
    ScreenModel s(30, 24, 80);
    for (int i = 0; i < 40; ++i) {
        s.newBottomLine();
        s.blankSlot(s.slotOfRow(23));
    }
    EXPECT_EQ(s.livePosition(), 6);
    EXPECT_EQ(s.heldLines(), 30);
    // takeViewMoved reports whether the view moved and clears the flag. New lines arriving at the
    // live view do not count as a move.
    EXPECT_FALSE(s.takeViewMoved());

    s.scrollView(ViewScroll::LineUp);
    EXPECT_TRUE(s.scrolledBack());
    EXPECT_TRUE(s.takeViewMoved());
    EXPECT_EQ(s.viewTop(), (s.liveTop() + 29) % 30);

    s.scrollView(ViewScroll::PageUp);
    EXPECT_EQ(s.shownPosition(), 0);
    EXPECT_EQ(s.viewTop(), s.oldest());
    EXPECT_TRUE(s.takeViewMoved());
    s.scrollView(ViewScroll::LineUp);  // at 0: nothing
    EXPECT_FALSE(s.takeViewMoved());

    s.scrollView(ViewScroll::Thumb, 1000);
    EXPECT_EQ(s.shownPosition(), s.livePosition());
    EXPECT_EQ(s.viewBottom(), s.last());
    // The first LineDown is at the live view. The following takeViewMoved clears the flag left by
    // the Thumb move, so the false result after the second LineDown shows that LineDown at live
    // does not move the view.
    s.scrollView(ViewScroll::LineDown);  // at live: nothing
    s.takeViewMoved();
    s.scrollView(ViewScroll::LineDown);
    EXPECT_FALSE(s.takeViewMoved());

    s.scrollView(ViewScroll::Thumb, 2);
    EXPECT_EQ(s.shownPosition(), 2);
    s.snapViewToLive();
    EXPECT_FALSE(s.scrolledBack());
    EXPECT_EQ(s.viewTop(), s.liveTop());
}

// With 132 columns and an 80-column window, the offset runs from 0 to 52. LineLeft at 0 does not
// count as a move, PageRight reaches 52, and later right moves stay there. resetHorizontalOffset
// keeps 52 while cursor column 60 is inside 52..131, and returns to 0 when the cursor is at column
// 3.
TEST(ScreenModel, HorizontalOffsetIsClampedAndResetForTheCursor) {
    ScreenModel s(100, 24, 132);
    s.scrollHorizontally(HorizontalScroll::LineLeft, 80);
    EXPECT_EQ(s.hOffset(), 0);
    EXPECT_FALSE(s.takeViewMoved());
    s.scrollHorizontally(HorizontalScroll::PageRight, 80);
    EXPECT_EQ(s.hOffset(), 52);
    EXPECT_TRUE(s.takeViewMoved());
    s.scrollHorizontally(HorizontalScroll::LineRight, 80);
    EXPECT_EQ(s.hOffset(), 52);
    s.scrollHorizontally(HorizontalScroll::Thumb, 80, 131);
    EXPECT_EQ(s.hOffset(), 52);
    s.cursorCol = 60;
    s.resetHorizontalOffset();
    EXPECT_EQ(s.hOffset(), 52);
    s.cursorCol = 3;
    s.resetHorizontalOffset();
    EXPECT_EQ(s.hOffset(), 0);
}

// A ring of 24 equals the screen, so 30 new lines wrap it. Clearing blanks the rows, homes the
// cursor row and drops back to 24 held lines. The next new line then keeps 24 held lines, starting
// at oldest().
TEST(ScreenModel, ClearBufferStartsOverAfterTheRingWrapped) {
    ScreenModel s(24, 24, 80);
    for (int i = 0; i < 30; ++i) s.newBottomLine();
    ASSERT_TRUE(s.wrapped());
    write(s, 3, "x");
    s.cursorRow = 5;
    s.clearBuffer();
    EXPECT_EQ(s.heldLines(), 24);
    EXPECT_EQ(rowText(s, 3), "");
    EXPECT_EQ(s.cursorRow, 0);
    s.newBottomLine();
    EXPECT_EQ(s.heldLines(), 24);
    EXPECT_EQ(s.heldSlot(0), s.oldest());
}

// A carriage return sets crPending and records the column it left. While the return is pending, a
// second one changes nothing, so column 3 stays. The line feed clears the pending flag and moves
// down one row while keeping the column.
TEST(ScreenModel, LineFeedAndCarriageReturn) {
    ScreenModel s(100, 24, 80);
    s.cursorCol = 7;
    s.carriageReturn();
    EXPECT_TRUE(s.crPending);
    EXPECT_EQ(s.colBeforeReturn, 7);
    s.cursorCol = 3;
    s.carriageReturn();  // already pending: nothing
    EXPECT_EQ(s.cursorCol, 3);
    s.lineFeed();
    EXPECT_FALSE(s.crPending);
    EXPECT_EQ(s.cursorRow, 1);
    EXPECT_EQ(s.cursorCol, 3);

    // With marginBottom 10, a line feed on row 23 below the region neither moves nor scrolls. On
    // row 9, the region's last row, it scrolls the region instead of moving the cursor, and adds
    // no history.
    s.marginBottom = 10;
    s.cursorRow = 23;  // below the region, on the last row
    s.lineFeed();
    EXPECT_EQ(s.cursorRow, 23);
    s.cursorRow = 9;
    s.lineFeed();
    EXPECT_EQ(s.cursorRow, 9);
    EXPECT_EQ(s.heldLines(), 24);
}

// Scrolling shifts the damage marks with the rows: row 5's mark becomes row 4's, and the new
// bottom row 23 is marked. scrolledUp counts one scroll.
TEST(ScreenModel, DamageFollowsScrolledRows) {
    ScreenModel s(100, 24, 80);
    s.damage().clear();
    s.markRow(5);
    s.newBottomLine();
    EXPECT_EQ(s.damage().scrolledUp, 1);
    EXPECT_TRUE(s.damage().rows[4]);
    EXPECT_FALSE(s.damage().rows[5]);
    EXPECT_TRUE(s.damage().rows[23]);
}

// The 28 rows show line12..line39, with line10 and line11 in history. Shrinking to 24 rows drops
// the bottom four rows, line36..line39. Held lines fall from 30 to 26, and the cursor is clamped
// from row 27 to row 23.
TEST(ScreenModel, HeightChangesOnAWrappedRingKeepTheHistoryInOrder) {
    ScreenModel s(30, 28, 80);
    for (int i = 0; i < 40; ++i) {
        s.newBottomLine();
        s.blankSlot(s.slotOfRow(27));
        write(s, 27, "line" + std::to_string(i));
    }
    ASSERT_EQ(s.heldLines(), 30);
    s.cursorRow = 27;
    s.setTerminalHeight(24);
    EXPECT_EQ(s.heldLines(), 26);
    EXPECT_EQ(s.cursorRow, 23);
    EXPECT_EQ(rowText(s, 23), "line35");
    s.setTerminalHeight(28);  // the rows come back blank, taken from the gap first
    EXPECT_EQ(s.heldLines(), 30);
    EXPECT_EQ(rowText(s, 23), "line35");
    EXPECT_EQ(rowText(s, 24), "");
    // After growing back, the history still starts at line10, so no held line was lost or
    // reordered.
    const auto& oldest = s.line(s.heldSlot(0));
    EXPECT_EQ(std::string(oldest.text.begin(), oldest.text.begin() + oldest.length), "line10");
    s.newBottomLine();
    EXPECT_EQ(s.heldLines(), 30);
}

// The ring is capped at 3000 lines, and a full 132-column ring stays under 2 MiB. A request for
// 5000 lines gets 3000, and a request smaller than the screen is raised to the row count, such as
// 10 to 30.
TEST(ScreenModel, FullScrollbackFitsInTwoMegabytes) {
    ScreenModel s(3000, 24, 132);
    EXPECT_EQ(s.ringSize(), 3000);
    EXPECT_LT(s.memoryBytes(), 2u * 1024 * 1024);
    EXPECT_EQ(ScreenModel(5000, 24, 80).ringSize(), 3000);
    EXPECT_EQ(ScreenModel(10, 30, 80).ringSize(), 30);
}

}  // namespace
