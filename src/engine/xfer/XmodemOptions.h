#pragma once
// The settings of an XMODEM or YMODEM transfer, taken from the session entry by the runner.

#include <cstdint>

#include "xfer/TransferProtocol.h"
#include "xfer/TransferTimeouts.h"

namespace orv::xfer {

struct XmodemOptions {
    TransferProtocol protocol = TransferProtocol::XmodemCrc;  // Xmodem .. YmodemG
    int max_errors = 5;                                       // 0 is taken as 5
    bool keep_backup = false;                                 // YMODEM downloads
    // YMODEM: how long block 0 waits after the receiver's start byte. lrzsz's rb discards its
    // terminal input right after asking, so a block 0 that comes at once is often lost (and
    // asked for again only 10 s later); a live session waits a little. 0: at once.
    uint32_t header_turnaround_ms = 0;
    // XMODEM: after a block had to be sent again, the following blocks wait this long after the
    // ACK, doubling with every further loss up to kMaxBlockPaceMs and halving again after
    // kCleanBlocksToRelax clean answers. lrzsz's rx discards its terminal input just after each
    // ACK, so a block that follows at once is lost now and then, each time costing the
    // receiver's own time-out. 0: every block at once, always.
    uint32_t block_pace_after_loss_ms = 0;

    int maxErrors() const { return max_errors <= 0 ? 5 : max_errors; }
};

// The sender's wait for each answer of the receiver.
inline constexpr uint64_t kSenderResponseMs = 60000;
// A receiver that asks to start again ("C", "G") this long after the first block of a file went
// has not got that block: lrzsz's rx and rb discard their terminal input right after asking, and
// ask again only after their own time-out. The block is sent again at once rather than after
// kSenderResponseMs; a start byte that comes sooner crossed the block on its way.
inline constexpr uint64_t kRepeatedStartMs = 2000;
inline constexpr uint32_t kMaxBlockPaceMs = 200;
inline constexpr int kCleanBlocksToRelax = 32;

}  // namespace orv::xfer
