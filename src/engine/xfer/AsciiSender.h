#pragma once
// The ASCII upload: a text file sent as if typed, with CR before bare line feeds (or instead of
// them, with strip LF), paced by the character and line delays, then the end character. It never
// blocks: a delay is a deadline, and the runner's tick lets the next byte go.
//
// Use:
//   AsciiSender tx(hostOutput, events, files, options, path);
//   tx.start(now);                        // the start character (a zero byte when none is set)
//   while (tx.wantsPump()) tx.pump(now);  // the file goes from here, in one write per pump
//   tx.tick(now);                         // at or after nextDeadline(): the next paced byte
//   tx.feed(bytes, now);                  // the host's echo: dropped
//   tx.cancel(now);                       // the user's cancel: ends with -11
// At the end the end character goes out, or 0x03 when none is set. A line feed that follows a
// carriage return is never given a second one, also when the pair is split between file chunks.
// An empty file sends only the start character.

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

class AsciiSender final : public TransferEngine {
  public:
    static constexpr size_t kChunk = 1024;
    static constexpr size_t kPumpBytes = 64 * 1024;

    AsciiSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                const AsciiOptions& options, std::string path);

    void start(uint64_t now_ms) override;
    void feed(std::span<const uint8_t> bytes, uint64_t now_ms) override;
    void tick(uint64_t now_ms) override;
    std::optional<uint64_t> nextDeadline() const override;
    bool wantsPump() const override { return sending_ && !deadline_; }
    void pump(uint64_t now_ms) override;
    void cancel(uint64_t now_ms) override;
    void connectionLost(uint64_t now_ms) override;

    bool isDone() const override { return done_; }
    int result() const override { return result_; }

  private:
    // Bytes that go out after a pause.
    struct Segment {
        uint64_t pause_ms = 0;
        std::vector<uint8_t> bytes;
    };

    bool loadChunk();  // false: the file is done or the send has ended
    void send(uint64_t now_ms);
    void finish(int result);

    net::HostOutput& out_;
    TransferEvents& events_;
    SendFileOps& files_;
    AsciiOptions options_;
    std::string path_;

    bool sending_ = false;
    bool done_ = false;
    int result_ = 0;
    uint64_t now_ = 0;
    std::optional<uint64_t> deadline_;  // the pause before segments_[next_] ends then
    std::vector<Segment> segments_;
    size_t next_ = 0;
    uint8_t previous_ = 0;  // the last file byte sent
    uint64_t bytes_done_ = 0;
    uint64_t file_size_ = 0;
    uint64_t start_ms_ = 0;
};

}  // namespace orv::xfer
