#pragma once
// The ZMODEM receiver as a state machine: it is fed the host's bytes and clock ticks and answers
// with bytes to send, file operations and window events. It never blocks and reads no clock.
//
// Use:
//   ZmodemReceiver rx(hostOutput, events, files, options);
//   rx.start(now);                 // sends ZRINIT
//   rx.feed(bytes, now);           // every received chunk, any split
//   rx.tick(now);                  // at or after nextDeadline()
//   rx.cancel(now);                // the user's cancel: ends with -11
// When the receive ends, events.finished(result) is called once and isDone() is true; result()
// is 0 or an error code of TransferError.h. The engine sends CAN and ZABORT itself on failure.
// Bytes go to the HostOutput unescaped for Telnet: the runner doubles 255 on Telnet sessions.
// Received names are checked (checkReceivedName) before any file operation; a refused name ends
// the receive with -4 and no file operation.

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

class ZmodemReceiver final : public TransferEngine {
  public:
    // Data subpackets longer than this are bad (-7). Senders that go past 1024 bytes (8 KiB is the
    // largest in use) are taken when we advertise no buffer limit.
    static constexpr size_t kMaxData = 8192 + 1;
    static constexpr size_t kMaxFileInfo = 1024;
    static constexpr size_t kMaxAttention = 33;

    ZmodemReceiver(net::HostOutput& out, TransferEvents& events, ReceiveFileOps& files,
                   const ZmodemOptions& options);

    void start(uint64_t now_ms) override;
    void feed(std::span<const uint8_t> bytes, uint64_t now_ms) override;
    void tick(uint64_t now_ms) override;
    std::optional<uint64_t> nextDeadline() const override;
    void cancel(uint64_t now_ms) override;
    // The connection is gone: ends with -16 without sending anything.
    void connectionLost(uint64_t now_ms) override;

    bool isDone() const override { return mode_ == Mode::Done; }
    int result() const override { return result_; }
    size_t unconsumed() const override {
        return isDone() ? std::min(link_.unread(), last_feed_) : 0;
    }
    // The checked name of the current (or last) file; empty before the first file header.
    const std::string& fileName() const { return name_; }

  private:
    enum class Mode { Header, Attention, FileInfo, Data, FinishO1, FinishO2, Done };

    void process();
    void readHeader();
    void readSubpacket(Mode mode, size_t maximum);
    void onHeader(int r);
    void onAttention(int r);
    void onFileInfo(int r);
    void onData(int r);
    void processFileHeader();
    void sendReceiverInit();
    void sendNewOffset();
    void sendAttention();
    void sendHex(int type);
    void resendState() { sendHex(state_); }
    bool countError();  // true when max_errors is exceeded (and the receive has ended)
    void retry(std::string_view text);
    void progress();
    void finish(int result);

    ZmodemLink link_;
    size_t last_feed_ = 0;  // bytes in the last feed()
    TransferEvents& events_;
    ReceiveFileOps& files_;
    ZmodemOptions options_;
    int max_errors_;

    Mode mode_ = Mode::Header;
    zm::HeaderReader header_reader_;
    zm::SubpacketReader sub_reader_;
    uint64_t now_ = 0;

    int state_ = zm::ZRINIT;  // type of the last header sent
    zm::Header tx_;           // header bytes to send
    zm::Header rx_;           // header bytes received
    std::vector<uint8_t> attention_;
    int error_count_ = 0;
    bool aborted_ = false;
    int result_ = 0;

    std::string name_;
    bool file_open_ = false;
    bool writable_ = false;
    std::vector<uint8_t> last_info_;  // the last file header taken
    bool data_since_header_ = false;  // the current file was created or opened by this receive
    uint64_t bytes_done_ = 0;
    uint64_t file_size_ = 0;
    uint64_t resume_offset_ = 0;
    uint64_t start_ms_ = 0;
};

}  // namespace orv::xfer
