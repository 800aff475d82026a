#pragma once
// The Kermit settings of a transfer, taken from the session entry by the runner.

#include <cstdint>

namespace orv::xfer {

struct KermitOptions {
    int packet_size = 1024;         // kermit_packet_size: 0 is taken as 1024, else 65..9024
    bool eight_bit_prefix = false;  // kermit_8bit_prefix
    bool keep_backup = false;       // keep_backup
    int max_errors = 5;             // 0 is taken as 5
    // TIME (seconds) until a peer has told its own: 10 at program start; a runner that keeps the
    // last value a peer sent (the engines' peerTimeout()) passes it on to the next transfer.
    int timeout_s = 10;

    int maxErrors() const { return max_errors <= 0 ? 5 : max_errors; }
    uint32_t packetSize() const {
        if (packet_size == 0) return 1024;
        return packet_size < 65 ? 65 : (packet_size > 9024 ? 9024 : uint32_t(packet_size));
    }
    int timeout() const { return timeout_s < 1 ? 10 : (timeout_s > 60 ? 60 : timeout_s); }
};

}  // namespace orv::xfer
