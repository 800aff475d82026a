#pragma once
// The escape-sequence side of one emulation family. The dispatcher appends each byte of a sequence
// to the shared collector buffer and then calls collect(); the emulation decides when the sequence
// is complete and carries it out on the terminal.

#include <cstddef>
#include <cstdint>

namespace orv::term {

class Terminal;
struct SequenceBuffer;

class Emulation {
  public:
    explicit Emulation(Terminal& t) : t_(t) {}
    virtual ~Emulation() = default;
    Emulation(const Emulation&) = delete;
    Emulation& operator=(const Emulation&) = delete;

    // Called with the byte just appended to the sequence buffer.
    virtual void collect(uint8_t b) = 0;
    // Collects the leading bytes of the n at p exactly as appending each and calling collect()
    // would, stopping before the first byte it cannot take that way; returns how many it took.
    // The dispatcher uses it for runs of printable ASCII inside a sequence (n never exceeds the
    // room left in the buffer). The default takes none.
    virtual std::size_t collectRun(SequenceBuffer&, const uint8_t*, std::size_t) { return 0; }
    // Called instead of collect() while a device-control string is open (VT100 family only).
    virtual void deviceControlByte(uint8_t) {}
    // Called for an 8-bit C1 control 132..159 (VT220 and VT320 only).
    virtual void translateC1(uint8_t) {}
    // The dispatcher abandoned an open device-control string (full buffer).
    virtual void endDeviceControl() {}
    // Reset Term.
    virtual void reset() {}
    // The cursor-address state of the one-letter emulations is cleared when a session starts.
    virtual void sessionStarted() {}

  protected:
    Terminal& t_;
};

}  // namespace orv::term
