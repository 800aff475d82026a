#pragma once
// The XMODEM and YMODEM receivers (checksum, CRC, 1K, YMODEM batch, YMODEM-G) as one state
// machine: fed the host's bytes and clock ticks, it answers each block as soon as its last byte
// arrives, writes through ReceiveFileOps and reports to TransferEvents. It never blocks.
//
// Use:
//   XmodemReceiver rx(hostOutput, events, files, options, "saved.bin");
//   rx.start(now);       // creates the file (XMODEM) and sends the start byte (NAK, "C" or "G")
//   rx.feed(bytes, now); // every received chunk, any split
//   rx.tick(now);        // at or after nextDeadline(): the 27 s idle time
//   rx.cancel(now);      // the user's cancel: three CAN, ends with -11
// XMODEM has no names: its file is the target name given by the runner (the name the user chose
// to save to). YMODEM takes each file's name from block 0, checked by checkReceivedName; a
// refused name cancels the receive with -4 before any file operation. A YMODEM file whose block 0
// announced a length is written up to that length only (the padding of the last block is not
// kept). A bad block is answered with NAK and counted; past max_errors the receive is cancelled
// with the text of the last error. YMODEM-G cancels at the first bad block.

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

class XmodemReceiver final : public TransferEngine {
  public:
    XmodemReceiver(net::HostOutput& out, TransferEvents& events, ReceiveFileOps& files,
                   const XmodemOptions& options, std::string target_name = {});

    void start(uint64_t now_ms) override;
    void feed(std::span<const uint8_t> bytes, uint64_t now_ms) override;
    void tick(uint64_t now_ms) override;
    std::optional<uint64_t> nextDeadline() const override;
    void cancel(uint64_t now_ms) override;
    void connectionLost(uint64_t now_ms) override;

    bool isDone() const override { return done_; }
    // A batch receiver between files, with at least one file whole.
    bool betweenFiles() const override { return !done_ && file_received_ && !first_block_seen_; }
    int result() const override { return result_; }
    // The name of the current (or last) file.
    const std::string& fileName() const { return name_; }
    int errorCount() const { return error_count_; }

  private:
    // Step results besides the error codes.
    static constexpr int kNothing = 0;
    static constexpr int kAccepted = 1;
    static constexpr int kComplete = 2;
    static constexpr int kFileDone = 3;
    static constexpr int kStopped = 100;  // the step has already ended the receive

    bool batch() const;
    bool streaming() const { return options_.protocol == TransferProtocol::YmodemG; }
    uint8_t startByte() const;
    int onEot();
    int onBlock();
    int onHeaderBlock(const XmodemBlockView& v);
    int onDataBlock(const XmodemBlockView& v);
    bool afterStep(int a);  // false: drop the rest of this input
    void nextFile();
    void giveUp(int code, int result);  // three CAN, the code's text, "Transfer Cancelled"
    void progress();
    void send(uint8_t b) { pending_.push_back(b); }
    void flush();
    void finish(int result);

    net::HostOutput& out_;
    TransferEvents& events_;
    ReceiveFileOps& files_;
    XmodemOptions options_;
    int max_errors_;
    std::string target_;

    XmodemBlockCollector collector_;
    std::vector<uint8_t> pending_;
    uint64_t now_ = 0;
    uint64_t idle_deadline_ = 0;
    bool done_ = false;
    int result_ = 0;

    uint8_t expected_ = 1;
    bool first_block_seen_ = false;
    bool file_received_ = false;  // a file of the batch has ended
    int error_count_ = 0;
    std::string name_;
    bool file_open_ = false;
    uint64_t bytes_done_ = 0;
    uint64_t file_size_ = 0;  // 0: unknown
    uint64_t start_ms_ = 0;
};

}  // namespace orv::xfer
