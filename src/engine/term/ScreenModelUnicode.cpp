// The screen model's code store for UTF-8 mode: wide characters, combining marks, and the rule
// that a wide character cut in half leaves a space in the other half.
#include "term/ScreenModel.h"

namespace orv::term {

namespace {

bool isTail(const ScreenLine& l, const char32_t* codes, int col) {
    return l.text[static_cast<std::size_t>(col)] == kCodeCell && codes[col] == kWideTail;
}

}  // namespace

void ScreenModel::setUnicode(bool on) {
    if (on == unicode()) return;
    if (on) {
        codes_.assign(static_cast<std::size_t>(ring_) * kLineCells, 0);
        // Cells written in a single-byte set hold bytes, never codes.
        for (ScreenLine& l : lines_)
            for (uint8_t& b : l.text)
                if (b == kCodeCell) b = '?';
    } else {
        std::vector<char32_t>().swap(codes_);
        for (ScreenLine& l : lines_)
            for (uint8_t& b : l.text)
                if (b == kCodeCell) b = '?';
    }
    damage_.markAll();
}

void ScreenModel::breakWideEdges(int slot, int from, int to) {
    ScreenLine& l = lines_[static_cast<std::size_t>(slot)];
    const char32_t* c = codes(slot);
    if (from > 0 && from < kLineCells && isTail(l, c, from)) {
        l.text[static_cast<std::size_t>(from - 1)] = ' ';
        l.text[static_cast<std::size_t>(from)] = ' ';  // an insertion would move it on alone
    }
    if (to > from && to < kLineCells && isTail(l, c, to))
        l.text[static_cast<std::size_t>(to)] = ' ';
}

std::u32string ScreenModel::cellText(int slot, int col) const {
    const ScreenLine& l = lines_[static_cast<std::size_t>(slot)];
    const uint8_t b = l.text[static_cast<std::size_t>(col)];
    if (b != kCodeCell || codes_.empty()) return std::u32string(1, b);
    const char32_t* c = codes(slot);
    const char32_t code = c[col];
    if (code == kWideTail) {
        // The right half of a wide character; a space when its left half is gone.
        const bool whole = col > 0 && l.text[static_cast<std::size_t>(col - 1)] == kCodeCell &&
                           c[col - 1] != kWideTail && cellWidth(slot, col - 1) == 2;
        return whole ? std::u32string() : std::u32string(1, U' ');
    }
    if (code == 0) return std::u32string(1, U' ');
    return code >= kClusterFirst ? clusterText(code) : std::u32string(1, code);
}

int ScreenModel::cellWidth(int slot, int col) const {
    if (codes_.empty() || col + 1 >= kLineCells) return 1;
    const ScreenLine& l = lines_[static_cast<std::size_t>(slot)];
    const char32_t* c = codes(slot);
    return l.text[static_cast<std::size_t>(col)] == kCodeCell && c[col] != kWideTail &&
                   isTail(l, c, col + 1)
               ? 2
               : 1;
}

char32_t ScreenModel::cluster(const std::u32string& chars) {
    if (auto it = clusterCodes_.find(chars); it != clusterCodes_.end()) return it->second;
    constexpr std::size_t kMaxClusters = 1 << 16;
    if (clusters_.size() >= kMaxClusters) return chars.front();  // the marks are dropped
    const char32_t code = kClusterFirst + static_cast<char32_t>(clusters_.size());
    clusters_.push_back(chars);
    clusterCodes_.emplace(chars, code);
    return code;
}

}  // namespace orv::term
