#pragma once
// The one place where data bound for a Telnet host is encoded: a 255 in the data is doubled so
// that the host does not take it for IAC, and, for a transfer while we are not sending binary, a
// CR goes out as CR NUL (so that the host's NVT keeps it as a bare CR). Telnet commands themselves
// are written to the raw output, around this.

#include <cstdint>
#include <span>
#include <vector>

#include "net/HostOutput.h"

namespace orv::net {

// Appends bytes to out as Telnet data: 255 doubled; with crNul, every CR followed by a NUL.
void appendTelnetData(std::span<const uint8_t> bytes, bool crNul, std::vector<uint8_t>& out);

// A HostOutput for data (typed keys, pastes, script text, terminal answers): on Telnet sessions it
// doubles 255 before the bytes reach the raw output; on others it passes them as they are.
class TelnetDataOutput : public HostOutput {
  public:
    explicit TelnetDataOutput(HostOutput& raw) : raw_(raw) {}
    using HostOutput::sendToHost;
    void setTelnet(bool on) { telnet_ = on; }
    bool telnet() const { return telnet_; }
    void sendToHost(std::span<const uint8_t> bytes) override;

  private:
    HostOutput& raw_;
    bool telnet_ = true;
    std::vector<uint8_t> encoded_;
};

}  // namespace orv::net
