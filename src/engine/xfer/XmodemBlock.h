#pragma once
// The block codec of XMODEM and YMODEM: control bytes, building a block, checking one, and an
// incremental collector that finds the start of a block in the received bytes and gathers it
// whatever the split of the input. The collector never holds more than one block (1029 bytes).
//
// A block on the wire: SOH (128 data bytes) or STX (1024), the block number, its one's
// complement, the data, and the 8-bit sum of the data or its CRC-16/XMODEM (high byte first).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orv::xfer {

namespace xm {
inline constexpr uint8_t SOH = 0x01;
inline constexpr uint8_t STX = 0x02;
inline constexpr uint8_t EOT = 0x04;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t NAK = 0x15;
inline constexpr uint8_t CAN = 0x18;
inline constexpr uint8_t kCrcStart = 'C';
inline constexpr uint8_t kStreamStart = 'G';
inline constexpr size_t kShortData = 128;
inline constexpr size_t kLongData = 1024;
inline constexpr size_t kMaxBlock = 3 + kLongData + 2;  // 1029
}  // namespace xm

enum class XmodemCheck { Checksum, Crc };

// The 8-bit sum of the bytes.
uint8_t xmodemChecksum(std::span<const uint8_t> data);

// Bytes on the wire of a block that starts with `start` (SOH or STX).
size_t xmodemBlockLength(uint8_t start, XmodemCheck check);

// Appends one block to `out`: start byte (STX or SOH), number, complement, `data` padded with
// zero bytes to `size` (128 or 1024; data longer than size is cut), then the check over all
// size bytes.
void appendXmodemBlock(std::vector<uint8_t>& out, uint8_t start, uint8_t number,
                       std::span<const uint8_t> data, size_t size, XmodemCheck check);

// The parts of a collected block.
struct XmodemBlockView {
    uint8_t start = 0;
    uint8_t number = 0;
    uint8_t complement = 0;
    std::span<const uint8_t> data;
    bool complementOk() const { return uint8_t(number + complement) == 0xFF; }
};

// Splits a whole block (its length as xmodemBlockLength says) into its parts.
XmodemBlockView viewXmodemBlock(std::span<const uint8_t> block, XmodemCheck check);
// The check bytes after the data match the data.
bool xmodemCheckOk(std::span<const uint8_t> block, XmodemCheck check);

// Gathers blocks from the received bytes.
class XmodemBlockCollector {
  public:
    // How the block length is found: fixed by the protocol (XMODEM checksum 132, XMODEM-CRC 133,
    // whatever the start byte), or from the start byte (SOH 133, STX 1029; CRC always).
    enum class Lengths { Checksum128, Crc128, CrcByStart };
    enum class Result {
        Pending,   // all input used, nothing complete
        Block,     // block() holds a whole block
        Eot,       // an EOT where a block would start
        BadStart,  // strict: a byte other than SOH, STX or EOT where a block would start
    };

    explicit XmodemBlockCollector(Lengths lengths = Lengths::Crc128, bool strict = false)
        : lengths_(lengths), strict_(strict) {}
    void configure(Lengths lengths, bool strict) {
        lengths_ = lengths;
        strict_ = strict;
        reset();
    }
    void setStrict(bool strict) { strict_ = strict; }

    // Takes bytes from [p, end) and advances p past those used. Returns at the first complete
    // result; bytes after it stay unread. Not strict: bytes before a start byte are dropped.
    Result feed(const uint8_t*& p, const uint8_t* end);
    // The last complete block (valid until the next feed).
    std::span<const uint8_t> block() const { return {buf_.data(), length_}; }
    XmodemCheck check() const {
        return lengths_ == Lengths::Checksum128 ? XmodemCheck::Checksum : XmodemCheck::Crc;
    }
    // Bytes collected of the block under way.
    size_t buffered() const { return fill_; }
    void reset() { fill_ = length_ = 0; }

  private:
    size_t lengthFor(uint8_t start) const;

    Lengths lengths_;
    bool strict_;
    std::array<uint8_t, xm::kMaxBlock> buf_{};
    size_t fill_ = 0;
    size_t length_ = 0;  // of the block under way (or the last complete one)
};

}  // namespace orv::xfer
