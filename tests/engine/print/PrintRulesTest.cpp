// The printing rules: text file lines, rows on pages, the scrollback's lines and the
// printer-controller spool.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "print/PageLayout.h"
#include "print/PrinterControllerSpool.h"
#include "print/ScreenPrintLines.h"
#include "print/TextFileLines.h"
#include "term/ScreenModel.h"
#include "term/Selection.h"

using namespace orv::print;

namespace {

// Feeds the file to TextFileLines in blocks of the given size, so a case can be run both whole and
// one byte at a time.
std::vector<PrintLine> linesOf(const std::string& file, std::size_t block = 4096) {
    TextFileLines splitter;
    std::vector<PrintLine> out;
    for (std::size_t i = 0; i < file.size(); i += block) {
        const auto* p = reinterpret_cast<const uint8_t*>(file.data()) + i;
        splitter.feed({p, std::min(block, file.size() - i)}, out);
    }
    // finish emits what is still pending at the end. Without it, a last line with no LF ("three")
    // or a trailing CR ("abc\r") would be lost.
    splitter.finish(out);
    return out;
}

// A plain row has pageBreak false. kBreak is the empty line marked as a form-feed page break.
PrintLine row(std::string text) { return {std::move(text), false}; }
const PrintLine kBreak{{}, true};

// Lays the lines out the way a printer draws them: pages of rows.
std::vector<std::vector<std::string>> pagesOf(const std::vector<PrintLine>& lines, int L) {
    // pages starts with one page, so a file that begins with FF yields an empty first page.
    PageLayout layout(L);
    std::vector<std::vector<std::string>> pages(1);
    for (const PrintLine& line : lines) {
        if (line.pageBreak) {
            // pageBreak() says whether a new page was opened. After a full page it is not, because
            // the next placeRow opens one anyway; see "break after a full page".
            if (layout.pageBreak()) pages.emplace_back();
            continue;
        }
        const auto place = layout.placeRow();
        if (place.newPage) pages.emplace_back();
        // placeRow's row index must equal the number of rows already on the current page. Rows run
        // from 0 to L, so each page holds L + 1 rows.
        EXPECT_EQ(place.row, static_cast<int>(pages.back().size()));
        pages.back().push_back(line.text);
    }
    // layout.pages() has to agree with the pages actually built, empty ones included.
    EXPECT_EQ(layout.pages(), static_cast<int>(pages.size()));
    return pages;
}

}  // namespace

TEST(TextFileLines, SplitsByTheFileRules) {
    const std::string a256(256, 'a');
    struct Case {
        const char* what;
        std::string file;
        std::vector<PrintLine> lines;
    };
    // Rows are cut after 256 characters. A valid UTF-8 sequence counts as one character and is
    // never split, while invalid bytes count one each. A CR or CR LF exactly after 256 characters
    // either ends the row or starts the next, as the cases show.
    const std::vector<Case> cases = {
        {"LF ends lines, last line without LF",
         "one\ntwo\n\nthree",
         {row("one"), row("two"), row(""), row("three")}},
        {"CR LF without stray CR", "one\r\ntwo\r\n", {row("one"), row("two")}},
        {"lone CR inside a line stays", "a\rb\n", {row("a\rb")}},
        {"CR before FF is dropped", "abc\r\f", {row("abc")}},
        {"FF alone starts a page", "a\n\fb\n", {row("a"), kBreak, row("b")}},
        {"text then FF continues", "abc\fdef\n", {row("abc"), row("def")}},
        {"300 characters give 256 + 44",
         std::string(300, 'x') + "\n",
         {row(std::string(256, 'x')), row(std::string(44, 'x'))}},
        {"exactly 256 then LF is one row", a256 + "\nb", {row(a256), row("b")}},
        {"CR LF right after 256", a256 + "\r\n", {row(a256)}},
        {"CR as the 257th character goes on", a256 + "\rz\n", {row(a256), row("\rz")}},
        {"UTF-8 sequences count as one character",
         [] {
             std::string e;
             for (int i = 0; i < 257; ++i) e += "\xc3\xa9";
             return e;
         }(),
         {row([] {
              std::string e;
              for (int i = 0; i < 256; ++i) e += "\xc3\xa9";
              return e;
          }()),
          row("\xc3\xa9")}},
        {"a wide character at the edge is not cut",
         a256.substr(1) + "\xe4\xb8\xad" + "b",
         {row(a256.substr(1) + "\xe4\xb8\xad"), row("b")}},
        {"single-byte text counts bytes",
         a256.substr(1) + "\xe9x\xe9",
         {row(a256.substr(1) + "\xe9"), row("x\xe9")}},
        {"empty file", "", {}},
        {"CR at the end of the file", "abc\r", {row("abc")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeating each case with one-byte blocks checks that carried state, such as a pending CR
        // or a partial UTF-8 sequence, survives block edges.
        EXPECT_EQ(linesOf(c.file), c.lines);
        EXPECT_EQ(linesOf(c.file, 1), c.lines);  // the same whatever the blocks
    }
}

TEST(PageLayout, RowsZeroToLFillAPage) {
    std::vector<PrintLine> hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back(row(std::to_string(i)));
    // With L = 60 a page holds 61 rows: 100 rows give 61 + 39, and the second page starts with
    // "61".
    const auto pages = pagesOf(hundred, 60);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 61u);
    EXPECT_EQ(pages[1].size(), 39u);
    EXPECT_EQ(pages[1].front(), "61");
}

TEST(PageLayout, PageBreaks) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::vector<std::string>> pages;
    };
    const std::vector<Case> cases = {
        {"FF line starts a page", "a\n\fb\n", {{"a"}, {"b"}}},
        {"FF after text continues", "a\fb\n", {{"a", "b"}}},
        {"two FF leave an empty page", "a\n\f\fb", {{"a"}, {}, {"b"}}},
        {"FF at the end adds no page", "a\n\f", {{"a"}}},
        {"FF first leaves the first page empty", "\fa", {{}, {"a"}}},
        {"break after a full page", "1\n2\n3\n\f4", {{"1", "2", "3"}, {"4"}}},
        {"full page then more rows", "1\n2\n3\n4", {{"1", "2", "3"}, {"4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // L = 2 makes three rows a page, so the short files in these cases already fill one.
        EXPECT_EQ(pagesOf(linesOf(c.file), 2), c.pages);
    }
}

namespace {

struct ScreenFixture : ::testing::Test {
    orv::term::ScreenModel model{30, 24, 80};
    orv::term::Selection sel{model};
    // Copies text into a screen row's buffer and sets its length. Nothing else in the row changes.
    void put(int row, const std::string& text) {
        auto& line = model.rowLine(row);
        std::memcpy(line.text.data(), text.data(), text.size());
        line.length = static_cast<int16_t>(text.size());
    }
    // Selection positions use storage slots, so screen rows go through slotOfRow first.
    orv::term::CellPos at(int row, int column) const { return {model.slotOfRow(row), column}; }
};

}  // namespace

TEST_F(ScreenFixture, BufferLinesAreEveryHeldLine) {
    put(0, "first");
    put(2, "third");
    // One PrintLine per held line, whether written or not.
    const auto lines = bufferLines(model, orv::book::Charset::Windows1252);
    ASSERT_EQ(static_cast<int>(lines.size()), model.heldLines());
    EXPECT_EQ(lines[0], row("first"));
    EXPECT_EQ(lines[1], row(""));  // an empty line still takes a row
    EXPECT_EQ(lines[2], row("third"));
}

TEST_F(ScreenFixture, SelectionLinesHoldOnlySelectedCharacters) {
    const auto cp1252 = orv::book::Charset::Windows1252;
    EXPECT_TRUE(selectionLines(model, cp1252).empty());  // no selection prints nothing
    put(2, "xyzabc");
    put(4, "defgh");
    // The selection runs from row 2 column 3 to row 4 column 2. Row 2 gives "abc" and row 4 gives
    // columns 0 and 1 only, "de".
    sel.start(at(2, 3));
    sel.extend(at(4, 2));
    // Row 3 is empty but its column flags are set: it takes a row.
    EXPECT_EQ(selectionLines(model, cp1252),
              (std::vector<PrintLine>{row("abc"), row(""), row("de")}));
}

// The printer gets UTF-8 text: a single-byte screen's bytes go through the entry's code page.
TEST_F(ScreenFixture, SingleByteLinesPrintThroughTheirCodePage) {
    // The same five bytes come out as different UTF-8 under each code page listed below. The space
    // is the same in all three.
    put(0, "\xc9\xcd\xbb \xe9");
    struct Case {
        orv::book::Charset charset;
        std::string printed;
    } cases[] = {
        {orv::book::Charset::Cp437, "\u2554\u2550\u2557 \u0398"},
        {orv::book::Charset::Windows1252, "\u00c9\u00cd\u00bb \u00e9"},
        {orv::book::Charset::Koi8R, "\u0438\u043c\u2569 \u0418"},
    };
    for (const Case& c : cases) EXPECT_EQ(bufferLines(model, c.charset)[0], row(c.printed));
}

namespace {

// Collects appends in memory and records each append's size so block sizes can be checked. refuse
// counts the appends still to be rejected before writes succeed.
struct MemorySpool : SpoolFile {
    std::string bytes;
    std::vector<std::size_t> blocks;
    int refuse = 0;  // appends to refuse
    bool append(std::span<const uint8_t> b) override {
        if (refuse > 0) {
            --refuse;
            return false;
        }
        bytes.append(b.begin(), b.end());
        blocks.push_back(b.size());
        return true;
    }
    // resize shortens the collected bytes, or pads with zero bytes if the size is larger.
    bool truncate(uint64_t size) override {
        bytes.resize(size);
        return true;
    }
};

// Feeds until the spool reports the terminator; returns the bytes fed.
std::size_t feedUntilEnd(PrinterControllerSpool& spool, const std::string& data) {
    for (std::size_t i = 0; i < data.size(); ++i)
        if (spool.byte(static_cast<uint8_t>(data[i]))) return i + 1;
    return data.size();
}

}  // namespace

TEST(PrinterControllerSpool, CutsTheTerminatorWhereverTheBlocksFall) {
    // Several lengths, consecutive ones included, put the four terminator bytes at different
    // offsets relative to the spool's flushes.
    for (std::size_t size : {0u, 4u, 508u, 509u, 510u, 511u, 512u, 1500u}) {
        SCOPED_TRACE(size);
        MemorySpool file;
        PrinterControllerSpool spool(file);
        spool.begin();
        std::string text(size, 'x');
        // Every seventh byte becomes one of ESC, '[', '4' or LF in turn: i = 0 gives ESC, i = 7
        // gives LF, i = 14 gives '4'. These are terminator prefixes that must not end the capture.
        for (std::size_t i = 0; i < size; i += 7) text[i] = "\e[4\n"[i % 4];  // near misses
        const std::string sent = text + "\e[4i" + "after";
        EXPECT_EQ(feedUntilEnd(spool, sent), size + 4);
        EXPECT_TRUE(spool.end());
        // The captured bytes are the text alone; no part of ESC [ 4 i remains.
        EXPECT_EQ(file.bytes, text);
        for (std::size_t b : file.blocks) EXPECT_LE(b, PrinterControllerSpool::kFlushBytes);
    }
}

TEST(PrinterControllerSpool, FailedWritesRetryThenFail) {
    MemorySpool file;
    PrinterControllerSpool spool(file);
    spool.begin();
    // Three refused appends still end with every byte written and end() returning true.
    file.refuse = 3;  // three refusals: the bytes wait in the buffer and go out later
    const std::string text(600, 'y');
    feedUntilEnd(spool, text + "\e[4i");
    EXPECT_TRUE(spool.end());
    EXPECT_EQ(file.bytes, text);

    // A file that refuses everything: the capture fails instead of printing a part.
    MemorySpool broken;
    // 1 << 30 refusals outlast the whole feed, so end() reports failure.
    broken.refuse = 1 << 30;
    PrinterControllerSpool lost(broken);
    lost.begin();
    feedUntilEnd(lost, std::string(2000, 'z') + "\e[4i");
    EXPECT_FALSE(lost.end());
}

TEST(PrinterControllerSpool, EndWithoutTerminatorKeepsAllData) {
    MemorySpool file;
    PrinterControllerSpool spool(file);
    spool.begin();
    // A partial terminator at the end is data, so "\e[4" is kept.
    feedUntilEnd(spool, "data\e[4");  // ended by a reset, not by ESC [ 4 i
    EXPECT_TRUE(spool.end());
    EXPECT_EQ(file.bytes, "data\e[4");
}
