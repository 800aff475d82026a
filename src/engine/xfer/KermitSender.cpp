/*
 * Runs the sending side of a Kermit transfer, with one packet in flight at a time. startFile skips
 * empty files and sends the send-init first. Each matching ACK reaches onReply, which advances
 * seq_ and sends the next packet according to the waiting_ state that sendWaiting set: file
 * header, optional attributes, data, end of file, then the next file or "B". Data packets are
 * filled from a 64 KiB read-ahead buffer, and the next one is encoded while the receiver answers.
 * countError resends the last packet until max_errors_ is exceeded, and finish reports the result
 * once.
 */
#include "xfer/KermitSender.h"

#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"

namespace orv::xfer {

using kermit::PacketReader;

namespace {
constexpr size_t kReadAhead = 64 * 1024;
}

KermitSender::KermitSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                           const KermitOptions& options, std::vector<std::string> paths)
    : link_(out, options),
      events_(events),
      files_(files),
      options_(options),
      max_errors_(options.maxErrors()),
      paths_(std::move(paths)) {}

void KermitSender::start(uint64_t now_ms) {
    now_ = now_ms;
    link_.reset();
    seq_ = 0;
    startFile(0);
}

void KermitSender::feed(std::span<const uint8_t> bytes, uint64_t now_ms) {
    now_ = now_ms;
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    while (p < end && !done_) {
        int r = link_.reader().feed(p, end);
        if (r == PacketReader::kPending) break;
        if (r == PacketReader::kPacket) {
            onPacket();
        } else if (r == PacketReader::kCheckError) {
            // A bad block check and a malformed packet each cost one error and resend the last
            // packet.
            countError("crc error", xfer_error::kCrc);
        } else {
            events_.error("NAK/BAD packet received");
            countError("NAK/BAD packet", xfer_error::kMaxErrors);
        }
    }
}

void KermitSender::tick(uint64_t now_ms) {
    now_ = now_ms;
    // The deadline is set only when a packet is sent or resent, not when bytes arrive.
    if (!done_ && now_ms >= deadline_) countError("timeout", xfer_error::kTimeout);
}

std::optional<uint64_t> KermitSender::nextDeadline() const {
    if (done_) return std::nullopt;
    return deadline_;
}

void KermitSender::cancel(uint64_t now_ms) {
    now_ = now_ms;
    if (done_) return;
    events_.error("Cancelling transfer");
    // An end-of-file packet with the current number goes out before finish.
    link_.send(seq_, 'Z', {});
    finish(xfer_error::kUserCancelled);
}

void KermitSender::connectionLost(uint64_t now_ms) {
    now_ = now_ms;
    if (!done_) finish(xfer_error::kConnectionLost, false);
}

void KermitSender::closeCancel(uint64_t now_ms) {
    now_ = now_ms;
    // Three CAN bytes (0x18) are sent raw, outside any packet.
    static constexpr uint8_t kCancel[3] = {0x18, 0x18, 0x18};
    link_.sendRaw(kCancel);
}

// ---- replies ----

void KermitSender::onPacket() {
    auto& reader = link_.reader();
    switch (reader.type()) {
        case 'Y':
            // An ACK for another packet is stale: keep waiting.
            if (reader.seq() == seq_) onReply(reader.data());
            return;
        case 'N':
            events_.error("NAK/BAD packet received");
            countError("NAK/BAD packet", xfer_error::kMaxErrors);
            return;
        case 'E': {
            std::vector<uint8_t> text;
            link_.decode(reader.data(), text);
            std::string message(text.begin(), text.end());
            // The peer's message is shown only when it passes checkReceivedName. The transfer then
            // ends without an E packet of our own.
            if (!message.empty() && checkReceivedName(message)) events_.error(message);
            return finish(xfer_error::kCancelReceived, false);
        }
        default:
            return;
    }
}

void KermitSender::onReply(std::span<const uint8_t> data) {
    seq_ = uint8_t((seq_ + 1) & 63);
    switch (waiting_) {
        case Waiting::Init: {
            std::vector<uint8_t> peer(data.begin(), data.end());
            kermit::takePeer(link_.params(), peer, false, options_);
            initialized_ = true;
            link_.agreed(false);
            if (file_index_ < paths_.size()) return sendFileHeader();
            // When every file was skipped as empty, file_index_ equals the path count here, and
            // startFile goes straight to "B".
            return startFile(paths_.size());
        }
        case Waiting::FileHeader:
            if (link_.params().attributes) {
                // The "!" attribute is the size in whole K, rounded down. Example: 5000 bytes give
                // '!', tochar(1), '4'.
                std::string k = std::to_string(file_size_ / 1024);
                std::vector<uint8_t> a = {'!', kermit::tochar(int(k.size()))};
                a.insert(a.end(), k.begin(), k.end());
                return sendWaiting('A', a);
            }
            [[fallthrough]];
        case Waiting::Attributes:
            // Reading starts over from offset 0 of the file for its first data packet.
            bytes_done_ = read_pos_ = 0;
            chunk_.clear();
            chunk_pos_ = 0;
            at_end_ = ready_ = false;
            return sendDataPacket();
        case Waiting::Data:
            // The receiver asks to stop this file ("X") or the batch ("Z").
            if (!data.empty() && (data[0] == 'X' || data[0] == 'Z'))
                return finish(xfer_error::kCancelReceived);
            // The ACK confirms everything up to the end of the packet it answers.
            bytes_done_ = sent_end_;
            progress();
            if (sent_at_end_) return sendEndOfFile();
            return sendDataPacket();
        case Waiting::EndOfFile:
            return startFile(file_index_ + 1);
        case Waiting::EndOfTransfer:
            return finish(0, false);
    }
}

bool KermitSender::countError(std::string_view text, int code) {
    if (++error_count_ > max_errors_) {
        finish(code);
        return true;
    }
    events_.retry(text, error_count_);
    link_.resendLast();
    // The wait uses the peer's TIME, so 10 s gives a deadline 10000 ms away.
    deadline_ = now_ + uint64_t(link_.params().time_s) * 1000;
    return false;
}

void KermitSender::sendWaiting(uint8_t type, std::span<const uint8_t> data, bool long_packet) {
    switch (type) {
        case 'S':
            waiting_ = Waiting::Init;
            break;
        case 'F':
            waiting_ = Waiting::FileHeader;
            break;
        case 'A':
            waiting_ = Waiting::Attributes;
            break;
        case 'D':
            waiting_ = Waiting::Data;
            break;
        case 'Z':
            waiting_ = Waiting::EndOfFile;
            break;
        default:
            // 'B' and any unlisted type wait for the end of the transfer.
            waiting_ = Waiting::EndOfTransfer;
            break;
    }
    link_.send(seq_, type, data, long_packet);
    deadline_ = now_ + uint64_t(link_.params().time_s) * 1000;
}

// ---- files ----

void KermitSender::startFile(size_t index) {
    for (file_index_ = index; file_index_ < paths_.size(); ++file_index_) {
        const std::string& path = paths_[file_index_];
        start_ms_ = now_;
        bytes_done_ = 0;
        error_count_ = 0;
        events_.fileName(baseName(path));
        std::optional<uint64_t> size = files_.size(path);
        if (!size) {
            events_.error("File open error");
            return finish(xfer_error::kFileOpen);
        }
        file_size_ = *size;
        // An empty file is reported and skipped. A file whose size cannot be read ends the
        // transfer.
        if (file_size_ == 0) {
            events_.error("File is zero length");
            continue;
        }
        events_.fileSize(std::to_string(file_size_));
        progress();
        // Before the send-init, the loop stops at the first file to send. Its header follows the
        // ACK to "S".
        if (!initialized_) break;  // the send-init comes first
        return sendFileHeader();
    }
    if (!initialized_) {
        events_.status("Sending init");
        return sendWaiting('S', kermit::senderInit(options_, link_.params().time_s));
    }
    events_.status("Sending end of transfer");
    sendWaiting('B', {});
}

void KermitSender::sendFileHeader() {
    events_.status("Sending file header");
    // The name must fit a normal packet.
    std::string_view name = baseName(paths_[file_index_]);
    // LEN may count at most 94, so with a type-1 check, SEQ, TYPE and the check leave 91 bytes for
    // the name. The name is cut before the first character whose encoding would not fit.
    size_t room = 94 - 2 - kermit::checkLength(link_.params().check_type);
    std::vector<uint8_t> data, one;
    for (char c : name) {
        one.clear();
        kermit::encodeByte(one, uint8_t(c), link_.params().quoting);
        if (data.size() + one.size() > room) break;
        data.insert(data.end(), one.begin(), one.end());
    }
    sendWaiting('F', data);
}

void KermitSender::sendDataPacket() {
    // A packet prepared after the last send is used as it is, together with any read error met
    // while preparing it.
    int error = ready_ ? ready_error_ : fillData();
    ready_ = false;
    if (error != 0) {
        bool opening = error == xfer_error::kFileOpen;
        events_.error(opening ? "File open error" : "Failed to read file");
        return finish(error);
    }
    // read_pos_ and at_end_ now describe the end of this packet. They are saved because the
    // prefill below moves them on.
    sent_end_ = read_pos_;
    sent_at_end_ = at_end_;
    sendWaiting('D', packet_, link_.params().send_long);
    // The packet has gone out (the link keeps its own copy): encode the next one while the
    // receiver answers, so that it can leave as soon as the answer comes.
    if (!sent_at_end_) {
        ready_error_ = fillData();
        ready_ = true;
    }
}

int KermitSender::fillData() {
    const KermitParams& p = link_.params();
    size_t header = p.send_long ? 7 : 4;
    // The loop can overshoot room by up to two bytes, since one byte can encode to three. Example:
    // with send_limit 94 and a normal packet, bytes are added while the data are under 84 bytes,
    // so the data reach at most 86 and LEN stays at most 90.
    size_t room = p.send_limit - 6;
    packet_.clear();
    const std::string& path = paths_[file_index_];
    while (header + packet_.size() < room) {
        if (chunk_pos_ == chunk_.size()) {
            chunk_.resize(kReadAhead);
            std::optional<size_t> got = files_.read(path, read_pos_, chunk_);
            // A failed read at offset 0 counts as an open error, and later ones as read errors. A
            // read that returns nothing marks the end of the file.
            if (!got) return read_pos_ == 0 ? xfer_error::kFileOpen : xfer_error::kFileRead;
            chunk_.resize(std::min(*got, chunk_.size()));
            chunk_pos_ = 0;
            if (chunk_.empty()) {
                at_end_ = true;
                break;
            }
        }
        kermit::encodeByte(packet_, chunk_[chunk_pos_++], p.quoting);
        ++read_pos_;
    }
    return 0;
}

void KermitSender::sendEndOfFile() {
    events_.status("Sending end of file");
    sendWaiting('Z', {});
}

void KermitSender::progress() {
    events_.progress(TransferCounters{TransferDirection::Sending, bytes_done_, file_size_, 0,
                                      start_ms_, now_, error_count_});
}

void KermitSender::finish(int result, bool send_error) {
    if (done_) return;
    // No file is closed here: files_ is read by path at each read.
    if (result != 0 && send_error) link_.send(seq_, 'E', {});
    done_ = true;
    result_ = result;
    events_.finished(result);
}

}  // namespace orv::xfer
