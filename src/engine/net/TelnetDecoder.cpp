#include "net/TelnetDecoder.h"

#include <cstring>

namespace orv::net {

namespace {
constexpr uint8_t kIac = 255;
constexpr uint8_t kCr = 13;
}  // namespace

int TelnetDecoder::decodeByte(uint8_t b) {
    if (telnet_.commandInProgress()) {
        if (telnet_.byte(b) != TelnetHandler::Result::Data255) return -1;
        telnet_.dataByteShown();
        afterCr_ = false;
        return kIac;
    }
    if (b == kIac) {
        telnet_.startCommand();
        return -1;
    }
    const bool dropNul = b == 0 && afterCr_ && nvt_ && !telnet_.hostSendsBinary();
    afterCr_ = b == kCr;
    return dropNul ? -1 : b;
}

void TelnetDecoder::decode(std::span<const uint8_t> chunk, std::vector<uint8_t>& out) {
    const uint8_t* p = chunk.data();
    const uint8_t* const end = p + chunk.size();
    auto next = [end](const uint8_t* from, uint8_t b) {
        const void* at = std::memchr(from, b, size_t(end - from));
        return at ? static_cast<const uint8_t*>(at) : end;
    };
    // The next IAC and the next CR, each looked for again only once passed.
    const uint8_t* iac = p;
    const uint8_t* cr = p;
    bool iacKnown = false, crKnown = false;
    while (p < end) {
        if (!telnet_.commandInProgress() && !afterCr_) {
            // Most of a stream is data up to the next IAC (or CR, where the NVT rule applies).
            if (!iacKnown || iac < p) iac = next(p, kIac), iacKnown = true;
            const uint8_t* stop = iac;
            if (nvt_ && !telnet_.hostSendsBinary()) {
                if (!crKnown || cr < p) cr = next(p, kCr), crKnown = true;
                if (cr < stop) stop = cr + 1;
            }
            if (stop > p) {
                out.insert(out.end(), p, stop);
                afterCr_ = stop[-1] == kCr;
                p = stop;
                continue;
            }
        }
        const int data = decodeByte(*p++);
        if (data >= 0) out.push_back(static_cast<uint8_t>(data));
    }
}

}  // namespace orv::net
