/*
 * Uploads a file by cutting each chunk of up to kChunk bytes into segments, each one a pause
 * followed by bytes. send() gathers segments into one batch until it meets a pause that has not
 * ended, passes kPumpBytes or reaches the end of the file. A pending pause arms deadline_, which
 * makes wantsPump() false and nextDeadline() report the time; tick() sends again once that time
 * has passed. At the end of the file the end character goes out before finish().
 */
#include "xfer/AsciiSender.h"

#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"

namespace orv::xfer {

namespace {
constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
}  // namespace

AsciiSender::AsciiSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                         const AsciiOptions& options, std::string path)
    : out_(out), events_(events), files_(files), options_(options), path_(std::move(path)) {}

void AsciiSender::start(uint64_t now_ms) {
    now_ = start_ms_ = now_ms;
    // The start character goes out before the file is checked, so a file whose size cannot be read
    // still gets it.
    const uint8_t start[1] = {decodeAsciiStartChar(options_.start_char)};
    out_.sendToHost(start);
    events_.fileName(baseName(path_));
    std::optional<uint64_t> size = files_.size(path_);
    if (!size) return finish(xfer_error::kFileOpen);
    file_size_ = *size;
    if (file_size_ == 0) return finish(0);  // nothing to send
    events_.fileSize(std::to_string(file_size_));
    sending_ = true;
}

void AsciiSender::feed(std::span<const uint8_t>, uint64_t now_ms) {
    now_ = now_ms;  // the host's echo is not shown
}

void AsciiSender::tick(uint64_t now_ms) {
    now_ = now_ms;
    // tick() acts only while a pause is pending; pump() covers the case with no pause.
    if (sending_ && deadline_ && now_ms >= *deadline_) send(now_ms);
}

std::optional<uint64_t> AsciiSender::nextDeadline() const {
    if (!sending_) return std::nullopt;
    return deadline_;
}

void AsciiSender::pump(uint64_t now_ms) {
    now_ = now_ms;
    if (sending_ && !deadline_) send(now_ms);
}

void AsciiSender::cancel(uint64_t now_ms) {
    now_ = now_ms;
    finish(xfer_error::kUserCancelled);
}

void AsciiSender::connectionLost(uint64_t now_ms) {
    now_ = now_ms;
    finish(xfer_error::kConnectionLost);
}

// Sends what is due: everything up to the next pause that has not ended, at most kPumpBytes.
void AsciiSender::send(uint64_t now_ms) {
    std::vector<uint8_t> batch;
    // Any other value is the result from loadChunk(): 0 at the end of the file, a read error code
    // otherwise.
    int end = 1;  // 1: keep going
    // The check comes before a segment is added, so a batch can pass kPumpBytes by up to one
    // segment.
    while (batch.size() < kPumpBytes) {
        if (next_ == segments_.size()) {
            if (!loadChunk()) {
                end = result_;
                break;
            }
            continue;
        }
        Segment& s = segments_[next_];
        if (s.pause_ms != 0) {
            // A pause is armed on the first call that meets it, and later calls compare against
            // that same time. Example: a 10 ms pause met at 100 waits until a tick at 110 or
            // later.
            if (!deadline_) deadline_ = now_ms + s.pause_ms;
            if (now_ms < *deadline_) break;
            // With deadline_ cleared, wantsPump() is true again once the paused segment has gone.
            deadline_.reset();
            s.pause_ms = 0;
        }
        batch.insert(batch.end(), s.bytes.begin(), s.bytes.end());
        ++next_;
    }
    if (!batch.empty()) out_.sendToHost(batch);
    if (end != 1) {
        // Only a clean end of file sends the end character; a read error ends without it.
        if (end == 0) {
            const uint8_t last[1] = {
                decodeAsciiEndChar(options_.end_char).value_or(kAsciiDefaultEnd)};
            out_.sendToHost(last);
        }
        sending_ = false;
        finish(end);
    }
}

// The next chunk of the file as segments. false at the end of the file (result_ 0) or on a read
// error (result_ -9).
bool AsciiSender::loadChunk() {
    uint8_t chunk[kChunk];
    std::optional<size_t> n = files_.read(path_, bytes_done_, chunk);
    // A read of zero bytes is the end of the file; no value at all is a read error.
    if (!n || *n == 0) {
        result_ = n ? 0 : xfer_error::kFileRead;
        return false;
    }
    bytes_done_ += *n;
    TransferCounters c;
    c.direction = TransferDirection::Sending;
    c.bytes_done = bytes_done_;
    c.file_size = file_size_;
    c.start_ms = start_ms_;
    c.now_ms = now_;
    // Progress counts bytes as they are read, before they are sent.
    events_.progress(c);

    segments_.clear();
    next_ = 0;
    Segment cur;
    // Closes cur if it has bytes or a pause and starts a new segment with the given pause; a
    // segment with neither is dropped.
    auto cut = [&](uint64_t pause) {
        if (!cur.bytes.empty() || cur.pause_ms != 0) segments_.push_back(std::move(cur));
        cur = Segment{pause, {}};
    };
    for (size_t i = 0; i < *n; ++i) {
        uint8_t b = chunk[i];
        // With a character delay every byte opens its own segment. Example: "a\n" with a 5 ms
        // delay gives {5, "a"} and {5, CR LF}.
        if (options_.char_delay_ms) cut(options_.char_delay_ms);
        if (b == LF) {
            // previous_ is a member, so a CR that ends one chunk still counts for an LF that opens
            // the next.
            if (previous_ != CR) cur.bytes.push_back(CR);
            // The line pause falls after the CR and before the LF, or before the next byte when
            // strip_lf drops the LF.
            if (options_.line_delay_ms) cut(options_.line_delay_ms);
            if (!options_.strip_lf) cur.bytes.push_back(LF);
        } else {
            cur.bytes.push_back(b);
        }
        previous_ = b;
    }
    // A trailing pause with no bytes is still kept, so the end character waits it out.
    cut(0);
    return true;
}

void AsciiSender::finish(int result) {
    if (done_) return;
    sending_ = false;
    deadline_.reset();
    done_ = true;
    result_ = result;
    events_.finished(result);
}

}  // namespace orv::xfer
