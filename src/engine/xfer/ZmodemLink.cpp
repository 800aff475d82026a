/*
 * Keeps received bytes for the frame readers and gathers output into one buffer. flush sends that
 * buffer in one write, or queues it with a release time while a pause is running, and sends the
 * queued chunks in order once they are due.
 */
#include "xfer/ZmodemLink.h"

#include <algorithm>

namespace orv::xfer {

void ZmodemLink::append(std::span<const uint8_t> bytes, uint64_t now_ms) {
    // Any append may move or shift the buffer, so pointers from begin() hold only until the next
    // append.
    if (pos_ == in_.size()) {
        in_.clear();
        pos_ = 0;
    } else if (pos_ > 65536) {
        in_.erase(in_.begin(), in_.begin() + ptrdiff_t(pos_));
        pos_ = 0;
    }
    in_.insert(in_.end(), bytes.begin(), bytes.end());
    restartInputWait(now_ms);
}

void ZmodemLink::pause(uint64_t ms, uint64_t now_ms) {
    held_.emplace_back(std::max(release_at_, now_ms), std::move(buf_));
    buf_.clear();
    release_at_ = std::max(release_at_, now_ms) + ms;
}

void ZmodemLink::flush(uint64_t now_ms) {
    if (!buf_.empty()) {
        // Nothing is queued and no pause is running, so the buffer goes out at once.
        if (held_.empty() && release_at_ <= now_ms) {
            out_.sendToHost(buf_);
            buf_.clear();
            return;
        }
        held_.emplace_back(std::max(release_at_, now_ms), std::move(buf_));
        buf_.clear();
    }
    while (!held_.empty() && held_.front().first <= now_ms) {
        if (!held_.front().second.empty()) out_.sendToHost(held_.front().second);
        held_.pop_front();
    }
}

std::optional<uint64_t> ZmodemLink::outputDeadline() const {
    if (held_.empty()) return std::nullopt;
    return held_.front().first;
}

}  // namespace orv::xfer
