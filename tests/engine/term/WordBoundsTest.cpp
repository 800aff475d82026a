#include <gtest/gtest.h>

#include <cstring>

#include "term/WordBounds.h"

using orv::term::ColumnSpan;
using orv::term::ScreenLine;
using orv::term::wordAt;

namespace {

ScreenLine lineOf(const char* text) {
    ScreenLine l;
    const std::size_t n = std::strlen(text);
    std::memcpy(l.text.data(), text, n);
    l.length = static_cast<int16_t>(n);
    return l;
}

TEST(WordBounds, DoubleClickSpans) {
    //                          0         1         2         3         4
    //                          0123456789012345678901234567890123456789012345
    const ScreenLine l = lineOf("$ cat /etc/hosts user@host:~/a,b (x)  \xe9t\xe9");
    const struct {
        int column;
        ColumnSpan span;
    } cases[] = {
        {3, {2, 5}},     // cat
        {8, {6, 16}},    // /etc/hosts: the path whole
        {20, {17, 32}},  // user@host:~/a,b
        {1, {1, 2}},     // one blank between words
        {33, {33, 34}},  // "(" stands alone
        {34, {34, 35}},  // x
        {37, {36, 38}},  // the two blanks
        {39, {38, 41}},  // letters from 128 up are letters
        {60, {41, 80}},  // past the text: the blank rest of the line
        {-5, {0, 1}},    // "$" alone, column clamped
        {200, {41, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(wordAt(l, c.column, 80), c.span);
    }
    // Other word characters when the user picks them.
    EXPECT_EQ(wordAt(l, 8, 80, ""), (ColumnSpan{7, 10}));
}

}  // namespace
