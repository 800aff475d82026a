#pragma once
// The escape-sequence side of one emulation family. The dispatcher appends each byte of a sequence
// to the shared collector buffer and then calls collect(); the emulation decides when the sequence
// is complete and carries it out on the terminal.

#include <cstdint>

namespace orv::term {

class Terminal;

class Emulation {
public:
    explicit Emulation(Terminal& t) : t_(t) {}
    virtual ~Emulation() = default;
    Emulation(const Emulation&) = delete;
    Emulation& operator=(const Emulation&) = delete;

    // Called with the byte just appended to the sequence buffer.
    virtual void collect(uint8_t b) = 0;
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
