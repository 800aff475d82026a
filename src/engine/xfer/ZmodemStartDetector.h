#pragma once
// Watches the host's terminal output for the start of a ZMODEM download: ZPAD ZPAD ZDLE and the
// header after it, in any split of the input. It never blocks: after the three bytes it collects
// the header's bytes as they come, with the receiver's input timeout.
//
// Decisions:
//  - Start: a ZRQINIT (or, after our challenge, a ZACK). takeReceiverInput() returns every byte
//    from the ZPAD ZPAD ZDLE on; a new ZmodemReceiver is fed them first, after start().
//  - Ignore: a ZRINIT (the host's program is itself a receiver), or no answer to our challenge;
//    the detector resets quietly.
//  - Cancel: any other header (or, without challenges, a bad one): five CAN were sent.
// A bad header (timeout, CRC error, bad character) with challenges on makes the detector send a
// hex ZCHALLENGE and read one more header; the display-controls view turns challenges off.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/ZmodemFrame.h"

namespace orv::xfer {

class ZmodemStartDetector {
  public:
    enum class Action { None, Start, Ignore, Cancel };
    struct Result {
        Action action = Action::None;
        // Bytes at the front of the chunk that are ordinary terminal output (up to and including
        // the ZDLE that began a header).
        size_t terminal_bytes = 0;
        // After Ignore or Cancel: the chunk's bytes from here on are terminal output again.
        // Otherwise the detector took everything after terminal_bytes.
        size_t resume_at = 0;
    };

    explicit ZmodemStartDetector(net::HostOutput& out, bool challenge_on_error = true)
        : out_(out), challenge_on_error_(challenge_on_error) {}

    Result feed(std::span<const uint8_t> bytes, uint64_t now_ms);
    // Handles the input timeout while a header is being collected.
    Action tick(uint64_t now_ms);
    std::optional<uint64_t> nextDeadline() const;
    // A header is being collected: the terminal should hand every byte here.
    bool collecting() const { return collecting_; }
    std::vector<uint8_t> takeReceiverInput();
    void reset();

  private:
    Action decide(int r);

    net::HostOutput& out_;
    bool challenge_on_error_;
    int matched_ = 0;  // ZPADs seen in a row
    bool collecting_ = false;
    bool challenged_ = false;
    uint64_t deadline_ = 0;
    zm::HeaderReader reader_;
    std::vector<uint8_t> taken_;
};

}  // namespace orv::xfer
