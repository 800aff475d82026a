/*
 * A default-constructed entry starts as terminal type 4 with identifier vt100.
 */
#include <gtest/gtest.h>

#include "book/SessionEntry.h"

TEST(Smoke, EntryDefaultsAreThoseOfTheTemplate) {
    orv::book::SessionEntry e;
    EXPECT_EQ(e.terminal_type, 4);
    EXPECT_EQ(orv::book::textOf(e.terminal_id), "vt100");
}
