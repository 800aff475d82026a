#include "print/ScreenPrintLines.h"

#include <algorithm>

#include "term/ScreenModel.h"

namespace orv::print {

std::vector<PrintLine> bufferLines(const term::ScreenModel& model) {
    std::vector<PrintLine> lines;
    const int held = model.heldLines();
    lines.reserve(held);
    for (int i = 0; i < held; ++i) {
        const term::ScreenLine& line = model.line(model.heldSlot(i));
        const int length = std::clamp<int>(line.length, 0, term::kLineCells);
        lines.push_back({std::string(line.text.begin(), line.text.begin() + length), false});
    }
    return lines;
}

std::vector<PrintLine> selectionLines(const term::ScreenModel& model) {
    std::vector<PrintLine> lines;
    const int held = model.heldLines();
    for (int i = 0; i < held; ++i) {
        const int slot = model.heldSlot(i);
        const term::ScreenLine& line = model.line(slot);
        const uint8_t* marks = model.marks(slot);
        const int length = std::clamp<int>(line.length, 0, term::kLineCells);
        const auto marked = [](uint8_t v) { return v != 0; };
        const bool takesPart = length > 0 ? std::any_of(marks, marks + length, marked)
                                          : std::any_of(marks, marks + term::kLineCells, marked);
        if (!takesPart) continue;
        PrintLine row;
        for (int c = 0; c < length; ++c)
            if (marks[c]) row.text.push_back(static_cast<char>(line.text[c]));
        lines.push_back(std::move(row));
    }
    return lines;
}

}  // namespace orv::print
