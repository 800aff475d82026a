#include "print/TextFileLines.h"

namespace orv::print {

namespace {
constexpr uint8_t kLf = 10;
constexpr uint8_t kFf = 12;
constexpr uint8_t kCr = 13;
}  // namespace

void TextFileLines::endLine(bool formFeed, std::vector<PrintLine>& out) {
    pendingCr_ = false;
    if (formFeed && line_.empty()) {
        out.push_back({{}, true});
        return;
    }
    out.push_back({std::move(line_), false});
    line_.clear();
    chars_ = 0;
    continuations_ = 0;
}

void TextFileLines::append(uint8_t b, std::vector<PrintLine>& out) {
    if (continuations_ > 0 && (b & 0xC0) == 0x80) {
        --continuations_;  // part of the character before: never the start of a new line
        line_.push_back(static_cast<char>(b));
        return;
    }
    continuations_ = b >= 0xC2 && b <= 0xDF   ? 1
                     : b >= 0xE0 && b <= 0xEF ? 2
                     : b >= 0xF0 && b <= 0xF4 ? 3
                                              : 0;
    if (chars_ == kPrintLineChars) {
        const int expected = continuations_;
        endLine(false, out);
        continuations_ = expected;
    }
    line_.push_back(static_cast<char>(b));
    ++chars_;
}

void TextFileLines::feed(std::span<const uint8_t> bytes, std::vector<PrintLine>& out) {
    for (uint8_t b : bytes) {
        if (b == kLf || b == kFf) {
            endLine(b == kFf, out);
            continue;
        }
        // A held CR is a character after all: the line goes on.
        if (pendingCr_) {
            pendingCr_ = false;
            append(kCr, out);
        }
        if (b == kCr) {
            pendingCr_ = true;
            continue;
        }
        append(b, out);
    }
}

void TextFileLines::finish(std::vector<PrintLine>& out) {
    pendingCr_ = false;  // a CR at the very end of the file ends the line with it
    if (!line_.empty()) endLine(false, out);
}

}  // namespace orv::print
