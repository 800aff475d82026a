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

    int maxErrors() const { return max_errors <= 0 ? 5 : max_errors; }
};

// The sender's wait for each answer of the receiver.
inline constexpr uint64_t kSenderResponseMs = 60000;

}  // namespace orv::xfer
