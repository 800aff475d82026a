#pragma once
// The data of a YMODEM block 0: the file's name, a zero byte, its length in decimal, then zero
// bytes (modification time and mode, when a sender adds them, are not used). A block 0 whose name
// is empty ends the batch.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::xfer {

// The 128 data bytes announcing `name` (cut so that name, zero byte and length fit) of `size`
// bytes. An empty name gives the all-zero end-of-batch data.
std::vector<uint8_t> buildYmodemHeader(std::string_view name, uint64_t size);

struct YmodemHeader {
    std::string name;                // as received, up to the first zero byte; empty: end of batch
    std::optional<uint64_t> length;  // a nonzero decimal length after the name
};

// Reads the data of a block 0 (128 or 1024 bytes). A length too large for 64 bits is taken as
// the largest value.
YmodemHeader parseYmodemHeader(std::span<const uint8_t> data);

}  // namespace orv::xfer
