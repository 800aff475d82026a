#pragma once
// The channel of a serial session: an open SerialPort. Reads are served from the port's receive
// buffer; writes are queued in the port and sent from the event loop. The modem lines are watched
// while the session runs and reported as they change; DTR, RTS and break are driven from the
// Session menu. A read or write error on the port (the adapter unplugged, the far end of a
// pseudo-terminal closed) loses the channel with "Device removed".

#include <QTimer>
#include <memory>

#include "book/Transport.h"
#include "session/HostChannel.h"
#include "session/SerialPort.h"

namespace orv::session {

class SerialChannel : public HostChannel {
    Q_OBJECT
  public:
    static constexpr int kModemPollMs = 200;
    static constexpr int kBreakMs = 300;

    // Takes an open port and the settings it was opened with (line mode goes back to them).
    SerialChannel(std::unique_ptr<SerialPort> port, const book::SerialSettings& settings,
                  QObject* parent = nullptr);
    ~SerialChannel() override;

    bool connected() const override { return port_ != nullptr; }
    int read(uint8_t* dst, int max) override;
    int readChunk(std::vector<uint8_t>& out, bool& endsAtMark,
                  std::vector<uint8_t>* urgentBefore = nullptr) override;
    int buffered() const override;
    void purgeInput() override;
    int write(std::span<const uint8_t> bytes) override;
    std::size_t queued() const override;
    void setReadNotifications(bool on) override;
    void close() override;

    bool hasLineControl() const override { return true; }
    // 8 bits without parity for a transfer, or the entry's own framing again.
    int setLineMode(bool eightBit) override;
    int modemStatus() const override { return lines_ < 0 ? 0 : lines_; }
    // Whether the device has modem status lines (a pseudo-terminal has none).
    bool hasModemLines() const { return lines_ >= 0; }
    // 0 while the device is there, kLost once it is gone. The carrier detect line is shown, not
    // enforced: many consoles leave it unwired.
    int checkCarrier() override { return port_ ? 0 : kLost; }
    void sendBreak() override;
    void setDtr(bool on) override;
    void setRts(bool on) override;
    bool dtr() const override { return dtr_; }
    bool rts() const override { return rts_; }
    QString lostReason() const override { return lostReason_; }

  private:
    void onBytesWritten();
    void pollModemLines();
    void lose();

    std::unique_ptr<SerialPort> port_;
    book::SerialSettings settings_;
    bool reading_ = true;
    bool backlog_ = false;  // the queue reached its limit since it was last empty
    int lines_ = -1;
    bool dtr_ = true, rts_ = true;
    QTimer modemPoll_, breakEnd_;
    QString lostReason_;
};

}  // namespace orv::session
