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
            if (line_.size() == kPrintLineChars) endLine(false, out);
            line_.push_back(static_cast<char>(kCr));
        }
        if (b == kCr) {
            pendingCr_ = true;
            continue;
        }
        if (line_.size() == kPrintLineChars) endLine(false, out);
        line_.push_back(static_cast<char>(b));
    }
}

void TextFileLines::finish(std::vector<PrintLine>& out) {
    pendingCr_ = false;  // a CR at the very end of the file ends the line with it
    if (!line_.empty()) endLine(false, out);
}

}  // namespace orv::print
