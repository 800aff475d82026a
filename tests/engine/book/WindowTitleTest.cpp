#include <gtest/gtest.h>

#include "book/WindowTitle.h"

using orv::book::windowTitle;

TEST(WindowTitle, NamesTheHostOnlyWhileConnected) {
    EXPECT_EQ(windowTitle(false, "bbs", "bbs.example.org"), "Orvanta");
    EXPECT_EQ(windowTitle(true, "bbs", "bbs.example.org"), "bbs \u2013 Orvanta");
    // A host typed without an entry has only the made-up name: the host is shown.
    EXPECT_EQ(windowTitle(true, "127_0_0_", "127.0.0.1"), "127.0.0.1 \u2013 Orvanta");
    EXPECT_EQ(windowTitle(true, "", "::1"), "::1 \u2013 Orvanta");
    EXPECT_EQ(windowTitle(true, "", ""), "Orvanta");
}
