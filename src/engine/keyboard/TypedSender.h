#pragma once
// Sends bytes to the host as if typed: the session's local echo and its outbound CR -> CR LF rule.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"

namespace orv::keyboard {

// Where locally echoed bytes go. The session layer connects it to the terminal.
class EchoSink {
  public:
    virtual ~EchoSink() = default;
    // Show bytes as if the host had sent them (Terminal::feed: through the control-character
    // display when display_controls is set, else through the dispatcher).
    virtual void echo(std::span<const uint8_t> bytes) = 0;
    // Show the LF added after a typed CR. It always goes through the dispatcher
    // (Terminal::receive), even while display_controls is set; the default shows it like echo().
    virtual void echoAddedLineFeed() {
        const uint8_t lf = 10;
        echo(std::span(&lf, 1));
    }
};

class TypedSender {
  public:
    // The entry is the working session entry (local_echo, cr_to_crlf_outbound,
    // transfer_protocol); it must outlive the sender. echo may be null (nothing is shown).
    TypedSender(const book::SessionEntry& entry, net::HostOutput& out, EchoSink* echo = nullptr);

    void setConnected(bool connected) { connected_ = connected; }
    bool connected() const { return connected_; }
    // A file transfer is running: no local echo, and the LF rule only for the ASCII protocol.
    void setTransferActive(bool active) { transferActive_ = active; }
    bool transferActive() const { return transferActive_; }
    void setEchoSink(EchoSink* echo) { echo_ = echo; }

    // Nothing when not connected. Each byte is written to the host and, with local_echo and no
    // transfer running, shown; when cr_to_crlf_outbound is set, the byte is CR and no transfer
    // runs (or it is an ASCII transfer), a LF follows it on the wire and on the screen. Bytes are
    // written in as few host writes as keep the wire order identical to one write per byte: the
    // written bytes are flushed before anything is shown, since showing may itself answer the host.
    void sendTyped(std::span<const uint8_t> bytes);
    void sendTyped(std::string_view text) {
        sendTyped(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }

    net::HostOutput& host() { return out_; }

  private:
    void flush();
    void show(uint8_t b);

    const book::SessionEntry& entry_;
    net::HostOutput& out_;
    EchoSink* echo_;
    bool connected_ = false;
    bool transferActive_ = false;
    std::vector<uint8_t> pending_;
};

}  // namespace orv::keyboard
