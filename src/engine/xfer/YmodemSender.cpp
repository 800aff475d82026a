/*
 * Runs a YMODEM or YMODEM-G send as a state machine: mode_ names the answer awaited, and deadline_
 * says when tick() gives up on it. onByte() acts on each answer (onStreamingByte() while YMODEM-G
 * streams), and each step sends through out_ and calls wait() to set the next mode and deadline;
 * block_ keeps the last block for retry(). startFile() walks paths_ from an index, skipping empty
 * files, and after the last one the empty block 0 ends the batch. finish() sets Done once, after
 * which feed(), tick() and pump() do nothing.
 */
#include "xfer/YmodemSender.h"

#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"
#include "xfer/YmodemHeader.h"

namespace orv::xfer {

using namespace xm;

YmodemSender::YmodemSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                           const XmodemOptions& options, std::vector<std::string> paths)
    : out_(out),
      events_(events),
      files_(files),
      options_(options),
      max_errors_(options.maxErrors()),
      paths_(std::move(paths)) {}

void YmodemSender::start(uint64_t now_ms) {
    now_ = now_ms;
    startFile(0);
}

void YmodemSender::feed(std::span<const uint8_t> bytes, uint64_t now_ms) {
    now_ = now_ms;
    for (uint8_t b : bytes) {
        // mode_ can change inside one call (sending block 0 in YMODEM-G switches to Streaming), so
        // each byte checks it again.
        if (mode_ == Mode::Done) break;
        if (mode_ == Mode::Streaming)
            onStreamingByte(b);
        else
            onByte(b);
    }
}

void YmodemSender::tick(uint64_t now_ms) {
    now_ = now_ms;
    if (mode_ == Mode::Done || mode_ == Mode::Streaming || now_ms < deadline_) return;
    std::string_view text = transferErrorText(xfer_error::kTimeout);
    switch (mode_) {
        case Mode::HeaderDue:
            // This deadline ends the header turnaround rather than a wait, so block 0 goes now.
            return sendHeader();
        case Mode::WaitHeaderAck:
        case Mode::WaitBlock:
            return retry(text);
        case Mode::WaitEnd:
            // A lost end-block answer is resent in YMODEM; YMODEM-G ends with the timeout result.
            if (!streaming()) return retry(text);
            return finish(xfer_error::kTimeout);
        default:
            return finish(xfer_error::kTimeout);
    }
}

std::optional<uint64_t> YmodemSender::nextDeadline() const {
    if (mode_ == Mode::Done || mode_ == Mode::Streaming) return std::nullopt;
    return deadline_;
}

void YmodemSender::cancel(uint64_t now_ms) {
    now_ = now_ms;
    finish(xfer_error::kUserCancelled);
}

void YmodemSender::connectionLost(uint64_t now_ms) {
    now_ = now_ms;
    finish(xfer_error::kConnectionLost);
}

void YmodemSender::closeCancel(uint64_t) { sendCan(3); }

// ---- answers ----

void YmodemSender::onByte(uint8_t b) {
    // Any other byte, noise included, changes neither state nor deadline.
    bool start = b == kCrcStart || b == kStreamStart;
    if (!start && b != NAK && b != ACK && b != CAN) return;  // not an answer
    last_peer_ = b;
    if (start) handshaken_ = true;
    if (b == CAN) {
        // Only a YMODEM-G receiver cancelling before a file's block 0 gives kCancelledByReceiver.
        bool before_file = mode_ == Mode::WaitStart && streaming();
        return finish(before_file ? kCancelledByReceiver : xfer_error::kCancelReceived);
    }
    std::string_view nak = transferErrorText(xfer_error::kNakReceived);
    switch (mode_) {
        case Mode::WaitStart:
            if (!start) return finish(b == ACK ? 1 : 2);  // an answer that is no start
            last_peer_ = 0;
            return answerWithHeader();
        case Mode::HeaderDue:
            return;
        case Mode::WaitHeaderAck:
            if (b == ACK) return wait(Mode::WaitDataStart);
            // A NAK, or a "C" at least kRepeatedStartMs after block 0 went, resends it; other
            // answers only restart the wait.
            if (b == NAK || askedAgain()) return retry(nak);
            return wait(mode_);
        case Mode::WaitDataStart:
            if (!start) return finish(b == ACK ? 1 : 2);
            number_ = 0;
            return sendNextBlock();
        case Mode::WaitBlock:
            if (b == ACK) {
                retries_ = 0;
                return sendNextBlock();
            }
            // A late "C" resends only block 1, which went in reply to a "C" itself; for later
            // blocks it just restarts the wait.
            if (b == NAK || (number_ == 1 && askedAgain())) return retry(nak);
            return wait(mode_);
        case Mode::WaitEot:
            // last_peer_ holds this start byte, so startFile() can answer it with the next block 0
            // without waiting again.
            if (start) return startFile(file_index_ + 1);  // the receiver asks for block 0
            if (b == ACK) return wait(mode_);
            // YMODEM-G resends nothing: a NAK to its EOT ends the send with three CAN and kCrc.
            if (streaming()) {
                sendCan(3);
                return finish(xfer_error::kCrc);
            }
            // Each NAK resends EOT; with max_errors 10, the eleventh NAK, after eleven EOTs, sends
            // two CAN and ends the send.
            if (eot_sends_ > max_errors_) {
                sendCan(2);
                return finish(xfer_error::kMaxErrors);
            }
            return sendEot();
        case Mode::WaitEndStart:
            if (!start) return finish(b == ACK ? 1 : 2);
            return sendEnd();
        case Mode::WaitEnd:
            if (b == ACK) return finish(0);
            if (b == NAK) return retry(nak);
            return wait(mode_);
        case Mode::Streaming:
        case Mode::Done:
            return;
    }
}

void YmodemSender::onStreamingByte(uint8_t b) {
    // Only two CAN in a row mean anything while blocks stream; other bytes are dropped.
    stream_cans_ = b == CAN ? stream_cans_ + 1 : 0;
    if (stream_cans_ >= 2) finish(xfer_error::kCancelReceived);
}

// ---- files and blocks ----

void YmodemSender::startFile(size_t index) {
    for (; index < paths_.size(); ++index) {
        const std::string& path = paths_[index];
        file_index_ = index;
        bytes_done_ = 0;
        start_ms_ = now_;
        events_.fileName(baseName(path));
        std::optional<uint64_t> size = files_.size(path);
        if (!size) return finish(xfer_error::kFileOpen);
        file_size_ = *size;
        if (file_size_ == 0) {
            events_.error("File is zero length");
            continue;
        }
        events_.fileSize(std::to_string(file_size_));
        progress();
        // Only the protocol's own start byte, "G" for YMODEM-G and "C" otherwise, counts as a
        // request already made.
        if (last_peer_ == (streaming() ? kStreamStart : kCrcStart)) {
            last_peer_ = 0;
            return answerWithHeader();
        }
        return wait(Mode::WaitStart);
    }
    file_index_ = paths_.size();
    if (!handshaken_) return wait(Mode::WaitEndStart);  // every file was skipped
    // Otherwise the start byte that led here has already asked, so the end block goes at once.
    sendEnd();
}

void YmodemSender::sendHeader() {
    const std::string& path = paths_[file_index_];
    block_.clear();
    appendXmodemBlock(block_, SOH, 0, buildYmodemHeader(baseName(path), file_size_), kShortData,
                      XmodemCheck::Crc);
    out_.sendToHost(block_);
    sent_ms_ = now_;
    retries_ = 0;
    number_ = 0;
    // YMODEM-G streams straight after block 0 without its ACK; pump() sends the data, and no
    // deadline applies.
    if (streaming()) {
        stream_cans_ = 0;
        mode_ = Mode::Streaming;
        return;
    }
    wait(Mode::WaitHeaderAck);
}

void YmodemSender::answerWithHeader() {
    // During the turnaround, bytes are ignored and tick() sends block 0 at the deadline.
    if (options_.header_turnaround_ms == 0) return sendHeader();
    mode_ = Mode::HeaderDue;
    deadline_ = now_ + options_.header_turnaround_ms;
}

void YmodemSender::sendEnd() {
    block_.clear();
    appendXmodemBlock(block_, SOH, 0, buildYmodemHeader({}, 0), kShortData, XmodemCheck::Crc);
    out_.sendToHost(block_);
    retries_ = 0;
    wait(Mode::WaitEnd);
}

bool YmodemSender::readBlock() {
    uint8_t data[kLongData];
    std::optional<size_t> n = files_.read(paths_[file_index_], bytes_done_, data);
    if (!n) {
        finish(xfer_error::kFileRead);
        return false;
    }
    block_data_ = *n;
    if (block_data_ == 0) return true;
    // Appends, so pump() can gather several blocks in block_; number_ is uint8_t, starts at 1
    // after block 0 and wraps from 255 to 0.
    appendXmodemBlock(block_, STX, ++number_, std::span(data, block_data_), kLongData,
                      XmodemCheck::Crc);
    bytes_done_ += block_data_;
    return true;
}

void YmodemSender::sendNextBlock() {
    block_.clear();
    if (!readBlock()) return;
    if (block_data_ == 0) {
        eot_sends_ = 0;
        return sendEot();
    }
    out_.sendToHost(block_);
    sent_ms_ = now_;
    progress();
    wait(Mode::WaitBlock);
}

void YmodemSender::pump(uint64_t now_ms) {
    now_ = now_ms;
    if (mode_ != Mode::Streaming) return;
    block_.clear();
    // Adds blocks while another kMaxBlock bytes still fit in kPumpBytes, so one write stays within
    // it.
    while (block_.size() + kMaxBlock <= kPumpBytes) {
        if (!readBlock()) return;
        if (block_data_ == 0) {
            // EOT joins the same write and counts as the first one sent; leaving Streaming puts
            // its answer under a deadline.
            block_.push_back(EOT);
            eot_sends_ = 1;
            wait(Mode::WaitEot);
            break;
        }
    }
    out_.sendToHost(block_);
    progress();
}

void YmodemSender::retry(std::string_view text) {
    // With max_errors 10, ten resends go out and the eleventh failure sends two CAN and ends the
    // send.
    if (++retries_ > max_errors_) {
        sendCan(2);
        return finish(xfer_error::kMaxErrors);
    }
    events_.retry(text, 0);
    out_.sendToHost(block_);
    sent_ms_ = now_;
    wait(mode_);
}

void YmodemSender::sendEot() {
    ++eot_sends_;
    const uint8_t eot[1] = {EOT};
    out_.sendToHost(eot);
    wait(Mode::WaitEot);
}

void YmodemSender::sendCan(int count) {
    const uint8_t cans[3] = {CAN, CAN, CAN};
    out_.sendToHost(std::span(cans, size_t(count)));
}

bool YmodemSender::askedAgain() const {
    return last_peer_ == kCrcStart && now_ >= sent_ms_ + kRepeatedStartMs;
}

void YmodemSender::wait(Mode mode) {
    mode_ = mode;
    deadline_ = now_ + kSenderResponseMs;
}

void YmodemSender::progress() {
    TransferCounters c;
    c.direction = TransferDirection::Sending;
    c.bytes_done = bytes_done_;
    c.file_size = file_size_;
    c.start_ms = start_ms_;
    c.now_ms = now_;
    events_.progress(c);
}

void YmodemSender::finish(int result) {
    // Only the first result counts; a later cancel or lost connection reports no second finished
    // event.
    if (mode_ == Mode::Done) return;
    mode_ = Mode::Done;
    result_ = result;
    events_.finished(result);
}

}  // namespace orv::xfer
