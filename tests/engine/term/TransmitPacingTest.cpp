/*
 * Checks transmitPlan, which turns text and pacing settings into steps, each being bytes to write
 * and then a wait; the settings are the character delay, the line delay and whether to strip LF.
 */
#include <gtest/gtest.h>

#include "term/TransmitPacing.h"

using namespace orv::term;

TEST(TransmitPacing, PlansBytesAndWaits) {
    struct Case {
        const char* name;
        std::string text;
        PacingSettings settings;
        std::vector<PacingStep> plan;
    };
    // Worked case with 5 and 100: "a" waits 10, two character delays before the LF, and the LF
    // waits 105, its line delay plus the character delay before "b".
    const std::vector<Case> cases = {
        {"unpaced text is one write", "a\r\nb", {0, 0, false}, {{"a\r\nb", 0}}},
        {"stripping drops the LF only", "a\r\nb", {0, 0, true}, {{"a\rb", 0}}},
        {"character delay before every byte",
         "ab",
         {10, 0, false},
         {{"", 10}, {"a", 10}, {"b", 0}}},
        // LF: char delay, char delay again, LF, line delay.
        {"LF waits twice then the line delay",
         "a\nb",
         {5, 100, false},
         {{"", 5}, {"a", 10}, {"\n", 105}, {"b", 0}}},
        {"stripped LF still paces", "a\nb", {5, 100, true}, {{"", 5}, {"a", 115}, {"b", 0}}},
        {"line delay after each LF", "a\nb\n", {0, 100, false}, {{"a\n", 100}, {"b\n", 100}}},
        {"a NUL ends the text", std::string("ab\0cd", 5), {0, 0, false}, {{"ab", 0}}},
        {"empty text sends nothing", "", {10, 10, false}, {}},
        {"negative delays count as none", "a\nb", {-5, -1, false}, {{"a\nb", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transmitPlan(c.text, c.settings), c.plan);
    }
}
