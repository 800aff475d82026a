#pragma once
// Splits a text file into printed lines. A line ends at LF or FF, or after 256 characters (the
// rest continues on the next line, nothing is lost). A well-formed UTF-8 sequence is one
// character and is never cut; any other byte is a character of its own. A CR just before the line
// end is dropped. An empty line ended by FF is a page break; an FF after text only ends the line.
// Fed in blocks of any size, so a large file streams.

#include <cstdint>
#include <span>
#include <vector>

#include "print/PrintLine.h"

namespace orv::print {

inline constexpr std::size_t kPrintLineChars = 256;

class TextFileLines {
  public:
    // Appends the lines completed by `bytes` to `out`.
    void feed(std::span<const uint8_t> bytes, std::vector<PrintLine>& out);
    // The end of the file: a last line without a line end is printed too.
    void finish(std::vector<PrintLine>& out);

  private:
    void endLine(bool formFeed, std::vector<PrintLine>& out);

    void append(uint8_t b, std::vector<PrintLine>& out);

    std::string line_;
    std::size_t chars_ = 0;   // characters in line_
    int continuations_ = 0;   // UTF-8 continuation bytes the last lead still expects
    bool pendingCr_ = false;  // a CR that is dropped when the line ends right after it
};

}  // namespace orv::print
