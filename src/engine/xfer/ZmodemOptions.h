#pragma once
// The ZMODEM settings of a transfer, taken from the session entry by the runner.

#include <cstdint>

namespace orv::xfer {

struct ZmodemOptions {
    bool skip_existing = false;   // zmodem_skip_existing
    bool crash_recover = false;   // zmodem_crash_recover
    bool segmented = false;       // zmodem_segmented: advertise a 1024-byte receive buffer
    bool escape_control = false;  // zmodem_escape_control
    bool keep_backup = false;     // keep_backup
    int max_errors = 5;           // 0 is taken as 5
    // Sender: data bytes per subpacket when the receiver sets no buffer limit, and the most a
    // receiver's advertised buffer is honoured with. 1024 to 8192.
    uint32_t block_length = 1024;

    int maxErrors() const { return max_errors <= 0 ? 5 : max_errors; }
    uint32_t blockLength() const {
        return block_length < 1024 ? 1024 : (block_length > 8192 ? 8192 : block_length);
    }
};

// Timeouts of the ZMODEM engines: the wait for input, and (for the runner, whose send queue holds
// the bytes) the wait for the connection to take output.
inline constexpr uint64_t kZmodemInputTimeoutMs = 10000;
inline constexpr uint64_t kZmodemWriteTimeoutMs = 30000;

}  // namespace orv::xfer
