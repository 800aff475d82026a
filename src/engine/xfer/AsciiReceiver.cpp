/*
 * Downloads into a file in batches. feed() cuts the incoming data into reads that fit the free
 * room in collected_. append() writes collected_, plus any extra bytes, at offset bytes_done_ and
 * reports progress. finish() closes the file and reports the result once. tick() runs the idle
 * timeout; cancel, connection loss and the last timeout all call append() before finish(), so a
 * failed write ends with its own error code.
 */
#include "xfer/AsciiReceiver.h"

#include <algorithm>

#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"
#include "xfer/TransferTimeouts.h"

namespace orv::xfer {

AsciiReceiver::AsciiReceiver(net::HostOutput& out, TransferEvents& events, ReceiveFileOps& files,
                             const AsciiOptions& options, std::string target_name)
    : out_(out),
      events_(events),
      files_(files),
      options_(options),
      end_char_(decodeAsciiEndChar(options.end_char)),
      target_(std::move(target_name)) {
    // feed() never lets collected_ grow past kCollect, so this one reservation is all the buffer
    // needs.
    collected_.reserve(kCollect);
}

void AsciiReceiver::start(uint64_t now_ms) {
    now_ = start_ms_ = now_ms;
    events_.fileName(baseName(target_));
    events_.fileSize("Unknown");
    if (!files_.create(target_)) {
        events_.error(transferErrorText(xfer_error::kFileOpen));
        // A file that cannot be created ends the receive before the start character is sent.
        return finish(xfer_error::kFileOpen);
    }
    file_open_ = true;
    const uint8_t start[1] = {decodeAsciiStartChar(options_.start_char)};
    // An empty start_char still sends one zero byte.
    out_.sendToHost(start);
}

void AsciiReceiver::feed(std::span<const uint8_t> bytes, uint64_t now_ms) {
    now_ = now_ms;
    if (done_ || bytes.empty()) return;
    idle_deadline_ = now_ms + kReceiveIdleMs;
    while (!bytes.empty()) {
        // One read: at most what the collection buffer has room for.
        auto read = bytes.first(std::min(bytes.size(), kCollect - collected_.size()));
        bytes = bytes.subspan(read.size());
        // Only the current read is searched. The bytes after the end character in that read are
        // written too, and the return drops the rest of the span.
        if (end_char_ && std::find(read.begin(), read.end(), *end_char_) != read.end()) {
            // The end character, and whatever came with it in this read, close the file.
            if (append(read)) finish(0);
            return;
        }
        collected_.insert(collected_.end(), read.begin(), read.end());
        // A full buffer goes to the file at once; if that write fails, the receive has ended and
        // the rest of the span is dropped.
        if (collected_.size() == kCollect && !append()) return;
    }
}

void AsciiReceiver::tick(uint64_t now_ms) {
    now_ = now_ms;
    // idle_deadline_ stays empty until the first data, so the timeout never runs before the host
    // sends anything.
    if (done_ || !idle_deadline_ || now_ms < *idle_deadline_) return;
    idle_deadline_ = now_ms + kReceiveIdleMs;
    // Each idle period counts one error: with max_errors 5, timeouts one to five only report a
    // retry and the sixth cancels.
    if (++error_count_ <= options_.maxErrors()) {
        events_.retry(transferErrorText(xfer_error::kTimeout), error_count_);
        return;
    }
    // Three CAN bytes go to the host first; the collected bytes are still written before the
    // result is reported.
    const uint8_t cans[3] = {0x18, 0x18, 0x18};
    out_.sendToHost(cans);
    if (!append()) return;
    events_.error(transferErrorText(xfer_error::kTimeout));
    events_.status("Transfer Cancelled");
    finish(xfer_error::kMaxErrors);
}

std::optional<uint64_t> AsciiReceiver::nextDeadline() const {
    if (done_) return std::nullopt;
    return idle_deadline_;
}

void AsciiReceiver::cancel(uint64_t now_ms) {
    now_ = now_ms;
    // A user cancel sends nothing to the host, but it writes what was collected.
    if (done_ || !append()) return;
    events_.error("Error");
    events_.status("user cancelled");
    finish(xfer_error::kUserCancelled);
}

void AsciiReceiver::connectionLost(uint64_t now_ms) {
    now_ = now_ms;
    if (done_ || !append()) return;
    finish(xfer_error::kConnectionLost);
}

// Appends the collected bytes and `extra` to the file in one write.
bool AsciiReceiver::append(std::span<const uint8_t> extra) {
    collected_.insert(collected_.end(), extra.begin(), extra.end());
    // When nothing is collected, there is no write and no progress event.
    if (collected_.empty()) return true;
    bool ok = file_open_ && files_.write(bytes_done_, collected_);
    if (!ok) {
        collected_.clear();
        // With no open file the failure is reported as an open error rather than a write error.
        int code = file_open_ ? xfer_error::kFileWrite : xfer_error::kFileOpen;
        events_.error(transferErrorText(code));
        finish(code);
        return false;
    }
    bytes_done_ += collected_.size();
    collected_.clear();
    TransferCounters c;
    c.direction = TransferDirection::Receiving;
    c.bytes_done = bytes_done_;
    c.start_ms = start_ms_;
    c.now_ms = now_;
    c.error_count = error_count_;
    events_.progress(c);
    return true;
}

void AsciiReceiver::finish(int result) {
    // Every end path comes here; the first call fixes the result.
    if (done_) return;
    if (file_open_) {
        file_open_ = false;
        // A failed close turns a successful result into a write error and leaves an earlier error
        // code as it is.
        if (!files_.close() && result == 0) result = xfer_error::kFileWrite;
    }
    done_ = true;
    result_ = result;
    events_.finished(result);
}

}  // namespace orv::xfer
