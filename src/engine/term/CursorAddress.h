#pragma once
// The two bytes that follow a cursor-address command (VT52 and IBM 3151 ESC Y, Wyse50 ESC =):
// row and column, 1-based plus 31. Shared by the one-letter emulations.

#include <cstdint>

namespace orv::term {

class Terminal;

class CursorAddress {
  public:
    // The address command arrived: the next two bytes are row and column.
    void begin() {
        active_ = true;
        haveRow_ = false;
    }
    void reset() {
        active_ = false;
        haveRow_ = false;
    }
    bool active() const { return active_; }
    // Takes one address byte. Returns true when the column byte completed the address and the
    // cursor was moved; the sequence then ends.
    bool take(Terminal& t, uint8_t b);
    // Each byte an emulation collects goes here first. A sequence abandoned by the dispatcher (CR,
    // CAN) leaves no address state behind; while an address is open the byte is one of its two
    // (the sequence ends with the second). Returns true when the byte was taken here.
    bool collect(Terminal& t, uint8_t b);

  private:
    bool active_ = false;
    bool haveRow_ = false;
    uint8_t row_ = 0;
};

}  // namespace orv::term
