/*
 * Implements the detector's scan of host output for a ZMODEM start. feed() first looks for ZPAD
 * ZPAD ZDLE in terminal output, jumping from one ZPAD to the next with memchr, then hands the rest
 * of the chunk to the header reader and appends every byte the reader consumes to taken_. Each
 * complete header, or a timeout reported through tick(), goes to decide(). decide() returns Start
 * or Ignore, or sends five CAN and returns Cancel, or, on a bad header with challenges on, sends a
 * hex ZCHALLENGE and restarts the reader. On Start, taken_ holds the receiver's input.
 */
#include "xfer/ZmodemStartDetector.h"

#include <cstring>

#include "xfer/ZmodemOptions.h"

namespace orv::xfer {

using namespace zm;

void ZmodemStartDetector::reset() {
    matched_ = 0;
    collecting_ = false;
    challenged_ = false;
}

std::vector<uint8_t> ZmodemStartDetector::takeReceiverInput() {
    std::vector<uint8_t> out;
    out.swap(taken_);
    return out;
}

std::optional<uint64_t> ZmodemStartDetector::nextDeadline() const {
    if (!collecting_) return std::nullopt;
    return deadline_;
}

ZmodemStartDetector::Result ZmodemStartDetector::feed(std::span<const uint8_t> bytes,
                                                      uint64_t now_ms) {
    Result res;
    size_t i = 0;
    if (!collecting_) {
        for (; i < bytes.size(); ++i) {
            uint8_t b = bytes[i];
            if (b == ZPAD) {
                // Counts consecutive ZPADs but stops at 2, so a longer run such as ZPAD ZPAD ZPAD
                // ZDLE still matches.
                matched_ = matched_ >= 1 ? 2 : 1;
            } else if (b == ZDLE && matched_ == 2) {
                // Stepping past the ZDLE before the break makes terminal_bytes include it, and
                // header collection continues from the next byte.
                ++i;
                collecting_ = true;
                challenged_ = false;
                // The marker is fed to the reader from taken_ rather than from the chunk, so the
                // reader sees a header from its start even when the marker was split over earlier
                // chunks.
                taken_ = {ZPAD, ZPAD, ZDLE};
                reader_.start();
                const uint8_t* p = taken_.data();
                reader_.feed(p, p + 3, false);
                break;
            } else {
                matched_ = 0;
                // Skip ahead to the next ZPAD: most output holds none.
                const void* next = std::memchr(bytes.data() + i + 1, ZPAD, bytes.size() - i - 1);
                // i is set one before the next ZPAD because the loop's ++i then lands on it: with
                // i = 2 and a ZPAD at index 7, i becomes 6 and then 7. With no ZPAD left, i = size
                // - 1 ends the loop at size.
                i = next ? size_t(static_cast<const uint8_t*>(next) - bytes.data()) - 1
                         : bytes.size() - 1;
            }
        }
        res.terminal_bytes = i;
        if (!collecting_) {
            res.resume_at = bytes.size();
            return res;
        }
    }
    // The timeout restarts with every chunk that arrives while a header is being collected.
    deadline_ = now_ms + kZmodemInputTimeoutMs;
    const uint8_t* p = bytes.data() + i;
    const uint8_t* end = bytes.data() + bytes.size();
    while (p < end) {
        const uint8_t* from = p;
        int r = reader_.feed(p, end, false);
        taken_.insert(taken_.end(), from, p);
        if (r == HeaderReader::kPending) break;
        Action a = decide(r);
        if (a == Action::Start) {
            // On Start the bytes after the header also belong to the receiver, so the whole chunk
            // counts as taken.
            taken_.insert(taken_.end(), p, end);
            res.action = a;
            res.resume_at = bytes.size();
            return res;
        }
        if (a != Action::None) {
            res.action = a;
            // On Ignore or Cancel only the header's bytes were taken; the terminal shows the chunk
            // again from here.
            res.resume_at = size_t(p - bytes.data());
            return res;
        }
    }
    res.resume_at = bytes.size();
    return res;
}

ZmodemStartDetector::Action ZmodemStartDetector::tick(uint64_t now_ms) {
    if (!collecting_ || now_ms < deadline_) return Action::None;
    deadline_ = now_ms + kZmodemInputTimeoutMs;
    // The reader reports the timeout as a header result, so a timeout goes through decide() like a
    // bad header.
    int r = reader_.timeout();
    if (r == HeaderReader::kPending) return Action::None;
    return decide(r);
}

ZmodemStartDetector::Action ZmodemStartDetector::decide(int r) {
    if (r == ZRQINIT || (challenged_ && r == ZACK)) {
        collecting_ = false;
        matched_ = 0;
        return Action::Start;
    }
    // After a challenge, any answer but ZRQINIT or ZACK (a bad header included) resets the
    // detector quietly; there is no second challenge.
    if (r == ZRINIT || challenged_) {
        reset();
        return Action::Ignore;
    }
    if (r < 0 && challenge_on_error_) {
        challenged_ = true;
        std::vector<uint8_t> hdr;
        Writer().hexHeader(hdr, ZCHALLENGE, Header{});
        out_.sendToHost(hdr);
        // The reader restarts to read the receiver's answer to the challenge, while taken_ keeps
        // the bytes already collected.
        reader_.start();
        return Action::None;
    }
    reset();
    static constexpr uint8_t kCancel[5] = {CAN, CAN, CAN, CAN, CAN};
    out_.sendToHost(kCancel);
    return Action::Cancel;
}

}  // namespace orv::xfer
