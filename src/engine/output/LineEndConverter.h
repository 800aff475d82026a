#pragma once
// Line-end conversion of a byte stream, block by block. Unix to DOS writes CR before every LF
// that does not follow a CR (also across block boundaries); lone CRs stay. DOS to Unix removes
// every CR.

#include <cstdint>
#include <span>
#include <string>

namespace orv::output {

enum class LineEnds { UnixToDos, DosToUnix };

class LineEndConverter {
  public:
    explicit LineEndConverter(LineEnds direction) : direction_(direction) {}

    // Appends the converted block to `out` (at most twice the block's size).
    void convert(std::span<const uint8_t> block, std::string& out);

  private:
    LineEnds direction_;
    bool afterCr_ = false;  // the stream's previous byte was CR
};

}  // namespace orv::output
