/*
 * Tests search over the screen history. find is case-insensitive and searches from the oldest held
 * line. findNext steps on from the last hit and wraps to the start after a miss. revealHit turns a
 * hit position into a view that shows the line. addLine builds the history the way host output
 * would, scrolling up one line at a time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "term/Find.h"
#include "term/ScreenModel.h"

using namespace orv::term;

namespace {

// Writes text into the bottom row and scrolls it into the history, like a host printing lines.
void addLine(ScreenModel& model, const std::string& text) {
    // Writes straight into the bottom row's cells, then scrolls and blanks the new bottom row, so
    // the last screen row is empty after each call.
    ScreenLine& line = model.rowLine(model.rows() - 1);
    std::memcpy(line.text.data(), text.data(), text.size());
    line.length = static_cast<int16_t>(text.size());
    model.newBottomLine();
    model.blankSlot(model.slotOfRow(model.rows() - 1));
}

std::string lineText(const ScreenModel& model, int slot) {
    const ScreenLine& line = model.line(slot);
    return std::string(line.text.begin(), line.text.begin() + line.length);
}

}  // namespace

TEST(Find, IgnoresCaseAndFindNextWrapsAfterAMiss) {
    ScreenModel model(100, 24, 80);
    addLine(model, "Welcome");
    addLine(model, "please LOGIN here");
    addLine(model, "password:");
    addLine(model, "login incorrect");
    // The first 23 lines were the blank screen; the lines printed follow them.
    const int first = 23;
    Find find;
    auto r = find.find(model, "login");
    ASSERT_EQ(r.status, FindStatus::Found);
    // The held index counts from the oldest held line. The 23 blank lines come first, then
    // "Welcome" at 23, so the first hit is at 24.
    EXPECT_EQ(r.hit.heldIndex, first + 1);
    EXPECT_EQ(r.hit.column, 7);
    EXPECT_EQ(lineText(model, r.hit.slot), "please LOGIN here");

    r = find.findNext(model, "LoGiN");
    ASSERT_EQ(r.status, FindStatus::Found);
    EXPECT_EQ(r.hit.heldIndex, first + 3);
    EXPECT_EQ(r.hit.column, 0);

    // There is no hit after the last one, so findNext reports NotFound and sets the next index
    // back to 0.
    EXPECT_EQ(find.findNext(model, "login").status, FindStatus::NotFound);
    EXPECT_EQ(find.nextIndex(), 0);
    r = find.findNext(model, "login");  // starts again at the oldest line
    ASSERT_EQ(r.status, FindStatus::Found);
    EXPECT_EQ(r.hit.heldIndex, first + 1);

    // "Find" restarts from the oldest line; empty text changes nothing.
    EXPECT_EQ(find.find(model, "").status, FindStatus::Ignored);
    // The ignored call keeps the index left by the earlier hit at first + 1, which is one past
    // that hit.
    EXPECT_EQ(find.nextIndex(), first + 2);
    EXPECT_EQ(find.find(model, "PASS").hit.heldIndex, first + 2);
    EXPECT_EQ(find.find(model, "nowhere").status, FindStatus::NotFound);
}

TEST(Find, HitPositionShowsTheLineAndRevealMovesTheViewThere) {
    ScreenModel model(100, 24, 80);
    for (int i = 0; i < 130; ++i)  // the ring wraps: the oldest lines are gone
        addLine(model, "entry " + std::to_string(1000 + i));
    // With 100 held lines, the blank bottom row and the 99 newest entries remain, 1031 to 1129. So
    // 1031 is the oldest held entry and 1010 is gone.
    ASSERT_EQ(model.heldLines(), 100);
    Find find;
    struct Case {
        const char* text;
        int viewRow;
    };
    // 1031 and 1040 lie near the oldest line, so they show on rows 0 and 9; the later hits are
    // shown on the last row, 23.
    for (const Case& c : {Case{"entry 1031", 0}, Case{"entry 1040", 9}, Case{"entry 1100", 23},
                          Case{"entry 1129", 23}}) {
        SCOPED_TRACE(c.text);
        auto r = find.find(model, c.text);
        ASSERT_EQ(r.status, FindStatus::Found);
        EXPECT_EQ(r.hit.viewRow, c.viewRow);
        EXPECT_LE(r.hit.viewPosition, model.livePosition());
        revealHit(model, r.hit);
        EXPECT_EQ(model.shownPosition(), r.hit.viewPosition);
        EXPECT_EQ(model.slotOfViewRow(r.hit.viewRow), r.hit.slot);
        // Returns to the live screen before the next case.
        model.snapViewToLive();
    }
    EXPECT_EQ(find.find(model, "entry 1010").status, FindStatus::NotFound);
}
