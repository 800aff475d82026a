#include "term/ZmodemAutoStart.h"

#include "net/TelnetHandler.h"

namespace orv::term {

namespace {
constexpr uint8_t kStart[3] = {'*', '*', 24};  // ZPAD ZPAD ZDLE (CAN)
}

ZmodemAutoStart::ZmodemAutoStart(const book::SessionEntry& entry, net::HostOutput& out)
    : entry_(entry), out_(out) {}

ZmodemAutoStart::~ZmodemAutoStart() = default;

void ZmodemAutoStart::start() {
    if (state_ != State::Idle) return;
    // The display-controls view sends no challenge after a bad header.
    detector_ = std::make_unique<xfer::ZmodemStartDetector>(out_, entry_.display_controls == 0);
    afterCr_ = false;
    started_.clear();
    const auto r = detector_->feed(kStart, now_);
    if (detector_->collecting()) {
        state_ = State::Collecting;
    } else {
        decided(r.action);
    }
}

// The header comes from a program writing to the host's terminal: on a Telnet host that is not
// sending binary, each bare CR in it arrives as CR NUL.
bool ZmodemAutoStart::dropsNul(uint8_t b) {
    const bool drop = b == 0 && afterCr_ && telnet_ && !telnet_->hostSendsBinary();
    afterCr_ = b == 13;
    return drop;
}

bool ZmodemAutoStart::take(uint8_t b) {
    switch (state_) {
        case State::Idle:
            return false;
        case State::Started:  // everything after the start is the receiver's
            if (!dropsNul(b)) started_.push_back(b);
            return true;
        case State::Collecting:
            break;
    }
    if (dropsNul(b)) return true;
    const auto r = detector_->feed(std::span(&b, 1), now_);
    if (r.action == xfer::ZmodemStartDetector::Action::None) return true;
    decided(r.action);
    // After Ignore or Cancel the byte was the detector's unless it says the terminal's output
    // resumes with it.
    return state_ == State::Started || r.resume_at > 0;
}

void ZmodemAutoStart::decided(xfer::ZmodemStartDetector::Action a) {
    using Action = xfer::ZmodemStartDetector::Action;
    if (a == Action::Start) {
        started_ = detector_->takeReceiverInput();
        state_ = State::Started;
    } else if (a != Action::None) {
        state_ = State::Idle;
        detector_.reset();
    }
}

std::vector<uint8_t> ZmodemAutoStart::takeStarted() {
    std::vector<uint8_t> out;
    out.swap(started_);
    state_ = State::Idle;
    detector_.reset();
    return out;
}

std::optional<uint64_t> ZmodemAutoStart::nextDeadline() const {
    if (state_ != State::Collecting || !detector_) return std::nullopt;
    return detector_->nextDeadline();
}

void ZmodemAutoStart::tick(uint64_t now_ms) {
    now_ = now_ms;
    if (state_ == State::Collecting && detector_) decided(detector_->tick(now_ms));
}

void ZmodemAutoStart::reset() {
    state_ = State::Idle;
    detector_.reset();
    started_.clear();
    afterCr_ = false;
}

}  // namespace orv::term
