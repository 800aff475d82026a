#include "net/TelnetDataOutput.h"

#include <algorithm>

namespace orv::net {

void appendTelnetData(std::span<const uint8_t> bytes, bool crNul, std::vector<uint8_t>& out) {
    out.reserve(out.size() + bytes.size() + bytes.size() / 16 + 4);
    for (uint8_t b : bytes) {
        out.push_back(b);
        if (b == 255)
            out.push_back(255);
        else if (b == 13 && crNul)
            out.push_back(0);
    }
}

void TelnetDataOutput::sendToHost(std::span<const uint8_t> bytes) {
    if (!telnet_ || std::find(bytes.begin(), bytes.end(), uint8_t{255}) == bytes.end()) {
        raw_.sendToHost(bytes);
        return;
    }
    encoded_.clear();
    appendTelnetData(bytes, false, encoded_);
    raw_.sendToHost(encoded_);
}

}  // namespace orv::net
