/*
 * Runs the receiving side of a Kermit transfer. feed hands each complete packet from the link's
 * reader to handlePacket, which checks the sequence number and dispatches on the packet type. The
 * handler's result goes to step, which counts and NAKs errors, resets per-file counters or ends
 * the transfer. ack moves seq_ to the number expected next, so a repeat of the packet just
 * answered is recognised and answered again. finish closes any open file, sends an "E" packet
 * unless told not to, and reports the result once.
 */
#include "xfer/KermitReceiver.h"

#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"
#include "xfer/TransferTimeouts.h"

namespace orv::xfer {

using kermit::PacketReader;

namespace {

// The "!" attribute (size in K) of an "A" packet's decoded data; nullopt when absent.
std::optional<uint64_t> sizeInK(std::span<const uint8_t> d) {
    size_t i = 0;
    while (i + 1 < d.size()) {
        uint8_t tag = d[i];
        int len = kermit::unchar(d[i + 1]);
        // A length byte below a space ends the scan. A length that runs past the end is cut to the
        // data that is there.
        if (len < 0) return std::nullopt;
        size_t end = std::min(d.size(), i + 2 + size_t(len));
        if (tag == '!') {
            uint64_t v = 0;
            // Digits are read up to the first non-digit, and the value is capped at 1 << 40. A "!"
            // with no digits gives 0.
            for (size_t k = i + 2; k < end && d[k] >= '0' && d[k] <= '9'; ++k)
                v = std::min<uint64_t>(v * 10 + (d[k] - '0'), uint64_t(1) << 40);
            return v;
        }
        i = end;
    }
    return std::nullopt;
}

}  // namespace

KermitReceiver::KermitReceiver(net::HostOutput& out, TransferEvents& events, ReceiveFileOps& files,
                               const KermitOptions& options)
    : link_(out, options),
      events_(events),
      files_(files),
      options_(options),
      max_errors_(options.maxErrors()) {}

void KermitReceiver::start(uint64_t now_ms) {
    now_ = start_ms_ = now_ms;
    deadline_ = now_ms + kReceiveIdleMs;
    link_.reset();
    seq_ = 0;
    link_.send(0, 'N', {});
}

void KermitReceiver::feed(std::span<const uint8_t> bytes, uint64_t now_ms) {
    now_ = now_ms;
    if (done_) return;
    // Any arriving bytes push the idle deadline back, even bytes the reader skips.
    deadline_ = now_ms + kReceiveIdleMs;
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    while (p < end && !done_) {
        int r = link_.reader().feed(p, end);
        if (r == PacketReader::kPending) break;
        step(r == PacketReader::kPacket ? handlePacket() : r);
    }
}

void KermitReceiver::tick(uint64_t now_ms) {
    now_ = now_ms;
    if (done_ || now_ms < deadline_) return;
    // A timeout counts as one error, like a bad packet. Below the limit, the last packet sent goes
    // out again.
    if (++error_count_ > max_errors_) {
        events_.error(transferErrorText(xfer_error::kTimeout));
        return finish(xfer_error::kMaxErrors);
    }
    deadline_ = now_ms + kReceiveIdleMs;
    events_.retry("timeout", error_count_);
    link_.resendLast();
}

std::optional<uint64_t> KermitReceiver::nextDeadline() const {
    if (done_) return std::nullopt;
    return deadline_;
}

void KermitReceiver::cancel(uint64_t now_ms) {
    now_ = now_ms;
    if (!done_) finish(xfer_error::kUserCancelled);
}

void KermitReceiver::connectionLost(uint64_t now_ms) {
    now_ = now_ms;
    if (!done_) finish(xfer_error::kConnectionLost, false);
}

// What a packet's result leads to.
void KermitReceiver::step(int r) {
    switch (r) {
        // handlePacket returns 0 after it has answered a repeated packet again or has already
        // called finish.
        case 0:
        case kHandled:
            return;
        case kComplete:
            return finish(0, false);
        case kFileComplete:
            // After an end of file, the byte count, the error count and the clock start over for
            // the next file.
            bytes_done_ = 0;
            error_count_ = 0;
            start_ms_ = now_;
            first_data_ = true;
            return;
        case xfer_error::kBadSequence:
        case xfer_error::kBadPacket:
        case xfer_error::kCrc:
            if (++error_count_ > max_errors_) {
                events_.error(transferErrorText(r));
                return finish(xfer_error::kMaxErrors);
            }
            // The reader is reset so a partly read packet is dropped before the NAK asks for seq_
            // again.
            link_.reader().reset();
            nak();
            events_.retry(transferErrorText(r), error_count_);
            return;
        case xfer_error::kCancelReceived:
            return finish(r, false);  // the sender has gone already
        default:
            return finish(r);
    }
}

int KermitReceiver::handlePacket() {
    uint8_t seq = link_.reader().seq();
    if (seq != seq_) {
        // The test checks for the previous number, modulo 64. With seq_ 5 a repeat of packet 4 is
        // answered again, and with seq_ 0 it is packet 63.
        if (replied_ && seq == uint8_t((seq_ + 63) & 63)) {
            // Our answer to it was lost or late: answer it again, once per count.
            if (++error_count_ > max_errors_) {
                events_.error(transferErrorText(xfer_error::kBadSequence));
                finish(xfer_error::kMaxErrors);
                return 0;
            }
            events_.retry(transferErrorText(xfer_error::kBadSequence), error_count_);
            link_.resendAck();
            return 0;
        }
        events_.status("Bad sequence number");
        return xfer_error::kBadSequence;
    }
    received_seq_ = seq;
    switch (link_.reader().type()) {
        case 'S':
            return onSendInit();
        case 'F':
            return onFileHeader();
        case 'A':
            return onAttributes();
        case 'D':
            return onData();
        case 'Z':
            return onEndOfFile();
        case 'B':
            ack();
            return kComplete;
        case 'E': {
            std::vector<uint8_t> text;
            link_.decode(link_.reader().data(), text);
            std::string message(text.begin(), text.end());
            if (!checkReceivedName(message)) message.clear();  // printable text only
            if (!message.empty()) events_.error(message);
            return xfer_error::kCancelReceived;
        }
        default:
            return xfer_error::kBadPacket;
    }
}

int KermitReceiver::onSendInit() {
    std::vector<uint8_t> peer(link_.reader().data().begin(), link_.reader().data().end());
    // The peer's parameters start from this transfer's defaults before takePeer. The ACK carries
    // receiverAck's answer and goes out before link_.agreed(true) is called.
    link_.params() = KermitParams::initial(options_);
    kermit::takePeer(link_.params(), peer, true, options_);
    ack(kermit::receiverAck(peer, link_.params()));
    link_.agreed(true);
    return kHandled;
}

int KermitReceiver::onFileHeader() {
    std::vector<uint8_t> raw;
    link_.decode(link_.reader().data(), raw);
    if (file_open_) {
        file_open_ = false;
        files_.close();
    }
    auto checked =
        checkReceivedName(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
    if (!checked) return xfer_error::kFileOpen;
    name_ = *checked;
    // When keep_backup is on, an existing file is set aside first. A refused name or a failed
    // create ends the receive with kFileOpen.
    if (options_.keep_backup && files_.existingSize(name_)) files_.backupExisting(name_);
    if (!files_.create(name_)) return xfer_error::kFileOpen;
    file_open_ = true;
    first_data_ = true;
    events_.fileName(displayName(name_));
    ack();
    file_size_ = 0;
    bytes_done_ = 0;
    progress();
    return kHandled;
}

int KermitReceiver::onAttributes() {
    std::vector<uint8_t> d;
    link_.decode(link_.reader().data(), d);
    if (auto k = sizeInK(d)) {
        // One K less than the size given is shown as an approximate size, so '12' gives 11 * 1024
        // = 11264. Both 0 and 1 give 0, which is shown as "Unknown".
        file_size_ = *k > 0 ? (*k - 1) * 1024 : 0;
        events_.fileSize(file_size_ ? std::to_string(file_size_) + " appx." : "Unknown");
        if (file_size_ == 0) first_data_ = false;  // "Unknown" is shown already
    }
    ack();
    return kHandled;
}

int KermitReceiver::onData() {
    if (!file_open_) return xfer_error::kBadPacket;
    if (first_data_) {
        first_data_ = false;
        if (file_size_ == 0) events_.fileSize("Unknown");
    }
    decoded_.clear();
    link_.decode(link_.reader().data(), decoded_);
    if (!decoded_.empty()) {
        // Data are written at offset bytes_done_. The ACK follows only a successful write, so a
        // failed write ends the transfer without acknowledging this packet.
        if (!files_.write(bytes_done_, decoded_)) return xfer_error::kFileWrite;
        bytes_done_ += decoded_.size();
    }
    ack();
    progress();
    return kHandled;
}

int KermitReceiver::onEndOfFile() {
    progress();
    if (file_open_) {
        file_open_ = false;
        // A failed close is reported as a write error, and no ACK is sent.
        if (!files_.close()) return xfer_error::kFileWrite;
    }
    ack();
    return kFileComplete;
}

void KermitReceiver::ack(std::span<const uint8_t> data) {
    link_.send(received_seq_, 'Y', data);
    // seq_ becomes one past the answered packet, modulo 64, so an ACK for 63 makes 0 the packet
    // expected.
    seq_ = uint8_t((received_seq_ + 1) & 63);
    replied_ = true;
}

void KermitReceiver::nak() { link_.send(seq_, 'N', {}); }

void KermitReceiver::progress() {
    events_.progress(TransferCounters{TransferDirection::Receiving, bytes_done_, file_size_, 0,
                                      start_ms_, now_, error_count_});
}

void KermitReceiver::finish(int result, bool send_error) {
    if (done_) return;
    if (result != 0 && send_error) link_.send(received_seq_, 'E', {});
    if (file_open_) files_.close();
    file_open_ = false;
    // The "Transfer Cancelled" status is shown for every failure except the user's own cancel.
    if (result != 0 && result != xfer_error::kUserCancelled) events_.status("Transfer Cancelled");
    done_ = true;
    result_ = result;
    events_.finished(result);
}

}  // namespace orv::xfer
