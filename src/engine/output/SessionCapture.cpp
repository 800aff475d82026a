#include "output/SessionCapture.h"

#include "book/EntryFiles.h"
#include "term/ScreenModel.h"

namespace orv::output {

SessionCapture::SessionCapture(book::SessionEntry& entry, CaptureSink& sink,
                               std::filesystem::path dataFolder)
    : entry_(entry), sink_(sink), dataFolder_(std::move(dataFolder)) {}

std::filesystem::path SessionCapture::logPath(const book::SessionEntry& entry,
                                              const std::filesystem::path& dataFolder) {
    const std::string_view dir = book::textOf(entry.capture_dir);
    const std::filesystem::path folder =
        dir.empty() ? dataFolder : std::filesystem::path(std::string(dir));
    return folder / (std::string(book::textOf(entry.entry_name)) + ".log");
}

SessionCapture::State SessionCapture::start() {
    if (state_ != State::Off) return state_;
    // A name that could reach outside the folder gets no log, like a file that cannot be created.
    if (!book::isValidEntryName(book::textOf(entry_.entry_name))) {
        setEnabled(false);
        return State::Off;
    }
    path_ = logPath(entry_, dataFolder_);
    buffer_.clear();
    buffer_.reserve(kCapacity);
    droppedWhileAsking_ = 0;
    ending_ = false;
    if (sink_.exists(path_)) {
        state_ = State::Asking;
        return state_;
    }
    return open(true);
}

SessionCapture::State SessionCapture::answer(bool overwrite) {
    return state_ == State::Asking ? open(overwrite) : state_;
}

SessionCapture::State SessionCapture::open(bool overwrite) {
    if (overwrite && !sink_.create(path_)) {
        state_ = State::Off;
        ending_ = false;
        buffer_.clear();
        setEnabled(false);
        return state_;
    }
    state_ = State::On;
    setEnabled(true);
    if (droppedWhileAsking_ != 0) {
        const std::size_t dropped = droppedWhileAsking_;
        droppedWhileAsking_ = 0;
        if (onFailure_)
            onFailure_("Session capture: " + std::to_string(dropped) +
                       " bytes received while asking about the log were not logged");
    }
    if (ending_) {
        ending_ = false;
        finish();
        return State::On;  // it was on for what the session sent
    }
    // What arrived while asking is written now, in as many blocks as it fills.
    if (buffer_.size() >= kBlock && !flush()) fail(buffer_.size(), true);
    return state_;
}

void SessionCapture::stop() {
    ending_ = false;  // switched off before answering: nothing is written
    state_ = state_ == State::Asking ? State::Off : state_;
    finish();
    setEnabled(false);
}

void SessionCapture::finish() {
    if (state_ == State::Asking) {
        ending_ = true;
        return;
    }
    if (state_ == State::On && !buffer_.empty() && !flush()) {
        fail(buffer_.size(), false);
        return;
    }
    state_ = State::Off;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

void SessionCapture::captureByte(uint8_t b) {
    if (state_ == State::Off) return;
    if (entry_.strip_high_bit) b &= 0x7f;
    if (b == 0) return;
    if (b == 9) {
        const int column = screen_ ? screen_->cursorCol : 0;
        for (int n = 8 - column % 8; n > 0; --n) put(' ');
    } else {
        put(b);
    }
    flushIfDue();
}

void SessionCapture::put(uint8_t b) {
    if (state_ == State::Asking && buffer_.size() >= kHoldWhileAsking) {
        ++droppedWhileAsking_;
        return;
    }
    buffer_.push_back(b);
}

void SessionCapture::flushIfDue() {
    if (state_ != State::On || buffer_.size() < kBlock) return;
    if (flush()) return;
    // The bytes stay and the write is tried again with the next byte, until the buffer could
    // not take another expanded tab: then the log is given up.
    if (buffer_.size() + 8 > kCapacity) fail(buffer_.size(), true);
}

bool SessionCapture::flush() {
    if (!sink_.append(path_, buffer_)) return false;
    buffer_.clear();
    return true;
}

void SessionCapture::fail(std::size_t lost, bool switchOff) {
    state_ = State::Off;
    buffer_.clear();
    buffer_.shrink_to_fit();
    if (switchOff) setEnabled(false);
    if (onFailure_)
        onFailure_("Session capture stopped: " + path_.string() + " cannot be written (" +
                   std::to_string(lost) + " bytes not logged)");
}

}  // namespace orv::output
