/*
 * Writes and reads the data of a YMODEM block 0: the name, a zero byte, then the decimal length,
 * in a zero-filled buffer. The reader skips spaces before the digits.
 */
#include "xfer/YmodemHeader.h"

#include <algorithm>
#include <limits>

#include "xfer/XmodemBlock.h"

namespace orv::xfer {

std::vector<uint8_t> buildYmodemHeader(std::string_view name, uint64_t size) {
    std::vector<uint8_t> data(xm::kShortData, 0);
    if (name.empty()) return data;
    std::string length = std::to_string(size);
    // name, zero byte, length, and at least one zero byte after it
    size_t room = xm::kShortData - 2 - length.size();
    // For size 1000 ("1000") the name keeps at most 122 bytes, so the length fills bytes 123..126
    // and byte 127 stays zero.
    name = name.substr(0, room);
    std::copy(name.begin(), name.end(), data.begin());
    std::copy(length.begin(), length.end(), data.begin() + name.size() + 1);
    return data;
}

YmodemHeader parseYmodemHeader(std::span<const uint8_t> data) {
    YmodemHeader h;
    auto nul = std::find(data.begin(), data.end(), uint8_t(0));
    h.name.assign(data.begin(), nul);
    if (nul == data.end()) return h;
    auto p = nul + 1;
    while (p != data.end() && *p == ' ') ++p;
    uint64_t length = 0;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    for (; p != data.end() && *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = *p - '0';
        // Saturates: once another digit would pass the largest value, length stays at it.
        length = length > (kMax - digit) / 10 ? kMax : length * 10 + digit;
    }
    if (length != 0) h.length = length;
    return h;
}

}  // namespace orv::xfer
