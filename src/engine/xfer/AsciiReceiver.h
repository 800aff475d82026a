#pragma once
// The ASCII download: everything the host sends is appended to the file the user chose, until
// the end character arrives (it and the rest of that read are kept), the user cancels or the
// idle time runs out past max_errors. Bytes are collected up to 1024 and appended in one write;
// whatever is collected when the receive ends otherwise is appended too.
//
// Use:
//   AsciiReceiver rx(hostOutput, events, files, options, "capture.txt");
//   rx.start(now);       // creates the file, sends the start character
//   rx.feed(bytes, now); // any split
//   rx.tick(now);        // at or after nextDeadline(): 27 s after the last data
//   rx.cancel(now);      // the user's cancel: ends with -11, nothing sent
// Without an end character a receive ends only by cancel or timeout.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/AsciiOptions.h"
#include "xfer/TransferEngine.h"
#include "xfer/TransferEvents.h"
#include "xfer/TransferFileOps.h"

namespace orv::xfer {

class AsciiReceiver final : public TransferEngine {
  public:
    static constexpr size_t kCollect = 1024;

    AsciiReceiver(net::HostOutput& out, TransferEvents& events, ReceiveFileOps& files,
                  const AsciiOptions& options, std::string target_name);

    void start(uint64_t now_ms) override;
    void feed(std::span<const uint8_t> bytes, uint64_t now_ms) override;
    void tick(uint64_t now_ms) override;
    std::optional<uint64_t> nextDeadline() const override;
    void cancel(uint64_t now_ms) override;
    void connectionLost(uint64_t now_ms) override;

    bool isDone() const override { return done_; }
    int result() const override { return result_; }

  private:
    bool append(std::span<const uint8_t> extra = {});  // false: the receive has ended
    void finish(int result);

    net::HostOutput& out_;
    TransferEvents& events_;
    ReceiveFileOps& files_;
    AsciiOptions options_;
    std::optional<uint8_t> end_char_;
    std::string target_;

    bool done_ = false;
    bool file_open_ = false;
    int result_ = 0;
    int error_count_ = 0;
    uint64_t now_ = 0;
    std::optional<uint64_t> idle_deadline_;  // armed by the first data
    std::vector<uint8_t> collected_;
    uint64_t bytes_done_ = 0;
    uint64_t start_ms_ = 0;
};

}  // namespace orv::xfer
