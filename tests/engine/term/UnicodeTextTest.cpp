// What the rest of the program reads from a UTF-8 screen: the copied selection, find, the dump.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "print/ScreenPrintLines.h"
#include "term/Find.h"
#include "term/ScreenDump.h"
#include "term/Selection.h"
#include "term/Terminal.h"

using namespace orv;
using term::CellPos;

namespace {

struct Utf8Screen : ::testing::Test {
    book::SessionEntry entry = [] {
        book::SessionEntry e;
        e.ext.charset = book::Charset::Utf8;
        return e;
    }();
    net::RecordingHostOutput out;
    term::Terminal terminal{entry, out, 100};

    void show(std::string_view text) {
        terminal.receive({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    int slot(int row) const { return terminal.screen().slotOfRow(row); }
};

}  // namespace

// "a中é̈b": a wide character and one with a combining mark; either half of the wide character
// copies it once.
TEST_F(Utf8Screen, CopyGivesTheCharactersWholeWhicheverCellsAreMarked) {
    show(
        "a\xe4\xb8\xad"
        "e\xcc\x81"
        "b\r\nline 2");
    term::Selection sel(terminal.screen());
    struct Case {
        int from, to;
        std::string text;
    } cases[] = {
        {0, 5,
         "a\xe4\xb8\xad"
         "e\xcc\x81"
         "b"},
        {2, 4,
         "\xe4\xb8\xad"
         "e\xcc\x81"},           // only the right half of 中
        {1, 2, "\xe4\xb8\xad"},  // only its left half
        {3, 4, "e\xcc\x81"},
    };
    for (const Case& c : cases) {
        sel.start({slot(0), c.from});
        sel.extend({slot(0), c.to});
        EXPECT_EQ(sel.copyText(), c.text) << c.from << ".." << c.to;
    }
    sel.start({slot(0), 3});
    sel.extend({slot(1), 4});
    EXPECT_EQ(sel.copyText(),
              "e\xcc\x81"
              "b\r\nline");
}

TEST_F(Utf8Screen, FindMatchesCharactersAndNamesTheirColumn) {
    show("\\ na\xc3\xafve \xe4\xb8\xad\xe6\x96\x87 tail");
    term::Find find;
    const auto wide = find.find(terminal.screen(), "\xe6\x96\x87 TAIL");
    ASSERT_EQ(wide.status, term::FindStatus::Found);
    EXPECT_EQ(wide.hit.column, 10);  // after the two cells of 中
    const auto accented = find.find(terminal.screen(), "\xc3\xafVE");
    ASSERT_EQ(accented.status, term::FindStatus::Found);
    EXPECT_EQ(accented.hit.column, 4);
    EXPECT_EQ(find.find(terminal.screen(), "naive").status, term::FindStatus::NotFound);

    // The dump prints the cells as UTF-8, escaped as in the single-byte sets.
    EXPECT_EQ(term::lineText(terminal.screen(), slot(0)),
              "\\\\ na\xc3\xafve \xe4\xb8\xad\xe6\x96\x87 tail");
}

// A line watcher (WAITSTRING, --expect) reads the characters as UTF-8, after each character and
// for runs of ASCII text copied at once.
TEST_F(Utf8Screen, LineWatchersReadTheCharacters) {
    struct Watcher : term::WaitHook {
        bool runs = false;
        std::vector<std::string> lines;
        bool watchingLines() const override { return true; }
        bool takesRuns() const override { return runs; }
        void lineWritten(std::string_view text) override { lines.emplace_back(text); }
    };
    for (bool runs : {false, true}) {
        Watcher w;
        w.runs = runs;
        terminal.setWaitHook(&w);
        show(
            "\r\n\xc3\xa9\xe4\xb8\xad"
            "ab");
        const std::vector<std::string> want = {"\xc3\xa9", "\xc3\xa9\xe4\xb8\xad",
                                               "\xc3\xa9\xe4\xb8\xad"
                                               "a",
                                               "\xc3\xa9\xe4\xb8\xad"
                                               "ab"};
        EXPECT_EQ(w.lines, want) << (runs ? "runs" : "characters");
        terminal.setWaitHook(nullptr);
    }
}

// Switching to a single-byte set keeps the byte cells; characters only UTF-8 could hold become
// "?", and nothing of the code store leaks back when UTF-8 comes again.
TEST_F(Utf8Screen, LeavingUtf8TurnsCharactersIntoQuestionMarks) {
    show("x\xe4\xb8\xady");
    entry.ext.charset = book::Charset::Windows1252;
    terminal.applyCharset();
    EXPECT_FALSE(terminal.screen().unicode());
    EXPECT_EQ(term::lineText(terminal.screen(), slot(0)), "x??y");
    show("\r\n\xe9");
    EXPECT_EQ(term::lineText(terminal.screen(), slot(1)), "\xe9");
    entry.ext.charset = book::Charset::Utf8;
    terminal.applyCharset();
    EXPECT_EQ(term::lineText(terminal.screen(), slot(0)), "x??y");
}

// Combining marks without end on one cell: the cell keeps its first sixteen characters, and the
// model's table of clusters grows by one entry per kept mark, not with the square of the marks.
TEST_F(Utf8Screen, EndlessCombiningMarksStayBounded) {
    std::string marks = "a";
    for (int i = 0; i < 20000; ++i) marks += "\xcc\x81";  // U+0301
    show(marks + "b");
    const term::ScreenModel& m = terminal.screen();
    EXPECT_EQ(m.cellText(slot(0), 0), std::u32string(U"a") + std::u32string(15, U'\u0301'));
    EXPECT_EQ(m.cellText(slot(0), 1), U"b");
}

// Printing takes the characters, not the cells' bytes: the wide character once, the combining
// mark with its base; a selection that starts on the right half of 中 still prints it.
TEST_F(Utf8Screen, PrintedLinesAreTheScreensCharacters) {
    show(
        "a\xe4\xb8\xad"
        "e\xcc\x81"
        "b\r\n\xe2\x94\x80x");
    const auto lines = print::bufferLines(terminal.screen(), book::Charset::Utf8);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text,
              "a\xe4\xb8\xad"
              "e\xcc\x81"
              "b");
    EXPECT_EQ(lines[1].text, "\xe2\x94\x80x");
    term::Selection sel(terminal.screen());
    sel.start({slot(0), 2});
    sel.extend({slot(0), 4});
    const auto selected = print::selectionLines(terminal.screen(), book::Charset::Utf8);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].text,
              "\xe4\xb8\xad"
              "e\xcc\x81");
}
