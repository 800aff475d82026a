#pragma once
// The ZMODEM batch sender as a state machine: fed the receiver's bytes, clock ticks and "the
// connection can take more" calls, it answers with bytes to send, file reads and window events.
//
// Use:
//   ZmodemSender tx(hostOutput, events, files, options, paths);
//   tx.start(now);                 // "rz\r" and ZRQINIT
//   tx.feed(bytes, now);           // every received chunk, any split
//   tx.tick(now);                  // at or after nextDeadline()
//   while (tx.wantsPump()) tx.pump(now);  // whenever the send queue has room
//   tx.cancel(now);                // the user's cancel: ends with -11
// File data is only sent from pump(): each call sends up to kPumpBytes of subpackets in one
// write, so the runner's send queue paces the transfer. When the send ends, events.finished() is
// called once; the runner's close of the send window then calls sendCloseCancel() (five CAN, as
// after every ZMODEM send). Bytes go out unescaped for Telnet: the runner doubles 255.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "xfer/TransferEngine.h"
#include "xfer/TransferEvents.h"
#include "xfer/TransferFileOps.h"
#include "xfer/ZmodemFrame.h"
#include "xfer/ZmodemLink.h"
#include "xfer/ZmodemOptions.h"

namespace orv::xfer {

class ZmodemSender final : public TransferEngine {
  public:
    static constexpr size_t kPumpBytes = 64 * 1024;

    ZmodemSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                 const ZmodemOptions& options, std::vector<std::string> paths);

    void start(uint64_t now_ms) override;
    void feed(std::span<const uint8_t> bytes, uint64_t now_ms) override;
    void tick(uint64_t now_ms) override;
    std::optional<uint64_t> nextDeadline() const override;
    bool wantsPump() const override { return mode_ == Mode::Streaming; }
    void pump(uint64_t now_ms) override;
    void cancel(uint64_t now_ms) override;
    void connectionLost(uint64_t now_ms) override;
    // Five CAN: sent when the send window closes.
    void sendCloseCancel(uint64_t now_ms);
    void closeCancel(uint64_t now_ms) override { sendCloseCancel(now_ms); }

    bool isDone() const override { return mode_ == Mode::Done; }
    int result() const override { return result_; }
    size_t unconsumed() const override {
        return isDone() ? std::min(link_.unread(), last_feed_) : 0;
    }
    // Data bytes per subpacket now in use.
    uint32_t blockLength() const { return block_length_; }

  private:
    enum class Mode { WaitInit, WaitSinitReply, WaitFile, Streaming, WaitFin, Done };

    void process();
    void waitHeader(Mode mode);
    void onHeader(int r);
    void onInitHeader(int r);
    void onSinitHeader(int r);
    void onFileHeader(int r);
    void onFinHeader(int r);
    void takeReceiverInit();
    void sendInit(bool from_file);
    void sendSinit();
    void afterInit();
    void startFile(size_t index);
    void sendFileInfo();
    void finishBatch();
    void sendFileData(uint32_t position, int trigger);
    void dataResult(int r);
    bool interrupted(std::span<const uint8_t> bytes);
    bool fileRetry(std::string_view text);  // true when the send has ended
    void sendHex(int type) { link_.hexHeader(type, tx_); }
    void progress();
    void finish(int result);

    ZmodemLink link_;
    size_t last_feed_ = 0;  // bytes in the last feed()
    TransferEvents& events_;
    SendFileOps& files_;
    ZmodemOptions options_;
    int max_errors_;
    std::vector<std::string> paths_;

    Mode mode_ = Mode::WaitInit;
    zm::HeaderReader header_reader_;
    uint64_t now_ = 0;
    int result_ = 0;

    int state_ = zm::ZRQINIT;
    zm::Header tx_;
    zm::Header rx_;
    zm::Header receiver_init_;  // the ZRINIT taken last
    int error_count_ = 0;
    bool crc32_data_ = false;
    uint32_t block_length_ = 1024;
    uint8_t frame_end_base_ = zm::ZCRCG;
    uint8_t frame_end_ = zm::ZCRCG;
    bool sinit_from_file_ = false;
    // ZSINIT frames sent whose ZACK has not come yet. A repeated ZRINIT draws a second ZSINIT;
    // its ZACK can arrive after our ZFILE and must not be taken as the answer to it.
    int sinit_unanswered_ = 0;

    size_t file_index_ = 0;
    std::vector<uint8_t> info_;
    std::vector<uint8_t> block_;
    size_t last_length_ = 0;
    uint64_t bytes_done_ = 0;
    uint64_t file_size_ = 0;
    uint64_t start_ms_ = 0;
    uint64_t stream_pos_ = 0;
    int stream_trigger_ = zm::ZRPOS;
    std::optional<uint32_t> last_rpos_;
};

}  // namespace orv::xfer
