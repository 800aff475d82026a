/*
 * Buffers typed bytes in pending_ and writes them to the host, flushing before each echo so the
 * host receives the bytes before anything the echo shows. Without echo a whole call is one write:
 * "a" CR with CR -> CR LF on goes out as a single write of a CR LF.
 */
#include "keyboard/TypedSender.h"

#include "xfer/TransferProtocol.h"

namespace orv::keyboard {

TypedSender::TypedSender(const book::SessionEntry& entry, net::HostOutput& out, EchoSink* echo)
    : entry_(entry), out_(out), echo_(echo) {}

void TypedSender::flush() {
    if (pending_.empty()) return;
    out_.sendToHost(pending_);
    pending_.clear();
}

void TypedSender::show(uint8_t b) {
    flush();
    // Only reached when echoOn holds, which requires a non-null echo_.
    echo_->echo(std::span(&b, 1));
}

void TypedSender::sendTyped(std::span<const uint8_t> bytes) {
    if (!connected_) return;
    const bool echoOn = entry_.local_echo != 0 && !transferActive_ && echo_ != nullptr;
    const bool addLineFeed =
        entry_.cr_to_crlf_outbound != 0 &&
        (!transferActive_ ||
         xfer::protocolFromNumber(entry_.transfer_protocol) == xfer::TransferProtocol::Ascii);
    for (uint8_t b : bytes) {
        pending_.push_back(b);
        if (echoOn) show(b);
        if (b == 13 && addLineFeed) {
            pending_.push_back(10);
            if (echoOn) {
                flush();
                echo_->echoAddedLineFeed();
            }
        }
    }
    flush();
}

}  // namespace orv::keyboard
