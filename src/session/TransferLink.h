#pragma once
// What a file transfer needs from the live session, and what the session hands to whoever
// consumes the host's data in place of the terminal.
//
// The road of received bytes is channel -> protocol decoding (Telnet commands taken out and
// answered, IAC IAC as one 255, a CR NUL from a host not sending binary as CR; Rlogin urgent
// bytes taken out) -> the current consumer: the terminal, or a HostDataConsumer set by
// Session::setDataConsumer() while a transfer runs. Data sent through TransferLink::sendData()
// takes the reverse road: on Telnet a 255 is doubled and, while we are not sending binary, a CR
// goes out as CR NUL.

#include <cstdint>
#include <span>

namespace orv::session {

class HostDataConsumer {
  public:
    virtual ~HostDataConsumer() = default;
    // Decoded host data, in order, in chunks of any size.
    virtual void hostData(std::span<const uint8_t> data) = 0;
    // The send queue was over its limit and has drained: sending may go on.
    virtual void sendDrained() {}
    // The connection is gone (host closed, or a hard error).
    virtual void connectionLost() {}
    // True when the host waits for an answer to each packet it sends (XMODEM, Kermit): what
    // arrives is then acknowledged at once. A host that streams (ZMODEM) is left to the normal
    // delayed acknowledgements, which let its writes gather into far fewer segments.
    virtual bool answersEachPacket() const { return true; }
};

class TransferLink {
  public:
    virtual ~TransferLink() = default;
    // Data bytes to the host, in one write; the session applies the protocol's encoding.
    virtual void sendData(std::span<const uint8_t> bytes) = 0;
    // True while the send queue is over its limit: wait for HostDataConsumer::sendDrained().
    virtual bool sendBacklogged() const = 0;
    virtual bool linkConnected() const = 0;
    // Drops received bytes not yet delivered (a cancelled transfer starts clean).
    virtual void purgeInput() = 0;
    // How often the host has said that it discarded output it had written (Telnet's Synch), so
    // far; a link that cannot tell says 0.
    virtual uint64_t hostFlushes() const { return 0; }
};

}  // namespace orv::session
