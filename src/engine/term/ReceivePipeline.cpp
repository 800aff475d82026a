/*
 * Routes each received batch either to the terminal or to a plain-data consumer, and holds data
 * while a ZMODEM auto-start waits for an owner decision. On the terminal path the bytes go raw to
 * Terminal::feed, whose dispatcher also drives the auto-start detector. Afterwards the pipeline
 * checks whether a start was recognised and, if so, switches to holding. On the consumer path,
 * Telnet sessions run through a TelnetDecoder that shares the terminal's Telnet handler. When no
 * consumer exists yet, the decoded bytes pile up in held_ until setConsumer delivers them or
 * declineAutoStart replays them to the terminal.
 */
#include "term/ReceivePipeline.h"

namespace orv::term {

namespace {
// These first three bytes were already shown by the terminal, so a decline gives back only what
// follows them.
constexpr std::size_t kStartSeen = 3;  // ZPAD ZPAD ZDLE: the terminal has dispatched them
}

ReceivePipeline::ReceivePipeline(book::SessionEntry& entry, Terminal& terminal,
                                 net::HostOutput& out)
    : entry_(entry), terminal_(terminal), decoder_(terminal.telnet()), autoStart_(entry, out) {
    // The detector is given the same Telnet handler, so its challenge and cancel replies follow
    // the session's Telnet state.
    autoStart_.setTelnet(&terminal.telnet());
}

void ReceivePipeline::setAutoStart(bool on) {
    autoStartOn_ = on;
    if (!on) autoStart_.reset();
    // Detaching the hook is what turns the terminal's "**" CAN check into a no-op.
    terminal_.setZmodemHook(on ? &autoStart_ : nullptr);
}

bool ReceivePipeline::telnet() const {
    // Only a network session whose entry selects login protocol 0 is decoded as Telnet; every
    // other stream passes through unchanged.
    return terminal_.networkSession() && entry_.login_protocol == 0;
}

void ReceivePipeline::sessionStarted() {
    autoStart_.reset();
    waiting_ = false;
    first_.clear();
    afterFirst_.clear();
    held_.clear();
    decoder_.setAfterCr(false);
}

void ReceivePipeline::setConsumer(ReceiveConsumer* consumer, Mode mode) {
    consumer_ = consumer;
    mode_ = mode;
    decoder_.setNvtReceive(mode == Mode::Transfer);
    if (!consumer) {
        autoStart_.reset();
        return;
    }
    // While a start is waiting, the held bytes go to the new consumer before any later batch.
    // held_ is swapped out first, so deliver sends to the consumer rather than appending to
    // itself. A nullptr consumer returned above, which leaves a waiting start in place.
    if (!waiting_) return;
    waiting_ = false;
    first_.clear();
    afterFirst_.clear();
    std::vector<uint8_t> held;
    held.swap(held_);
    if (!held.empty()) deliver(held);
}

std::vector<uint8_t> ReceivePipeline::takeAutoStart() {
    std::vector<uint8_t> out;
    // The swap empties first_, so a second call for the same start returns nothing.
    out.swap(first_);
    return out;
}

void ReceivePipeline::declineAutoStart() {
    if (!waiting_) return;
    waiting_ = false;
    first_.clear();
    std::vector<uint8_t> back;
    back.swap(afterFirst_);
    // The data comes back in arrival order: the start's remainder first, then whatever was held
    // after it.
    back.insert(back.end(), held_.begin(), held_.end());
    held_.clear();
    // NVT receive is turned off before the replay, because the terminal reads the bytes raw again.
    decoder_.setNvtReceive(false);
    giveBack(back);
}

void ReceivePipeline::purge() {
    held_.clear();
    afterFirst_.clear();
}

void ReceivePipeline::discard(std::span<const uint8_t> bytes) {
    if (!telnet()) return;
    scratch_.clear();
    decoder_.decode(bytes, scratch_);
    // The decoded data is dropped; only the decoder's state and its Telnet answers remain.
    scratch_.clear();
}

void ReceivePipeline::deliver(std::span<const uint8_t> data) {
    if (data.empty()) return;
    // With no consumer, this is only reached while a start is waiting, so the data is kept for
    // whoever takes it.
    if (consumer_)
        consumer_->hostData(data);
    else
        held_.insert(held_.end(), data.begin(), data.end());
}

int ReceivePipeline::receive(std::span<const uint8_t> bytes, uint64_t now_ms) {
    if (consumer_ || waiting_) {
        // CR expansion applies only to a pass-through consumer whose entry asks for it. Held
        // bytes, where no consumer exists yet, stay unexpanded.
        decodeFor(bytes, consumer_ && mode_ == Mode::PassThrough && entry_.cr_to_crlf_inbound != 0);
        return 0;
    }
    autoStart_.setNow(now_ms);
    return toTerminal(bytes);
}

int ReceivePipeline::toTerminal(std::span<const uint8_t> bytes) {
    if (entry_.cr_to_crlf_inbound != 0) {
        expanded_.clear();
        for (uint8_t b : bytes) {
            expanded_.push_back(b);
            // Each CR gains a following LF, so "a\r" reaches the terminal as "a\r\n".
            if (b == 13) expanded_.push_back(10);
        }
        bytes = expanded_;
    }
    const int r = terminal_.feed(bytes);
    if (autoStartOn_ && autoStart_.started()) {
        // Everything from the ZPAD ZPAD ZDLE on (the rest of this batch too) is the receiver's.
        decoder_.setAfterCr(autoStart_.afterCr());
        decoder_.setNvtReceive(true);
        first_ = autoStart_.takeStarted();
        afterFirst_.assign(first_.begin() + static_cast<long>(std::min(kStartSeen, first_.size())),
                           first_.end());
        waiting_ = true;
    }
    return r;
}

void ReceivePipeline::decodeFor(std::span<const uint8_t> bytes, bool expandCr) {
    if (expandCr) {
        expanded_.clear();
        for (uint8_t b : bytes) {
            expanded_.push_back(b);
            if (b == 13) expanded_.push_back(10);
        }
        bytes = expanded_;
    }
    if (!telnet()) {
        deliver(bytes);
        return;
    }
    scratch_.clear();
    decoder_.decode(bytes, scratch_);
    deliver(scratch_);
}

void ReceivePipeline::giveBack(std::span<const uint8_t> data) {
    if (data.empty()) return;
    std::vector<uint8_t> bytes(data.begin(), data.end());
    if (telnet()) {
        // The terminal reads Telnet itself: a data 255 goes to it as the pair that stands for it.
        bytes.clear();
        for (uint8_t b : data) {
            bytes.push_back(b);
            // Received data 255 is sent to the terminal as IAC IAC. The decoded copy, data, is
            // what goes to a consumer.
            if (b == 255) bytes.push_back(255);
        }
    }
    if (consumer_ || waiting_) {
        deliver(data);  // a new start is waiting again: the bytes stay with it
        return;
    }
    toTerminal(bytes);
}

}  // namespace orv::term
