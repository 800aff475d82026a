/*
 * Turns scrollback lines, oldest first, into print lines: either every held line, or only the
 * lines with marked cells. One helper collects the chosen cells as UTF-8, taking cell text in
 * Unicode mode or mapping single bytes through the charset's code page.
 */
#include "print/ScreenPrintLines.h"

#include <algorithm>

#include "term/CodePages.h"
#include "term/ScreenModel.h"
#include "term/Utf8Text.h"

namespace orv::print {

namespace {

// The text of the cells of a line whose column passes `take`, in column order.
template <typename Take>
std::string lineText(const term::ScreenModel& model, book::Charset charset, int slot, int length,
                     Take take) {
    const term::ScreenLine& line = model.line(slot);
    std::string text;
    if (model.unicode()) {
        for (int c = 0; c < length; ++c) {
            if (!take(c)) continue;
            std::u32string chars = model.cellText(slot, c);
            // The right half of a wide character taken without its left half prints it.
            if (chars.empty() && c > 0 && !take(c - 1)) chars = model.cellText(slot, c - 1);
            text += term::toUtf8(chars);
        }
        return text;
    }
    const term::CodePage page = term::codePageOf(charset);
    // In single-byte mode each taken byte is mapped to its Unicode code point and then encoded as
    // UTF-8.
    for (int c = 0; c < length; ++c)
        if (take(c)) term::appendUtf8(text, term::toUnicode(line.text[c], page));
    return text;
}

}  // namespace

std::vector<PrintLine> bufferLines(const term::ScreenModel& model, book::Charset charset) {
    std::vector<PrintLine> lines;
    const int held = model.heldLines();
    lines.reserve(held);
    for (int i = 0; i < held; ++i) {
        const int slot = model.heldSlot(i);
        // The stored length is clamped so the cell loops stay within 0..kLineCells.
        const int length = std::clamp<int>(model.line(slot).length, 0, term::kLineCells);
        // Every cell up to the length is taken, so an empty line gives an empty print line.
        lines.push_back({lineText(model, charset, slot, length, [](int) { return true; }), false});
    }
    return lines;
}

std::vector<PrintLine> selectionLines(const term::ScreenModel& model, book::Charset charset) {
    std::vector<PrintLine> lines;
    const int held = model.heldLines();
    for (int i = 0; i < held; ++i) {
        const int slot = model.heldSlot(i);
        const uint8_t* marks = model.marks(slot);
        const int length = std::clamp<int>(model.line(slot).length, 0, term::kLineCells);
        const auto marked = [](uint8_t v) { return v != 0; };
        // An empty line is tested over all kLineCells marks, so a selection crossing a blank line
        // still prints it as an empty line; otherwise only the marks up to the length count.
        const bool takesPart = length > 0 ? std::any_of(marks, marks + length, marked)
                                          : std::any_of(marks, marks + term::kLineCells, marked);
        if (!takesPart) continue;
        lines.push_back(
            {lineText(model, charset, slot, length, [marks](int c) { return marks[c] != 0; }),
             false});
    }
    return lines;
}

}  // namespace orv::print
