#pragma once
// Printer-controller capture: the bytes the host sends between ESC [ 5 i and ESC [ 4 i are
// collected in a spool file, in blocks of 512, and the closing ESC [ 4 i (buffered like data) is
// cut from the file's end when the mode ends.

#include <cstdint>
#include <span>
#include <vector>

namespace orv::print {

// The spool file; the session gives a private temporary file.
class SpoolFile {
  public:
    virtual ~SpoolFile() = default;
    virtual bool append(std::span<const uint8_t> bytes) = 0;
    virtual bool truncate(uint64_t size) = 0;
};

class PrinterControllerSpool {
  public:
    static constexpr std::size_t kFlushBytes = 512;
    static constexpr std::size_t kBufferBytes = 1024;

    explicit PrinterControllerSpool(SpoolFile& file) : file_(file) {}

    // Starts an empty capture (the file is expected empty).
    void begin();
    // Stores the byte; returns true when it completed ESC [ 4 i.
    bool byte(uint8_t b);
    // Forgets a partly seen terminator (a byte that reached the screen in between).
    void resetTerminator() { state_ = 0; }
    // Writes what is left and cuts the terminator when it was recognised. False when a write
    // failed at any time: then the capture is incomplete and must not be printed as if whole.
    bool end();

    uint64_t written() const { return written_; }

  private:
    bool flush();

    SpoolFile& file_;
    std::vector<uint8_t> buffer_;
    uint64_t written_ = 0;
    int state_ = 0;  // 0..3: ESC, "[", "4" of the terminator seen
    bool terminated_ = false;
    bool failed_ = false;
};

}  // namespace orv::print
