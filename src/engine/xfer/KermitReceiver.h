#pragma once
// The Kermit receiver as a state machine: fed the host's bytes and clock ticks, it answers every
// packet at once (one write per packet), writes the files through ReceiveFileOps and reports to
// the transfer window through TransferEvents.
//
// Use:
//   KermitReceiver rx(hostOutput, events, files, options);
//   rx.start(now);                 // a NAK for packet 0
//   rx.feed(bytes, now);           // every received chunk, any split
//   rx.tick(now);                  // at or after nextDeadline(): 27 s without input
//   rx.cancel(now);                // the user's cancel: an "E" packet, ends with -11
// Packets out of order, bad packets and check errors are answered with a NAK and counted; the
// packet just acknowledged, when it comes again, gets the same answer again. Received names
// are checked (checkReceivedName) before any file operation; a refused name ends the receive
// with -4. Every failure but a lost connection sends an "E" packet.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/KermitLink.h"
#include "xfer/KermitOptions.h"
#include "xfer/TransferEngine.h"
#include "xfer/TransferEvents.h"
#include "xfer/TransferFileOps.h"

namespace orv::xfer {

class KermitReceiver final : public TransferEngine {
  public:
    KermitReceiver(net::HostOutput& out, TransferEvents& events, ReceiveFileOps& files,
                   const KermitOptions& options);

    void start(uint64_t now_ms) override;
    void feed(std::span<const uint8_t> bytes, uint64_t now_ms) override;
    void tick(uint64_t now_ms) override;
    std::optional<uint64_t> nextDeadline() const override;
    void cancel(uint64_t now_ms) override;
    void connectionLost(uint64_t now_ms) override;

    bool isDone() const override { return done_; }
    int result() const override { return result_; }
    // The checked name of the current (or last) file; empty before the first file header.
    const std::string& fileName() const { return name_; }
    // The peer's TIME, to be kept for the next transfer.
    int peerTimeout() const { return link_.params().time_s; }
    const KermitParams& params() const { return link_.params(); }

    // Results of one packet.
    static constexpr int kHandled = 1;
    static constexpr int kComplete = 2;
    static constexpr int kFileComplete = 3;

  private:
    int handlePacket();
    int onSendInit();
    int onFileHeader();
    int onAttributes();
    int onData();
    int onEndOfFile();
    void step(int r);
    void ack(std::span<const uint8_t> data = {});
    void nak();
    void progress();
    void finish(int result, bool send_error = true);

    KermitLink link_;
    TransferEvents& events_;
    ReceiveFileOps& files_;
    KermitOptions options_;
    int max_errors_;

    bool done_ = false;
    int result_ = 0;
    uint64_t now_ = 0;
    uint64_t deadline_ = 0;
    int error_count_ = 0;

    uint8_t seq_ = 0;           // the packet expected next
    uint8_t received_seq_ = 0;  // of the last packet received
    bool replied_ = false;      // a packet has been acknowledged (its answer is the last sent)
    std::string name_;
    bool file_open_ = false;
    bool first_data_ = true;
    std::vector<uint8_t> decoded_;
    uint64_t bytes_done_ = 0;
    uint64_t file_size_ = 0;
    uint64_t start_ms_ = 0;
};

}  // namespace orv::xfer
