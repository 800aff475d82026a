/*
 * Sends one file by XMODEM as a state machine driven by feed, tick and the user's calls. mode_
 * says which answer is awaited, and deadline_ says when tick acts. wait() sets a 60 s limit for an
 * answer, while the paced BlockDue mode sets a shorter deadline at which the next block or the
 * resend goes. sendNextBlock reads the next chunk at offset bytes_done_ and builds block_, which
 * it keeps for retryBlock. A read of zero bytes starts the EOT exchange. finish records the result
 * once, and after it input and ticks do nothing.
 */
#include "xfer/XmodemSender.h"

#include <algorithm>

#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"

namespace orv::xfer {

using namespace xm;

XmodemSender::XmodemSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                           const XmodemOptions& options, std::string path)
    : out_(out),
      events_(events),
      files_(files),
      options_(options),
      max_errors_(options.maxErrors()),
      path_(std::move(path)) {
    // XMODEM-1K sends 1024-byte blocks; the other protocols send 128-byte blocks.
    data_size_ = options.protocol == TransferProtocol::Xmodem1k ? kLongData : kShortData;
}

void XmodemSender::start(uint64_t now_ms) {
    now_ = start_ms_ = now_ms;
    events_.fileName(baseName(path_));
    std::optional<uint64_t> size = files_.size(path_);
    if (!size) return finish(xfer_error::kFileOpen);
    file_size_ = *size;
    // An empty file ends with 0 before waiting for any start byte.
    if (file_size_ == 0) return finish(0);  // nothing to send
    events_.fileSize(std::to_string(file_size_));
    progress();
    wait(Mode::WaitStart);
}

void XmodemSender::feed(std::span<const uint8_t> bytes, uint64_t now_ms) {
    now_ = now_ms;
    // Bytes are handled one at a time, and the loop stops as soon as a byte ends the send.
    for (uint8_t b : bytes) {
        if (mode_ == Mode::Done) break;
        onByte(b);
    }
}

void XmodemSender::tick(uint64_t now_ms) {
    now_ = now_ms;
    if (mode_ == Mode::Done || now_ms < deadline_) return;
    if (mode_ == Mode::BlockDue) return sendDueBlock();
    if (mode_ == Mode::WaitBlock) return retryBlock(transferErrorText(xfer_error::kTimeout));
    // A time-out while waiting for the start byte or the EOT's answer ends the send.
    finish(xfer_error::kTimeout);
}

std::optional<uint64_t> XmodemSender::nextDeadline() const {
    if (mode_ == Mode::Done) return std::nullopt;
    return deadline_;
}

void XmodemSender::cancel(uint64_t now_ms) {
    now_ = now_ms;
    finish(xfer_error::kUserCancelled);
}

void XmodemSender::connectionLost(uint64_t now_ms) {
    now_ = now_ms;
    finish(xfer_error::kConnectionLost);
}

void XmodemSender::closeCancel(uint64_t) {
    const uint8_t cans[3] = {CAN, CAN, CAN};
    out_.sendToHost(cans);
}

void XmodemSender::onByte(uint8_t b) {
    bool start = b == kCrcStart || b == kStreamStart;
    // Other bytes are ignored and do not move the deadline.
    if (!start && b != NAK && b != ACK && b != CAN) return;  // not an answer
    switch (mode_) {
        case Mode::WaitStart:
            if (b == CAN) return finish(xfer_error::kCancelReceived);
            // An ACK before any block ends the send with result 1.
            if (b == ACK) return finish(1);
            // "C" or "G" selects CRC, and NAK selects checksums. The first block becomes number 1
            // through ++number_.
            check_ = start ? XmodemCheck::Crc : XmodemCheck::Checksum;
            return sendNextBlock();
        case Mode::WaitBlock:
            if (b == ACK) {
                retries_ = 0;
                // After 32 clean ACKs the pace halves and drops to 0 below 5. Starting at 50 it
                // goes 25, 12, 6, then 0.
                if (pace_ms_ != 0 && ++clean_answers_ >= kCleanBlocksToRelax) {
                    clean_answers_ = 0;
                    pace_ms_ = pace_ms_ / 2 < 5 ? 0 : pace_ms_ / 2;
                }
                if (pace_ms_ == 0) return sendNextBlock();
                // The next block goes at the deadline through sendDueBlock.
                resend_due_ = false;
                mode_ = Mode::BlockDue;
                deadline_ = now_ + pace_ms_;
                return;
            }
            if (b == NAK) return retryBlock(transferErrorText(xfer_error::kNakReceived));
            if (b == CAN) return finish(kCancelledByReceiver);
            // "C" again: the first block did not arrive when it came well after it went.
            if (number_ == 1 && now_ >= sent_ms_ + kRepeatedStartMs)
                return retryBlock(transferErrorText(xfer_error::kNakReceived));
            // Any other start byte restarts the 60 s wait.
            return wait(Mode::WaitBlock);
        case Mode::BlockDue:
            if (b == CAN) return finish(kCancelledByReceiver);
            return;  // the block is on its way
        case Mode::WaitEot:
            if (b == ACK) return finish(0);
            if (b == NAK) {
                // With max_errors 5, a NAK of the sixth EOT cancels.
                if (eot_sends_ > max_errors_) {
                    const uint8_t cans[2] = {CAN, CAN};
                    out_.sendToHost(cans);
                    return finish(xfer_error::kMaxErrors);
                }
                return sendEot();
            }
            if (b == CAN) return finish(xfer_error::kCancelReceived);
            return wait(Mode::WaitEot);
        case Mode::Done:
            return;
    }
}

void XmodemSender::sendNextBlock() {
    uint8_t data[kLongData];
    // Reads up to data_size_ bytes at offset bytes_done_. A short last read is padded by
    // appendXmodemBlock.
    std::optional<size_t> n = files_.read(path_, bytes_done_, std::span(data, data_size_));
    if (!n) return finish(xfer_error::kFileRead);
    if (*n == 0) {
        eot_sends_ = 0;
        return sendEot();
    }
    block_.clear();
    uint8_t start = options_.protocol == TransferProtocol::Xmodem1k ? STX : SOH;
    // number_ is a uint8_t, so the block after 255 is numbered 0.
    appendXmodemBlock(block_, start, ++number_, std::span(data, *n), data_size_, check_);
    out_.sendToHost(block_);
    sent_ms_ = now_;
    bytes_done_ += *n;
    progress();
    wait(Mode::WaitBlock);
}

void XmodemSender::retryBlock(std::string_view text) {
    // With max_errors 5, the sixth retry in a row cancels the send.
    if (++retries_ > max_errors_) {
        const uint8_t cans[2] = {CAN, CAN};
        out_.sendToHost(cans);
        retries_ = 0;
        return finish(xfer_error::kMaxErrors);
    }
    // The retry count is reported as 0.
    events_.retry(text, 0);
    if (options_.block_pace_after_loss_ms != 0) {
        // The pace grows with each loss. With the option at 50 it goes 50, 100, 200, and stays at
        // kMaxBlockPaceMs.
        pace_ms_ = pace_ms_ == 0 ? options_.block_pace_after_loss_ms
                                 : std::min<uint32_t>(pace_ms_ * 2, kMaxBlockPaceMs);
        clean_answers_ = 0;
        resend_due_ = true;
        mode_ = Mode::BlockDue;
        deadline_ = now_ + pace_ms_;
        return;
    }
    out_.sendToHost(block_);
    sent_ms_ = now_;
    wait(Mode::WaitBlock);
}

void XmodemSender::sendDueBlock() {
    // BlockDue serves two cases: the next block after a paced ACK, or the resend after a loss.
    if (!resend_due_) return sendNextBlock();
    out_.sendToHost(block_);
    sent_ms_ = now_;
    wait(Mode::WaitBlock);
}

void XmodemSender::sendEot() {
    ++eot_sends_;
    const uint8_t eot[1] = {EOT};
    out_.sendToHost(eot);
    wait(Mode::WaitEot);
}

void XmodemSender::wait(Mode mode) {
    mode_ = mode;
    // Each wait restarts the 60 s limit for an answer.
    deadline_ = now_ + kSenderResponseMs;
}

void XmodemSender::progress() {
    TransferCounters c;
    c.direction = TransferDirection::Sending;
    c.bytes_done = bytes_done_;
    c.file_size = file_size_;
    c.start_ms = start_ms_;
    c.now_ms = now_;
    events_.progress(c);
}

void XmodemSender::finish(int result) {
    if (mode_ == Mode::Done) return;
    mode_ = Mode::Done;
    result_ = result;
    events_.finished(result);
}

}  // namespace orv::xfer
