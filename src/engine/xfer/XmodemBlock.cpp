/*
 * Builds and checks XMODEM and YMODEM blocks, and gathers them again from a received byte stream.
 * appendXmodemBlock writes the start byte, the number and its complement, then the data padded
 * with zeros, then an 8-bit sum or a CRC-16 with its high byte first. viewXmodemBlock and
 * xmodemCheckOk split such a block back into its parts and check it. The collector reads from a
 * cursor that the caller advances. It holds at most one block in its fixed buffer, and its Lengths
 * setting decides how many bytes each start byte commits it to.
 */
#include "xfer/XmodemBlock.h"

#include <algorithm>
#include <cstring>

#include "xfer/Crc.h"

namespace orv::xfer {

uint8_t xmodemChecksum(std::span<const uint8_t> data) {
    unsigned sum = 0;
    // The sum is kept in an unsigned and then cut to 8 bits. For example, 0xFF + 0x02 = 0x101
    // gives 0x01.
    for (uint8_t b : data) sum += b;
    return uint8_t(sum);
}

size_t xmodemBlockLength(uint8_t start, XmodemCheck check) {
    size_t data = start == xm::STX ? xm::kLongData : xm::kShortData;
    // The header is 3 bytes, then the data, then the check. SOH with CRC gives 3+128+2 = 133, SOH
    // with checksum gives 132, and STX with CRC gives 1029.
    return 3 + data + (check == XmodemCheck::Crc ? 2 : 1);
}

void appendXmodemBlock(std::vector<uint8_t>& out, uint8_t start, uint8_t number,
                       std::span<const uint8_t> data, size_t size, XmodemCheck check) {
    size_t at = out.size();
    // The resize fills with zeros, and this is the padding. The memcpy below copies at most size
    // bytes, so longer data is cut.
    out.resize(at + 3 + size + (check == XmodemCheck::Crc ? 2 : 1), 0);
    uint8_t* p = out.data() + at;
    p[0] = start;
    p[1] = number;
    // For block 1 the complement is 0xFE, so number plus complement is 0xFF, which is what
    // complementOk tests.
    p[2] = uint8_t(0xFF - number);
    std::memcpy(p + 3, data.data(), std::min(data.size(), size));
    // The check covers all size bytes, padding included, not only the data that was given.
    std::span<const uint8_t> area(p + 3, size);
    if (check == XmodemCheck::Crc) {
        uint16_t crc = crc16(area);
        p[3 + size] = uint8_t(crc >> 8);
        p[4 + size] = uint8_t(crc);
    } else {
        p[3 + size] = xmodemChecksum(area);
    }
}

XmodemBlockView viewXmodemBlock(std::span<const uint8_t> block, XmodemCheck check) {
    XmodemBlockView v;
    size_t tail = check == XmodemCheck::Crc ? 2 : 1;
    // A block too short for the header and check yields the default view: zero fields and empty
    // data.
    if (block.size() < 3 + tail) return v;
    v.start = block[0];
    v.number = block[1];
    v.complement = block[2];
    v.data = block.subspan(3, block.size() - 3 - tail);
    return v;
}

bool xmodemCheckOk(std::span<const uint8_t> block, XmodemCheck check) {
    size_t tail = check == XmodemCheck::Crc ? 2 : 1;
    if (block.size() < 3 + tail) return false;
    auto covered = block.subspan(3, block.size() - 3 - tail);
    // The block passes when feeding the two received check bytes into the running CRC of the data
    // leaves zero.
    if (check == XmodemCheck::Crc) return crc16Update(crc16(covered), block.last(2)) == 0;
    return xmodemChecksum(covered) == block.back();
}

size_t XmodemBlockCollector::lengthFor(uint8_t start) const {
    switch (lengths_) {
        case Lengths::Checksum128:
            return xmodemBlockLength(xm::SOH, XmodemCheck::Checksum);
        case Lengths::Crc128:
            return xmodemBlockLength(xm::SOH, XmodemCheck::Crc);
        case Lengths::CrcByStart:
            break;
    }
    // CrcByStart: SOH means 133 bytes and STX means 1029.
    return xmodemBlockLength(start, XmodemCheck::Crc);
}

XmodemBlockCollector::Result XmodemBlockCollector::feed(const uint8_t*& p, const uint8_t* end) {
    while (p < end) {
        // A fill of zero means no block is under way, so exactly one byte is looked at as a
        // possible start.
        if (fill_ == 0) {
            uint8_t b = *p++;
            if (b == xm::EOT) {
                // The length becomes zero, so block() is empty after an EOT.
                length_ = 0;
                return Result::Eot;
            }
            if (b != xm::SOH && b != xm::STX) {
                if (strict_) return Result::BadStart;
                continue;
            }
            length_ = lengthFor(b);
            buf_[fill_++] = b;
            continue;
        }
        // Copies as much of the rest of the block as the input holds. For a 133-byte block with
        // fill 1 and 50 bytes left, n is 50, fill becomes 51, and the loop ends with Pending.
        size_t n = std::min<size_t>(length_ - fill_, size_t(end - p));
        std::memcpy(buf_.data() + fill_, p, n);
        fill_ += n;
        p += n;
        if (fill_ == length_) {
            // Only fill_ is cleared. length_ stays, so block() spans the finished block until the
            // next feed writes over the buffer.
            fill_ = 0;
            return Result::Block;
        }
    }
    return Result::Pending;
}

}  // namespace orv::xfer
