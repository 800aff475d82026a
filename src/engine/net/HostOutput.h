#pragma once
// The one sink through which the engine sends bytes to the host (Telnet replies, terminal answers,
// typed keys). The session layer writes them to the channel; tests record them.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orv::net {

class HostOutput {
  public:
    virtual ~HostOutput() = default;
    // One call is one write: the bytes are sent together and in order.
    virtual void sendToHost(std::span<const uint8_t> bytes) = 0;
    void sendToHost(std::string_view text) {
        sendToHost(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
};

// Collects everything sent; for tests and offline replay.
class RecordingHostOutput : public HostOutput {
  public:
    using HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t> bytes) override {
        writes.emplace_back(bytes.begin(), bytes.end());
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    std::vector<std::vector<uint8_t>> writes;
    std::vector<uint8_t> all;
};

class NullHostOutput : public HostOutput {
  public:
    using HostOutput::sendToHost;
    void sendToHost(std::span<const uint8_t>) override {}
};

}  // namespace orv::net
