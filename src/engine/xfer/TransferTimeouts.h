#pragma once
// Time limits shared by the receivers of the block and text protocols.

#include <cstdint>

namespace orv::xfer {

// The receiver's idle time: with no byte for this long it counts an error (and the block
// protocols ask again).
inline constexpr uint64_t kReceiveIdleMs = 27000;

}  // namespace orv::xfer
