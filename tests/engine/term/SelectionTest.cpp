#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "term/ScreenModel.h"
#include "term/Selection.h"

using namespace orv::term;

namespace {

struct SelectionFixture : ::testing::Test {
    ScreenModel model{30, 24, 80};
    Selection sel{model};

    void put(int row, const std::string& text) {
        ScreenLine& line = model.rowLine(row);
        std::memcpy(line.text.data(), text.data(), text.size());
        line.length = static_cast<int16_t>(text.size());
    }
    CellPos at(int row, int column) const { return {model.slotOfRow(row), column}; }
    std::vector<uint8_t> marks(int row) {
        const uint8_t* m = model.marks(model.slotOfRow(row));
        return {m, m + kLineCells};
    }
    static std::vector<uint8_t> span(int from, int to) {
        std::vector<uint8_t> v(kLineCells, 0);
        for (int c = from; c < to; ++c) v[c] = 1;
        return v;
    }
};

}  // namespace

TEST_F(SelectionFixture, DragAcrossRowsFollowsTheTextStreamEitherWay) {
    put(2, "xyzabc");
    put(3, "defgh");
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "upward drag" : "downward drag");
        sel.start(backwards ? at(3, 2) : at(2, 3));
        EXPECT_TRUE(sel.extend(backwards ? at(2, 3) : at(3, 2)));
        EXPECT_TRUE(sel.exists());
        EXPECT_EQ(marks(2), span(3, 80));  // rest of the earlier row up to the right edge
        EXPECT_EQ(marks(3), span(0, 2));   // later row from column 0
        EXPECT_EQ(marks(1), span(0, 0));
        EXPECT_EQ(sel.copyText(), "abc\r\nde");
    }
}

TEST_F(SelectionFixture, MarksEndAsIfDraggedStraightToTheLastPoint) {
    // Marking toggles, so any path ends with the stream between the anchor and the last point;
    // dragging back over marked cells unmarks them.
    const std::vector<std::vector<CellPos>> paths = {
        {{0, 5}, {0, 9}, {0, 7}},
        {{1, 5}, {2, 10}, {3, 4}, {5, 0}, {2, 1}},
        {{4, 5}, {1, 70}, {6, 3}, {4, 6}},
        {{3, 10}, {3, 2}, {1, 0}, {3, 10}},
    };
    for (const auto& path : paths) {
        ScreenModel direct(30, 24, 80);
        Selection straight(direct);
        auto pos = [&](CellPos p) { return at(p.slot, p.column); };
        sel.start(pos(path.front()));
        straight.start(pos(path.front()));
        for (std::size_t i = 1; i < path.size(); ++i) sel.extend(pos(path[i]));
        straight.extend(pos(path.back()));
        for (int row = 0; row < 24; ++row) {
            SCOPED_TRACE(row);
            ASSERT_EQ(0, std::memcmp(model.marks(model.slotOfRow(row)),
                                     direct.marks(direct.slotOfRow(row)), kLineCells));
        }
    }
}

TEST_F(SelectionFixture, VisibleColumnRangeBoundsTheRowsCrossed) {
    sel.start(at(1, 30));
    sel.extend(at(3, 25), 20, 60);
    EXPECT_EQ(marks(1), span(30, 60));
    EXPECT_EQ(marks(2), span(20, 60));
    EXPECT_EQ(marks(3), span(20, 25));
}

TEST_F(SelectionFixture, CopyJoinsTakingPartLinesWithCrLf) {
    put(2, "abc");
    put(4, "de");
    put(5, "short");
    put(6, "xyz");
    // From the blank end of row 2 (past its length) through the empty row 3 to the middle of row 4:
    // row 2 has no marked cell below its length and is left out; the empty row 3 gives an empty
    // line.
    sel.start(at(2, 10));
    sel.extend(at(4, 2));
    EXPECT_EQ(sel.copyText(), "\r\nde");

    // Unmarked cells between marked ones are dropped, not replaced by spaces.
    sel.start(at(5, 0));
    sel.extend(at(5, 2));
    sel.start(at(5, 0));  // a new press clears everything
    EXPECT_FALSE(sel.exists());
    EXPECT_EQ(sel.copyText(), "");
    model.marks(model.slotOfRow(5))[0] = 1;
    model.marks(model.slotOfRow(5))[4] = 1;
    model.marks(model.slotOfRow(6))[2] = 1;
    EXPECT_EQ(sel.copyText(), "st\r\nz");
}

TEST_F(SelectionFixture, ExtendToTheSamePointDoesNothing) {
    sel.start(at(2, 4));
    EXPECT_FALSE(sel.extend(at(2, 4)));
    EXPECT_FALSE(sel.exists());
    EXPECT_EQ(marks(2), span(0, 0));
}

TEST_F(SelectionFixture, SelectAllCopiesEveryHeldLineAndNothingElse) {
    put(0, "one");
    put(1, "two");
    put(23, "last");
    sel.selectAll();
    EXPECT_TRUE(sel.exists());
    std::string expected = "one\r\ntwo";
    for (int row = 2; row < 23; ++row) expected += "\r\n";
    expected += "\r\nlast";
    // The ring has 30 slots but only the 24 lines of the screen are held: unused slots add nothing.
    EXPECT_EQ(sel.copyText(), expected);
}

TEST_F(SelectionFixture, MarksStayWithTheirLinesWhenTheScreenScrolls) {
    put(23, "bottom line");
    sel.start(at(23, 0));
    sel.extend(at(23, 6));
    for (int i = 0; i < 3; ++i) {
        model.newBottomLine();
        model.blankSlot(model.slotOfRow(23));
    }
    put(23, "new text");
    EXPECT_EQ(sel.copyText(), "bottom");
    EXPECT_EQ(marks(20), span(0, 6));
}

TEST(SelectionDrag, BeyondTheEdgeScrollsAndTheMarksFollowTheText) {
    ScreenModel model(100, 24, 80);
    for (int i = 0; i < 60; ++i) {  // lines "L0".."L59" go into the history
        ScreenLine& line = model.rowLine(23);
        const std::string text = "L" + std::to_string(i);
        std::memcpy(line.text.data(), text.data(), text.size());
        line.length = static_cast<int16_t>(text.size());
        model.newBottomLine();
        model.blankSlot(model.slotOfRow(23));
    }
    // Held lines: 23 blank, then L0..L59, then the blank bottom row. Show from held line 23 (L0).
    model.scrollView(ViewScroll::Thumb, 23);
    ASSERT_EQ(model.shownPosition(), 23);
    Selection sel(model);
    sel.start({model.slotOfViewRow(0), 0});  // L0

    // Below the last row: each round extends to the last visible row, then the view moves down.
    for (int round = 0; round < 3; ++round) EXPECT_TRUE(sel.dragBeyondEdge(30, 1, 80));
    EXPECT_EQ(model.shownPosition(), 26);
    // The last extension reached the bottom row of the view before the third scroll: L25.
    std::string expected = "L0";
    for (int i = 1; i <= 24; ++i) expected += "\r\nL" + std::to_string(i);
    expected += "\r\nL";
    EXPECT_EQ(sel.copyText(), expected);

    // Back above the first row (L3 is shown there): the selection shrinks to it, then the view
    // moves up.
    EXPECT_TRUE(sel.dragBeyondEdge(-2, 2, 80));
    EXPECT_EQ(model.shownPosition(), 25);
    EXPECT_EQ(sel.copyText(), "L0\r\nL1\r\nL2\r\nL3");

    // At the live screen nothing moves any more.
    model.snapViewToLive();
    EXPECT_FALSE(sel.dragBeyondEdge(24, 0, 80));
}

TEST(SelectionDrag, RightOfTheTextScrollsOneColumnAndMarksUpToTheVisibleEdge) {
    ScreenModel model(30, 24, 132);
    Selection sel(model);
    sel.start({model.slotOfRow(2), 70});
    EXPECT_TRUE(sel.dragBeyondEdge(3, 95, 80));
    EXPECT_EQ(model.hOffset(), 1);
    const uint8_t* row2 = model.marks(model.slotOfRow(2));
    const uint8_t* row3 = model.marks(model.slotOfRow(3));
    EXPECT_EQ(std::count(row2, row2 + kLineCells, 1), 10);  // 70..79
    EXPECT_EQ(std::count(row3, row3 + kLineCells, 1), 80);  // 0..79
    EXPECT_TRUE(sel.dragBeyondEdge(3, 95, 80));             // the visible edge is now column 81
    EXPECT_EQ(std::count(row3, row3 + kLineCells, 1), 81);
    EXPECT_EQ(model.hOffset(), 2);
}
