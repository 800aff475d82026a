#pragma once
// The byte stream to and from the host that a session reads and writes, whatever carries it: a
// TCP socket (Telnet, Rlogin), an SSH channel or a serial line. Reads never wait; writes never
// block: what the carrier does not take at once waits in a bounded send queue, in order.

#include <QObject>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace orv::session {

// Modem status lines, as modemStatus() reports them.
enum ModemLine : int { kLineCts = 1, kLineDsr = 2, kLineRi = 4, kLineCd = 8 };

class HostChannel : public QObject {
    Q_OBJECT
  public:
    static constexpr int kLost = -16;  // the connection is gone
    // A writer that finds more than this queued waits for drained() before writing more; the
    // session stops reading from the host meanwhile, so a host that floods requests and never
    // reads the answers is held back by the carrier's own flow control.
    static constexpr std::size_t kSendQueueLimit = 256 * 1024;

    explicit HostChannel(QObject* parent = nullptr) : QObject(parent) {}

    virtual bool connected() const = 0;
    // Up to max bytes: the number delivered (0 = nothing available now), or kLost.
    virtual int read(uint8_t* dst, int max) = 0;
    // The rest of the receive buffer, or the result of one read of the carrier when it is empty:
    // the number of bytes appended to out (0 = nothing available now), or kLost. endsAtMark and
    // urgentBefore concern Rlogin's urgent data only (see SocketChannel).
    virtual int readChunk(std::vector<uint8_t>& out, bool& endsAtMark,
                          std::vector<uint8_t>* urgentBefore = nullptr) = 0;
    // Bytes waiting in the receive buffer (without reading the carrier).
    virtual int buffered() const = 0;
    // Discards the unread bytes.
    virtual void purgeInput() = 0;
    // Rlogin: the urgent bytes available now (usually one). Other carriers have none.
    virtual std::vector<uint8_t> readUrgent() { return {}; }

    // Sends or queues all bytes in order: 0, or −1 when the channel is closed or failed.
    virtual int write(std::span<const uint8_t> bytes) = 0;
    virtual std::size_t queued() const = 0;
    bool queueFull() const { return queued() >= kSendQueueLimit; }

    // Read notifications can be paused while the session holds reading.
    virtual void setReadNotifications(bool on) = 0;
    // A transfer is running: acknowledge what arrives at once where the carrier can (TCP).
    virtual void setQuickAck(bool /*on*/) {}
    // What was read has been acted on: with quick acknowledgement on, the acknowledgement goes
    // out now unless an answer sent since the read already carried it.
    virtual void acknowledgeReceived() {}
    // False when the last read took everything the carrier had at that moment, so another read
    // now would most likely find nothing (the read notification reports what comes later).
    virtual bool mayHoldMore() const { return true; }
    virtual void close() = 0;

    // The terminal's size changed (SSH tells the host; others ignore it).
    virtual void terminalResized(int /*columns*/, int /*rows*/) {}

    // Line control. A network channel has no lines: fixed answers, nothing to set.
    virtual bool hasLineControl() const { return false; }
    virtual int setLineMode(bool /*eightBit*/) { return 0; }
    virtual int modemStatus() const { return 0; }  // ModemLine bits
    virtual int checkCarrier() { return 0; }       // 0: the carrier is present
    virtual void sendBreak() {}
    virtual void setDtr(bool /*on*/) {}
    virtual void setRts(bool /*on*/) {}
    virtual bool dtr() const { return false; }
    virtual bool rts() const { return false; }

    // Why the channel was lost, when the carrier knows better than "the host closed it" (a
    // removed device, an SSH exit status); empty otherwise.
    virtual QString lostReason() const { return {}; }

  signals:
    void readyRead();
    void urgentData();
    void drained();         // the send queue has emptied after the carrier had held it back
    void connectionLost();  // peer closed, or a hard send or receive error
    void modemStatusChanged(int lines);
};

}  // namespace orv::session
