#pragma once
// The terminal's ZMODEM auto-start: when the dispatcher finds "**" before the cursor and then CAN
// (with ZMODEM as the entry's protocol), the detector reads the header that follows from the bytes
// as they arrive, in any split, and decides. On Start every byte from the ZPAD ZPAD ZDLE on is
// kept for the receiver (nothing more is shown) until the owner takes them; on Ignore or Cancel the
// terminal goes on with the next byte. Waiting for the header's bytes is a state: tick() runs the
// detector's input timeout.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "term/Hooks.h"
#include "xfer/ZmodemStartDetector.h"

namespace orv::net {
class TelnetHandler;
}

namespace orv::term {

class ZmodemAutoStart : public ZmodemHook {
  public:
    // telnet: the session's handler, for the NVT rule (null when the session is not Telnet).
    ZmodemAutoStart(const book::SessionEntry& entry, net::HostOutput& out);
    ~ZmodemAutoStart() override;

    void setTelnet(const net::TelnetHandler* telnet) { telnet_ = telnet; }
    // The time of the bytes being dispatched now.
    void setNow(uint64_t now_ms) { now_ = now_ms; }

    bool detecting() const override { return state_ != State::Idle; }
    void start() override;
    bool take(uint8_t b) override;
    void feed(uint8_t b) override { take(b); }

    // A ZMODEM start was recognised: the receiver's first bytes are waiting in takeStarted().
    bool started() const { return state_ == State::Started; }
    // The bytes the receiver must see first; the detector is idle again.
    std::vector<uint8_t> takeStarted();
    // Whether the last byte kept was a CR (the NVT NUL after it may follow in the next read).
    bool afterCr() const { return afterCr_; }
    std::optional<uint64_t> nextDeadline() const;
    void tick(uint64_t now_ms);
    void reset();

  private:
    enum class State { Idle, Collecting, Started };
    bool dropsNul(uint8_t b);
    void decided(xfer::ZmodemStartDetector::Action a);

    const book::SessionEntry& entry_;
    net::HostOutput& out_;
    const net::TelnetHandler* telnet_ = nullptr;
    std::unique_ptr<xfer::ZmodemStartDetector> detector_;
    State state_ = State::Idle;
    uint64_t now_ = 0;
    bool afterCr_ = false;
    std::vector<uint8_t> started_;
};

}  // namespace orv::term
