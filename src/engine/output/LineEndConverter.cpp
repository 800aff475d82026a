/*
 * Appends each block's converted bytes to out, keeping afterCr_ between calls so that a CR LF
 * split across two blocks gets no extra CR.
 */
#include "output/LineEndConverter.h"

namespace orv::output {

void LineEndConverter::convert(std::span<const uint8_t> block, std::string& out) {
    out.reserve(out.size() + block.size() * 2);
    for (uint8_t b : block) {
        if (direction_ == LineEnds::DosToUnix) {
            if (b != '\r') out.push_back(static_cast<char>(b));
            continue;
        }
        if (b == '\n' && !afterCr_) out.push_back('\r');
        out.push_back(static_cast<char>(b));
        afterCr_ = b == '\r';
    }
}

}  // namespace orv::output
