#include "net/TelnetDataOutput.h"

#include <algorithm>
#include <cstring>

namespace orv::net {

void appendTelnetData(std::span<const uint8_t> bytes, bool crNul, std::vector<uint8_t>& out) {
    out.reserve(out.size() + bytes.size() + bytes.size() / 16 + 4);
    const uint8_t* p = bytes.data();
    const uint8_t* const end = p + bytes.size();
    auto next = [end](const uint8_t* from, uint8_t b) {
        const void* at = std::memchr(from, b, size_t(end - from));
        return at ? static_cast<const uint8_t*>(at) : end;
    };
    // The next 255 and the next CR, each looked for again only once passed.
    const uint8_t* iac = next(p, 255);
    const uint8_t* cr = crNul ? next(p, 13) : end;
    while (p < end) {
        if (iac < p) iac = next(p, 255);
        if (cr < p) cr = next(p, 13);
        // The bytes up to the next one that takes a second byte go out in one piece.
        const uint8_t* stop = std::min(iac, cr);
        out.insert(out.end(), p, stop);
        if (stop == end) break;
        out.push_back(*stop);
        out.push_back(*stop == 255 ? 255 : 0);
        p = stop + 1;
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
