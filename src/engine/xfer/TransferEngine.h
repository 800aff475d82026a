#pragma once
// The shape every transfer engine has, so that one runner drives them all. An engine is fed the
// host's data and the time, answers through the HostOutput, the TransferEvents and the file
// operations it was built with, and tells when it next wants to be ticked. It never blocks,
// sleeps, reads a clock or touches a socket or a file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orv::xfer {

class TransferEngine {
  public:
    virtual ~TransferEngine() = default;
    virtual void start(uint64_t now_ms) = 0;
    // Host data, decoded by the session (no Telnet commands, IAC IAC as one 255).
    virtual void feed(std::span<const uint8_t> bytes, uint64_t now_ms) = 0;
    // Time passes: a deadline reported by nextDeadline() may have come.
    virtual void tick(uint64_t now_ms) = 0;
    virtual std::optional<uint64_t> nextDeadline() const = 0;
    // A sender with data ready to go: the runner calls pump() while this is true and the
    // connection takes more (one pump sends a bounded amount in one write).
    virtual bool wantsPump() const { return false; }
    virtual void pump(uint64_t /*now_ms*/) {}
    // The user's cancel.
    virtual void cancel(uint64_t now_ms) = 0;
    // The connection is gone: the engine ends with -16 without sending anything.
    virtual void connectionLost(uint64_t now_ms) = 0;
    // Bytes sent when the window of an ended transfer closes (ZMODEM's five CAN); none by default.
    virtual void closeCancel(uint64_t /*now_ms*/) {}
    virtual bool isDone() const = 0;
    // A peer whose terminal discards its output as it exits (lrzsz's rx, rb and sb on a tty)
    // loses what it wrote last; the host says so (Telnet's Synch). When that is only the end of
    // the transfer, the runner takes the transfer as done:
    // - a sender whose data the receiver has acknowledged in full and that waits only for the
    //   answer to its closing handshake (XMODEM's EOT, YMODEM's end-of-batch block); when that
    //   answer does not come in the whole wait, the transfer is done as well.
    virtual bool awaitingFinalAnswer() const { return false; }
    // - a batch receiver that has every file so far whole and waits for the next file's header,
    //   which may be the end of the batch (YMODEM-G's sender does not wait to be answered).
    virtual bool betweenFiles() const { return false; }
    // Once done: how many bytes at the end of the last feed() the engine did not use (what the
    // host sent after the transfer, for the terminal). An engine that cannot tell says 0.
    virtual size_t unconsumed() const { return 0; }
    virtual int result() const = 0;
};

}  // namespace orv::xfer
