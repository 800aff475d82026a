#include "term/Find.h"

#include <algorithm>
#include <string>

namespace orv::term {

namespace {

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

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
    for (int i = std::max(from, 0); i < held; ++i) {
        const int slot = model.heldSlot(i);
        const ScreenLine& line = model.line(slot);
        const int length = std::clamp<int>(line.length, 0, kLineCells);
        if (length == 0) continue;
        hay.assign(line.text.begin(), line.text.begin() + length);
        for (char& c : hay) c = static_cast<char>(upper(static_cast<uint8_t>(c)));
        const auto at = hay.find(needle);
        if (at == std::string::npos) continue;
        next_ = i + 1;
        FindResult r;
        r.status = FindStatus::Found;
        r.hit.heldIndex = i;
        r.hit.slot = slot;
        r.hit.column = static_cast<int>(at);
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
