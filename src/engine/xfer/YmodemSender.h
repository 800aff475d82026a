#pragma once
// The YMODEM batch sender and the YMODEM-G streaming sender as a state machine: fed the
// receiver's bytes, clock ticks and "the connection takes more" calls, it sends block 0 (name and
// length) and the data of each file in 1024-byte blocks, then the empty block 0 that ends the
// batch. It never blocks.
//
// Use:
//   YmodemSender tx(hostOutput, events, files, options, paths);
//   tx.start(now);                         // waits for "C" ("G" for YMODEM-G)
//   tx.feed(bytes, now);                   // the receiver's answers, any split
//   tx.tick(now);                          // at or after nextDeadline(): 60 s without an answer
//   while (tx.wantsPump()) tx.pump(now);   // YMODEM-G: the blocks stream from here
//   tx.cancel(now);                        // the user's cancel: ends with -11
// YMODEM sends each block in one write as soon as the ACK of the last one arrives; a block is sent
// again on NAK or a timeout, and after max_errors retries in a row the send ends with two CAN and
// -8. YMODEM-G sends without waiting (up to kPumpBytes per pump), and two CAN from the receiver
// end it with -10. Empty files are skipped with "File is zero length". Closing the window
// afterwards sends three CAN (closeCancel).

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

class YmodemSender final : public TransferEngine {
  public:
    static constexpr size_t kPumpBytes = 64 * 1024;
    // YMODEM-G: the result when the receiver cancels before a file starts.
    static constexpr int kCancelledByReceiver = 3;

    YmodemSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                 const XmodemOptions& options, std::vector<std::string> paths);

    void start(uint64_t now_ms) override;
    void feed(std::span<const uint8_t> bytes, uint64_t now_ms) override;
    void tick(uint64_t now_ms) override;
    std::optional<uint64_t> nextDeadline() const override;
    bool wantsPump() const override { return mode_ == Mode::Streaming; }
    void pump(uint64_t now_ms) override;
    void cancel(uint64_t now_ms) override;
    void connectionLost(uint64_t now_ms) override;
    void closeCancel(uint64_t now_ms) override;

    bool isDone() const override { return mode_ == Mode::Done; }
    // Every file was acknowledged; the end-of-batch block is sent and its ACK awaited.
    bool awaitingFinalAnswer() const override { return mode_ == Mode::WaitEnd; }
    int result() const override { return result_; }

  private:
    enum class Mode {
        WaitStart,      // the receiver's "C"/"G" for a file's block 0
        HeaderDue,      // asked for block 0, which goes at the deadline
        WaitHeaderAck,  // block 0 sent
        WaitDataStart,  // block 0 acknowledged, waiting for "C"
        WaitBlock,      // a data block sent
        Streaming,      // YMODEM-G data
        WaitEot,        // EOT sent
        WaitEndStart,   // no file was sent: the receiver's start byte before the end block
        WaitEnd,        // the end-of-batch block sent
        Done
    };

    bool streaming() const { return options_.protocol == TransferProtocol::YmodemG; }
    void onByte(uint8_t b);
    void onStreamingByte(uint8_t b);
    void startFile(size_t index);
    void sendHeader();
    void answerWithHeader();  // block 0 after the turnaround
    void sendEnd();
    bool readBlock();  // false: the send has ended (read error)
    void sendNextBlock();
    void retry(std::string_view text);
    void sendEot();
    void sendCan(int count);
    // The receiver's "C" came well after the block went: it asks for the block again.
    bool askedAgain() const;
    void wait(Mode mode);
    void progress();
    void finish(int result);

    net::HostOutput& out_;
    TransferEvents& events_;
    SendFileOps& files_;
    XmodemOptions options_;
    int max_errors_;
    std::vector<std::string> paths_;

    Mode mode_ = Mode::WaitStart;
    uint64_t now_ = 0;
    uint64_t deadline_ = 0;
    int result_ = 0;
    uint8_t last_peer_ = 0;
    bool handshaken_ = false;  // a start byte has come in this transfer
    size_t file_index_ = 0;
    uint8_t number_ = 0;
    std::vector<uint8_t> block_;  // the block on the wire, kept for a resend
    size_t block_data_ = 0;       // file bytes in it; 0 at the end of the file
    int retries_ = 0;
    int eot_sends_ = 0;
    int stream_cans_ = 0;
    uint64_t bytes_done_ = 0;
    uint64_t file_size_ = 0;
    uint64_t start_ms_ = 0;
    uint64_t sent_ms_ = 0;  // when the block awaiting its answer went
};

}  // namespace orv::xfer
