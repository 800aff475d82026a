#pragma once
// The one road of received bytes: the bytes a session reads (on Rlogin with the urgent bytes
// already taken out) go to the current consumer. That is the terminal, whose dispatcher reads the
// Telnet commands at their place in its order of steps, or a consumer of plain data (a transfer,
// the headless pass-through), for which the Telnet commands are taken out and answered here by the
// same handler, IAC IAC becomes one 255 and, for a transfer, the NVT's CR NUL becomes CR.
//
// The terminal's ZMODEM auto-start is wired in here: once it has recognised a start, every byte
// is held (nothing more is shown) until the owner either sets a consumer, which gets the held
// bytes first, or declines, which gives them back to the terminal.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "net/TelnetDecoder.h"
#include "term/Terminal.h"
#include "term/ZmodemAutoStart.h"

namespace orv::term {

class ReceiveConsumer {
  public:
    virtual ~ReceiveConsumer() = default;
    virtual void hostData(std::span<const uint8_t> data) = 0;
};

class ReceivePipeline {
  public:
    enum class Mode {
        Transfer,     // NVT rule applied; no CR -> CR LF
        PassThrough,  // data as the host sent it (CR -> CR LF when the entry asks)
    };

    // out: the session's data output (the detector's challenge and cancel bytes).
    ReceivePipeline(book::SessionEntry& entry, Terminal& terminal, net::HostOutput& out);

    // ZMODEM auto-start on the terminal path (off: the terminal's "**" CAN check finds no
    // detector).
    void setAutoStart(bool on);
    // The consumer of the data from now on; nullptr gives the stream back to the terminal. A
    // consumer set while a ZMODEM start waits gets the held bytes at once.
    void setConsumer(ReceiveConsumer* consumer, Mode mode = Mode::Transfer);
    ReceiveConsumer* consumer() const { return consumer_; }

    // One batch of received bytes. Returns what the terminal's batch returns (0 for consumers).
    int receive(std::span<const uint8_t> bytes, uint64_t now_ms);

    // A ZMODEM start was recognised and no consumer is set yet.
    bool autoStartWaiting() const { return waiting_; }
    // The receiver's first bytes, once per start (empty when none is new).
    std::vector<uint8_t> takeAutoStart();
    // Nobody takes the transfer: the held bytes (after the ZPAD ZPAD ZDLE the terminal has seen)
    // go to the terminal.
    void declineAutoStart();
    std::optional<uint64_t> nextDeadline() const { return autoStart_.nextDeadline(); }
    void tick(uint64_t now_ms) { autoStart_.tick(now_ms); }

    // Decoded data (the bytes a finished transfer did not use) go to the terminal as if received.
    void giveBack(std::span<const uint8_t> data);
    // Drops the held bytes not yet delivered.
    void purge();
    // Received bytes to be dropped unseen: their Telnet commands are still read (and answered), so
    // that a command cut by the purge cannot swallow the data that follows it.
    void discard(std::span<const uint8_t> bytes);
    // A new session: no start waiting, the decoder's state cleared.
    void sessionStarted();

  private:
    bool telnet() const;
    void decodeFor(std::span<const uint8_t> bytes, bool expandCr);
    int toTerminal(std::span<const uint8_t> bytes);
    void deliver(std::span<const uint8_t> data);

    book::SessionEntry& entry_;
    Terminal& terminal_;
    net::TelnetDecoder decoder_;
    ZmodemAutoStart autoStart_;
    bool autoStartOn_ = false;
    ReceiveConsumer* consumer_ = nullptr;
    Mode mode_ = Mode::Transfer;
    bool waiting_ = false;
    std::vector<uint8_t> first_;       // the receiver's first bytes, until taken
    std::vector<uint8_t> afterFirst_;  // ZPAD ZPAD ZDLE onward: what a decline gives back
    std::vector<uint8_t> held_;
    std::vector<uint8_t> scratch_, expanded_;
};

}  // namespace orv::term
