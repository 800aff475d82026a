#pragma once
// The byte plumbing shared by the ZMODEM engines: received bytes waiting to be read, the input
// timeout, and output collected into one write per call with optional pauses (the receiver's
// attention string may ask for them).

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/ZmodemFrame.h"
#include "xfer/ZmodemOptions.h"

namespace orv::xfer {

class ZmodemLink {
  public:
    explicit ZmodemLink(net::HostOutput& out) : out_(out) {}

    // ---- input ----
    void append(std::span<const uint8_t> bytes, uint64_t now_ms);
    // Drop what has been received and not read yet.
    void purge() {
        in_.clear();
        pos_ = 0;
    }
    bool hasInput() const { return pos_ < in_.size(); }
    size_t unread() const { return in_.size() - pos_; }
    const uint8_t* begin() const { return in_.data() + pos_; }
    const uint8_t* end() const { return in_.data() + in_.size(); }
    void consumedUpTo(const uint8_t* p) { pos_ = size_t(p - in_.data()); }
    void restartInputWait(uint64_t now_ms) { input_deadline_ = now_ms + kZmodemInputTimeoutMs; }
    uint64_t inputDeadline() const { return input_deadline_; }

    // ---- output ----
    std::vector<uint8_t>& buffer() { return buf_; }
    zm::Writer& writer() { return writer_; }
    void hexHeader(int type, const zm::Header& h) { writer_.hexHeader(buf_, type, h); }
    void bytes(std::span<const uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
    // Bytes after this point leave ms later than those before.
    void pause(uint64_t ms, uint64_t now_ms);
    // Send what is due at now_ms, each waiting chunk in one write.
    void flush(uint64_t now_ms);
    std::optional<uint64_t> outputDeadline() const;

  private:
    net::HostOutput& out_;
    std::vector<uint8_t> in_;
    size_t pos_ = 0;
    uint64_t input_deadline_ = 0;
    std::vector<uint8_t> buf_;
    zm::Writer writer_;
    std::deque<std::pair<uint64_t, std::vector<uint8_t>>> held_;
    uint64_t release_at_ = 0;
};

}  // namespace orv::xfer
