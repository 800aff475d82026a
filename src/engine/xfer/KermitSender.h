#pragma once
// The Kermit batch sender as a state machine: every packet waits for its ACK; the next packet
// goes out the moment the ACK is complete, in one write. Fed the receiver's bytes and clock
// ticks, it answers with packets, file reads and window events.
//
// Use:
//   KermitSender tx(hostOutput, events, files, options, paths);
//   tx.start(now);                 // the "S" packet
//   tx.feed(bytes, now);           // every received chunk, any split
//   tx.tick(now);                  // at or after nextDeadline(): TIME without an answer
//   tx.cancel(now);                // the user's cancel: "Z" and "E" packets, ends with -11
// A NAK, a bad packet, a check error or a timeout sends the packet again and counts an error;
// past max_errors the send ends (-8, -2 or -1). An "E" packet from the receiver, or an ACK to a
// data packet asking to stop ("X" or "Z"), ends the send with -10. Every failure but a lost
// connection sends an "E" packet. Closing the window afterwards sends three CAN (closeCancel).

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

class KermitSender final : public TransferEngine {
  public:
    KermitSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                 const KermitOptions& options, std::vector<std::string> paths);

    void start(uint64_t now_ms) override;
    void feed(std::span<const uint8_t> bytes, uint64_t now_ms) override;
    void tick(uint64_t now_ms) override;
    std::optional<uint64_t> nextDeadline() const override;
    void cancel(uint64_t now_ms) override;
    void connectionLost(uint64_t now_ms) override;
    // Three CAN: sent when the send window closes, as after every send but ASCII.
    void closeCancel(uint64_t now_ms) override;

    bool isDone() const override { return done_; }
    int result() const override { return result_; }
    // The peer's TIME, to be kept for the next transfer.
    int peerTimeout() const { return link_.params().time_s; }
    const KermitParams& params() const { return link_.params(); }

  private:
    void onPacket();
    void onReply(std::span<const uint8_t> data);
    bool countError(std::string_view text, int code);  // true when the send has ended
    void sendWaiting(uint8_t type, std::span<const uint8_t> data, bool long_packet = false);
    void startFile(size_t index);
    void sendFileHeader();
    void sendDataPacket();
    // Encodes the next data packet into packet_: 0, or the error that ends the send.
    int fillData();
    void sendEndOfFile();
    void progress();
    void finish(int result, bool send_error = true);

    enum class Waiting { Init, FileHeader, Attributes, Data, EndOfFile, EndOfTransfer };

    KermitLink link_;
    TransferEvents& events_;
    SendFileOps& files_;
    KermitOptions options_;
    int max_errors_;
    std::vector<std::string> paths_;

    bool done_ = false;
    int result_ = 0;
    uint64_t now_ = 0;
    uint64_t deadline_ = 0;
    int error_count_ = 0;
    uint8_t seq_ = 0;
    Waiting waiting_ = Waiting::Init;
    bool initialized_ = false;  // the send-init has been answered

    size_t file_index_ = 0;
    uint64_t file_size_ = 0;
    uint64_t bytes_done_ = 0;  // acknowledged
    uint64_t read_pos_ = 0;    // taken into packets
    uint64_t start_ms_ = 0;
    bool at_end_ = false;         // packet_ holds the end of the file
    std::vector<uint8_t> chunk_;  // file data read ahead
    size_t chunk_pos_ = 0;
    std::vector<uint8_t> packet_;  // encoded data of the packet being built
    // The next data packet is encoded while the receiver answers the one sent (it is then in
    // packet_); an error met doing so ends the send when that packet is due.
    bool ready_ = false;
    int ready_error_ = 0;
    uint64_t sent_end_ = 0;  // read_pos_ after the data packet sent
    bool sent_at_end_ = false;
};

}  // namespace orv::xfer
