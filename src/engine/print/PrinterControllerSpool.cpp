#include "print/PrinterControllerSpool.h"

namespace orv::print {

namespace {
constexpr uint8_t kEsc = 27;
constexpr std::size_t kTerminatorBytes = 4;  // ESC [ 4 i
}  // namespace

void PrinterControllerSpool::begin() {
    buffer_.clear();
    buffer_.reserve(kBufferBytes);
    written_ = 0;
    state_ = 0;
    terminated_ = false;
    failed_ = false;
}

bool PrinterControllerSpool::flush() {
    if (buffer_.empty()) return true;
    if (!file_.append(buffer_)) return false;
    written_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool PrinterControllerSpool::byte(uint8_t b) {
    if (buffer_.size() < kBufferBytes)
        buffer_.push_back(b);
    else
        failed_ = true;  // the file has refused every write since the buffer filled
    // A failed append keeps the bytes; it is tried again with the next byte.
    if (buffer_.size() >= kFlushBytes) flush();

    if (b == kEsc)
        state_ = 1;
    else if (state_ == 1 && b == '[')
        state_ = 2;
    else if (state_ == 2 && b == '4')
        state_ = 3;
    else if (state_ == 3 && b == 'i') {
        state_ = 0;
        terminated_ = true;
        return true;
    } else
        state_ = 0;
    return false;
}

bool PrinterControllerSpool::end() {
    if (!flush()) failed_ = true;
    // Only a terminator that went into the file is cut; a capture ended otherwise (a reset)
    // keeps all its data.
    if (!failed_ && terminated_ && written_ >= kTerminatorBytes) {
        written_ -= kTerminatorBytes;
        if (!file_.truncate(written_)) failed_ = true;
    }
    return !failed_;
}

}  // namespace orv::print
