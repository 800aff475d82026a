#pragma once
// The XMODEM sender (checksum, CRC, XMODEM-1K) for one file, as a state machine: fed the
// receiver's bytes and clock ticks, it sends each block in one write as soon as the answer to the
// previous one arrives. It never blocks.
//
// Use:
//   XmodemSender tx(hostOutput, events, files, options, path);
//   tx.start(now);       // waits for the receiver's NAK (checksum) or "C" (CRC)
//   tx.feed(bytes, now); // the receiver's answers, any split
//   tx.tick(now);        // at or after nextDeadline(): 60 s without an answer
//   tx.cancel(now);      // the user's cancel: ends with -11
// The last block is padded with zero bytes. A block is sent again on NAK or a timeout; after
// max_errors retries in a row the send ends with two CAN and -8. A CAN from the receiver ends it
// with 3 while blocks go, with -10 at the start and at the end. An empty file sends nothing and
// ends with 0. Closing the window afterwards sends three CAN (closeCancel).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/TransferEngine.h"
#include "xfer/TransferEvents.h"
#include "xfer/TransferFileOps.h"
#include "xfer/XmodemBlock.h"
#include "xfer/XmodemOptions.h"

namespace orv::xfer {

class XmodemSender final : public TransferEngine {
  public:
    // The result when the receiver cancels while blocks go.
    static constexpr int kCancelledByReceiver = 3;

    XmodemSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                 const XmodemOptions& options, std::string path);

    void start(uint64_t now_ms) override;
    void feed(std::span<const uint8_t> bytes, uint64_t now_ms) override;
    void tick(uint64_t now_ms) override;
    std::optional<uint64_t> nextDeadline() const override;
    void cancel(uint64_t now_ms) override;
    void connectionLost(uint64_t now_ms) override;
    void closeCancel(uint64_t now_ms) override;

    bool isDone() const override { return mode_ == Mode::Done; }
    // Every block was acknowledged; the EOT is sent and its ACK awaited.
    bool awaitingFinalAnswer() const override { return mode_ == Mode::WaitEot; }
    int result() const override { return result_; }
    XmodemCheck check() const { return check_; }

  private:
    enum class Mode {
        WaitStart,
        WaitBlock,
        BlockDue,  // the next block or the resend goes at the deadline (paced after a loss)
        WaitEot,
        Done
    };

    void onByte(uint8_t b);
    void sendNextBlock();
    void retryBlock(std::string_view text);
    void sendDueBlock();
    void sendEot();
    void wait(Mode mode);
    void progress();
    void finish(int result);

    net::HostOutput& out_;
    TransferEvents& events_;
    SendFileOps& files_;
    XmodemOptions options_;
    int max_errors_;
    std::string path_;

    Mode mode_ = Mode::WaitStart;
    uint64_t now_ = 0;
    uint64_t deadline_ = 0;
    int result_ = 0;
    XmodemCheck check_ = XmodemCheck::Checksum;
    size_t data_size_ = xm::kShortData;
    uint8_t number_ = 0;
    std::vector<uint8_t> block_;  // the block on the wire, kept for a resend
    int retries_ = 0;
    uint32_t pace_ms_ = 0;  // wait after an answer before the next block; 0 until a loss
    int clean_answers_ = 0;
    bool resend_due_ = false;
    int eot_sends_ = 0;
    uint64_t bytes_done_ = 0;
    uint64_t file_size_ = 0;
    uint64_t start_ms_ = 0;
    uint64_t sent_ms_ = 0;  // when the block awaiting its answer went
};

}  // namespace orv::xfer
