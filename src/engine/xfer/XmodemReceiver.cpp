/*
 * Receives XMODEM and YMODEM as a state machine driven by start, feed, tick and the user's calls.
 * Answers are queued in pending_, and flush sends them at the end of each entry point. feed passes
 * the input to the collector and turns each result into a step code through onEot, onBlock,
 * onHeaderBlock or onDataBlock. afterStep then decides whether to go on, start the next file, send
 * a NAK or give up. expected_, first_block_seen_ and error_count_ carry the sequence across calls.
 * finish closes any open file and reports the result once. start must come first: for XMODEM it
 * creates the target file, and it sends the first start byte.
 */
#include "xfer/XmodemReceiver.h"

#include <algorithm>

#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"
#include "xfer/YmodemHeader.h"

namespace orv::xfer {

using namespace xm;

namespace {

// XMODEM takes 132-byte blocks and XMODEM-CRC takes 133-byte blocks. XMODEM-1K, YMODEM and
// YMODEM-G take the length from each start byte.
XmodemBlockCollector::Lengths lengthsOf(TransferProtocol p) {
    switch (p) {
        case TransferProtocol::Xmodem:
            return XmodemBlockCollector::Lengths::Checksum128;
        case TransferProtocol::XmodemCrc:
            return XmodemBlockCollector::Lengths::Crc128;
        default:
            return XmodemBlockCollector::Lengths::CrcByStart;
    }
}

}  // namespace

XmodemReceiver::XmodemReceiver(net::HostOutput& out, TransferEvents& events, ReceiveFileOps& files,
                               const XmodemOptions& options, std::string target_name)
    : out_(out),
      events_(events),
      files_(files),
      options_(options),
      max_errors_(options.maxErrors()),
      target_(std::move(target_name)),
      collector_(lengthsOf(options.protocol), false) {
    // A YMODEM batch begins with block 0, which carries the name; XMODEM begins with block 1.
    expected_ = batch() ? 0 : 1;
}

bool XmodemReceiver::batch() const {
    return options_.protocol == TransferProtocol::Ymodem ||
           options_.protocol == TransferProtocol::YmodemG;
}

// NAK asks the sender for checksums, "C" asks for CRC, and "G" asks for streaming without ACKs.
uint8_t XmodemReceiver::startByte() const {
    switch (options_.protocol) {
        case TransferProtocol::Xmodem:
            return NAK;
        case TransferProtocol::YmodemG:
            return kStreamStart;
        default:
            return kCrcStart;
    }
}

void XmodemReceiver::start(uint64_t now_ms) {
    now_ = start_ms_ = now_ms;
    idle_deadline_ = now_ms + kReceiveIdleMs;
    if (!batch()) {
        name_ = std::string(baseName(target_));
        events_.fileName(name_);
        events_.fileSize("Unknown");
        // If the create fails, the receive ends here, before any start byte is sent.
        if (!files_.create(target_)) {
            events_.error(transferErrorText(xfer_error::kFileOpen));
            return finish(xfer_error::kFileOpen);
        }
        file_open_ = true;
    }
    send(startByte());
    flush();
}

void XmodemReceiver::feed(std::span<const uint8_t> bytes, uint64_t now_ms) {
    now_ = now_ms;
    // Empty input does not move the idle deadline.
    if (done_ || bytes.empty()) return;
    // Any non-empty input restarts the idle time, even bytes that the collector later drops.
    idle_deadline_ = now_ms + kReceiveIdleMs;
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    // The collector returns at each complete result, so several blocks in one chunk are handled
    // one at a time. The bytes after each result stay for the next round.
    while (p < end && !done_) {
        int a = kNothing;
        switch (collector_.feed(p, end)) {
            case XmodemBlockCollector::Result::Pending:
                break;
            case XmodemBlockCollector::Result::Eot:
                a = onEot();
                break;
            case XmodemBlockCollector::Result::BadStart:
                a = xfer_error::kBadChar;
                break;
            case XmodemBlockCollector::Result::Block:
                a = onBlock();
                break;
        }
        // When afterStep returns false, the remaining bytes of this chunk are dropped.
        if (!afterStep(a)) break;
    }
    flush();
}

void XmodemReceiver::tick(uint64_t now_ms) {
    now_ = now_ms;
    if (done_ || now_ms < idle_deadline_) return;
    idle_deadline_ = now_ms + kReceiveIdleMs;
    // Time-outs share error_count_ with bad blocks. With max_errors 5, the sixth error in a row
    // gives up: the time-out text is shown and the result is kMaxErrors.
    if (++error_count_ > max_errors_) {
        giveUp(xfer_error::kTimeout, xfer_error::kMaxErrors);
    } else {
        events_.retry(transferErrorText(xfer_error::kTimeout), error_count_);
        // A partly collected block is dropped so that the resent block is gathered from its start
        // byte.
        collector_.reset();
        // Still waiting for the first block of a file: ask again with the start byte. A NAK
        // there would turn a CRC sender to checksums that this receiver then refuses.
        send(first_block_seen_ ? NAK : startByte());
    }
    flush();
}

std::optional<uint64_t> XmodemReceiver::nextDeadline() const {
    if (done_) return std::nullopt;
    return idle_deadline_;
}

void XmodemReceiver::cancel(uint64_t now_ms) {
    now_ = now_ms;
    if (done_) return;
    const uint8_t cans[3] = {CAN, CAN, CAN};
    // The three CAN bytes are queued and go out in the flush after finish.
    pending_.insert(pending_.end(), cans, cans + 3);
    events_.error("Error");
    events_.status("user cancelled");
    finish(xfer_error::kUserCancelled);
    flush();
}

void XmodemReceiver::connectionLost(uint64_t now_ms) {
    now_ = now_ms;
    if (done_) return;
    // The queued answers are dropped, since the connection can no longer carry them.
    pending_.clear();
    events_.error(transferErrorText(xfer_error::kConnectionLost));
    finish(xfer_error::kConnectionLost);
}

// ---- steps ----

int XmodemReceiver::onEot() {
    // A failed close becomes kFileWrite, and afterStep gives up on that code.
    if (file_open_) {
        file_open_ = false;
        if (!files_.close()) return xfer_error::kFileWrite;
    }
    send(ACK);
    switch (options_.protocol) {
        case TransferProtocol::Ymodem:
            // After the EOT's ACK, a batch asks for the next file's block 0 with "C" or "G".
            // kFileDone then resets the per-file state in nextFile.
            send(kCrcStart);
            return kFileDone;
        case TransferProtocol::YmodemG:
            send(kStreamStart);
            return kFileDone;
        default:
            return kComplete;
    }
}

int XmodemReceiver::onBlock() {
    XmodemBlockView v = viewXmodemBlock(collector_.block(), collector_.check());
    // In a batch, the first block of each file is block 0, which carries the name and length.
    if (batch() && !first_block_seen_) return onHeaderBlock(v);
    return onDataBlock(v);
}

int XmodemReceiver::onHeaderBlock(const XmodemBlockView& v) {
    if (!v.complementOk()) return xfer_error::kBadSequence;
    if (v.number != expected_) return xfer_error::kBadSequence;
    // Block 0 is always checked with CRC, whatever the collector's lengths.
    if (!xmodemCheckOk(collector_.block(), XmodemCheck::Crc)) return xfer_error::kCrc;
    YmodemHeader h = parseYmodemHeader(v.data);
    // A block 0 with an empty name ends the batch: it is acknowledged and the receive completes
    // with 0.
    if (h.name.empty()) {
        send(ACK);
        return kComplete;
    }
    auto checked = checkReceivedName(h.name);
    if (!checked) {
        giveUp(xfer_error::kFileOpen, xfer_error::kFileOpen);
        return kStopped;
    }
    name_ = *checked;
    // An absent length is stored as 0. It is shown as "Unknown", and every data byte is then
    // written.
    file_size_ = h.length.value_or(0);
    events_.fileSize(file_size_ ? std::to_string(file_size_) : std::string("Unknown"));
    // A backup is made only when keep_backup is set and existingSize gives a true value for the
    // name.
    if (options_.keep_backup && files_.existingSize(name_)) files_.backupExisting(name_);
    events_.fileName(displayName(name_));
    if (!files_.create(name_)) {
        giveUp(xfer_error::kFileOpen, xfer_error::kFileOpen);
        return kStopped;
    }
    file_open_ = true;
    first_block_seen_ = true;
    // YMODEM-G cannot ask again: inside a file, a byte where a block should start means data
    // was lost. Before a file's block 0 (the echo of the host's command line, the CR lrzsz's
    // sb writes between files) nothing is lost, and other bytes are passed over.
    collector_.setStrict(streaming());
    // YMODEM acknowledges block 0 and then sends "C" to start the data. YMODEM-G sends only "G".
    if (!streaming()) send(ACK);
    send(startByte());
    progress();
    // expected_ goes from 0 to 1 for the first data block.
    ++expected_;
    return kAccepted;
}

int XmodemReceiver::onDataBlock(const XmodemBlockView& v) {
    if (!v.complementOk()) return xfer_error::kBadSequence;
    // This catches the previous block sent again. The sum wraps: when expected_ is 0 after block
    // 255, uint8_t(0-1) is 255. In a batch whose expected_ is 1, a repeated block 0 lands here and
    // is acknowledged again.
    if (!streaming() && v.number == uint8_t(expected_ - 1)) {
        // The sender did not get our ACK: acknowledge again, write nothing. Repeats count as
        // errors so that a sender repeating one block forever is given up on.
        if (++error_count_ > max_errors_) {
            giveUp(xfer_error::kBadSequence, xfer_error::kBadSequence);
            return kStopped;
        }
        send(ACK);
        events_.retry(transferErrorText(xfer_error::kBadSequence), error_count_);
        return kAccepted;
    }
    // Any other number is a sequence error and is answered with NAK.
    if (v.number != expected_) return xfer_error::kBadSequence;
    bool short_only = options_.protocol == TransferProtocol::Xmodem ||
                      options_.protocol == TransferProtocol::XmodemCrc;
    // XMODEM and XMODEM-CRC accept only SOH. The other protocols accept SOH or STX.
    if (short_only ? v.start != SOH : (v.start != SOH && v.start != STX))
        return xfer_error::kBadPacket;
    if (!xmodemCheckOk(collector_.block(), collector_.check())) return xfer_error::kCrc;

    std::span<const uint8_t> data = v.data;
    // Worked case: a length of 1000, 896 bytes done and a 1024-byte block keep 104 bytes. Any
    // later block keeps none.
    if (batch() && file_size_ != 0)  // the announced length: padding is not kept
        data = data.first(size_t(std::min<uint64_t>(
            data.size(), file_size_ > bytes_done_ ? file_size_ - bytes_done_ : 0)));
    if (!data.empty()) {
        if (!file_open_) {
            if (!files_.openExisting(batch() ? name_ : target_)) return xfer_error::kFileOpen;
            file_open_ = true;
        }
        // Each write goes at offset bytes_done_, so the file's bytes land in order.
        if (!files_.write(bytes_done_, data)) return xfer_error::kFileWrite;
        bytes_done_ += data.size();
    }
    progress();
    ++expected_;
    first_block_seen_ = true;
    // YMODEM-G sends no ACK for each block.
    if (streaming()) return kNothing;
    send(ACK);
    // XMODEM clears the error count after each good block. A batch keeps counting until nextFile
    // clears it.
    if (!batch()) error_count_ = 0;
    return kAccepted;
}

bool XmodemReceiver::afterStep(int a) {
    switch (a) {
        case kNothing:
        case kAccepted:
            return true;
        case kComplete:
            finish(0);
            return false;
        case kFileDone:
            nextFile();
            return true;
        case kStopped:
            return false;
        case xfer_error::kBadSequence:
        case xfer_error::kBadPacket:
        case xfer_error::kCrc:
            // YMODEM-G cannot ask for a block again, so its first bad block gives up. The other
            // protocols give up on the sixth error in a row when max_errors is 5.
            if (streaming() || ++error_count_ > max_errors_) {
                giveUp(a, a);
                return false;
            }
            // What came with a bad block is of no use: drop it with the block.
            send(NAK);
            collector_.reset();
            events_.retry(transferErrorText(a), error_count_);
            // Returning false drops the rest of this chunk, which is useless after a bad block.
            return false;
        default:
            // Other codes, such as file errors and kBadChar, give up at once.
            giveUp(a, a);
            return false;
    }
}

void XmodemReceiver::nextFile() {
    file_received_ = true;
    collector_.reset();
    // Strict mode is turned off so that bytes between files are passed over.
    collector_.setStrict(false);
    // The next file starts again at block 0. start_ms_ is reset so that each file's rate is timed
    // on its own.
    expected_ = 0;
    bytes_done_ = 0;
    file_size_ = 0;
    error_count_ = 0;
    first_block_seen_ = false;
    start_ms_ = now_;
}

void XmodemReceiver::giveUp(int code, int result) {
    const uint8_t cans[3] = {CAN, CAN, CAN};
    pending_.insert(pending_.end(), cans, cans + 3);
    collector_.reset();
    events_.error(transferErrorText(code));
    events_.status("Transfer Cancelled");
    // code picks the text that is shown, and result is what finish reports. For example, tick
    // passes kTimeout as the code and kMaxErrors as the result.
    finish(result);
}

void XmodemReceiver::progress() {
    TransferCounters c;
    c.direction = TransferDirection::Receiving;
    c.bytes_done = bytes_done_;
    c.file_size = file_size_;
    c.start_ms = start_ms_;
    c.now_ms = now_;
    c.error_count = error_count_;
    events_.progress(c);
}

void XmodemReceiver::flush() {
    if (pending_.empty()) return;
    out_.sendToHost(pending_);
    pending_.clear();
}

void XmodemReceiver::finish(int result) {
    if (done_) return;
    if (file_open_) {
        file_open_ = false;
        // A failed close replaces only a successful result.
        if (!files_.close() && result == 0) result = xfer_error::kFileWrite;
    }
    done_ = true;
    result_ = result;
    events_.finished(result);
}

}  // namespace orv::xfer
