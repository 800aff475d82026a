#include "term/Find.h"

#include <algorithm>
#include <string>
#include <vector>

#include "term/Utf8Text.h"

namespace orv::term {

namespace {

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// The line's text to search: its bytes, or in UTF-8 mode its characters as UTF-8 (the needle is
// UTF-8 then too), with the column each byte belongs to.
void lineHay(const ScreenModel& model, int slot, int length, std::string& hay,
             std::vector<int>& columns) {
    const ScreenLine& line = model.line(slot);
    columns.clear();
    if (!model.unicode()) {
        hay.assign(line.text.begin(), line.text.begin() + length);
        return;
    }
    hay.clear();
    for (int c = 0; c < length; ++c) {
        hay += toUtf8(model.cellText(slot, c));
        columns.resize(hay.size(), c);
    }
}

}  // namespace

FindResult Find::find(const ScreenModel& model, std::string_view text) {
    return search(model, text, 0);
}

FindResult Find::findNext(const ScreenModel& model, std::string_view text) {
    return search(model, text, next_);
}

FindResult Find::search(const ScreenModel& model, std::string_view text, int from) {
    if (text.size() > kMaxText) text = text.substr(0, kMaxText);
    if (text.empty()) return {};
    std::string needle(text);
    for (char& c : needle) c = static_cast<char>(upper(static_cast<uint8_t>(c)));

    const int held = model.heldLines();
    std::string hay;
    hay.reserve(kLineCells);
    std::vector<int> columns;
    for (int i = std::max(from, 0); i < held; ++i) {
        const int slot = model.heldSlot(i);
        const int length = std::clamp<int>(model.line(slot).length, 0, kLineCells);
        if (length == 0) continue;
        lineHay(model, slot, length, hay, columns);
        for (char& c : hay) c = static_cast<char>(upper(static_cast<uint8_t>(c)));
        const auto at = hay.find(needle);
        if (at == std::string::npos) continue;
        next_ = i + 1;
        FindResult r;
        r.status = FindStatus::Found;
        r.hit.heldIndex = i;
        r.hit.slot = slot;
        r.hit.column = columns.empty() ? static_cast<int>(at) : columns[at];
        // The first window of rows lines, counted from the oldest, that contains the line; the
        // shown position never goes beyond the live one.
        const int top = std::max(0, i - (model.rows() - 1));
        r.hit.viewPosition = std::min(top, model.livePosition());
        r.hit.viewRow = i - r.hit.viewPosition;
        return r;
    }
    next_ = 0;
    return {FindStatus::NotFound, {}};
}

void revealHit(ScreenModel& model, const FindHit& hit) {
    model.scrollView(ViewScroll::Thumb, hit.viewPosition);
    model.damage().markAll();
}

}  // namespace orv::term
