#pragma once
// The one TCP channel of a session: a connected non-blocking socket watched by QSocketNotifier.
// Reads are served from a receive buffer filled by one recv of the socket's buffer size; writes
// never block: what the socket does not take at once waits in a bounded send queue, in order.

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orv::session {

class Channel : public QObject {
    Q_OBJECT
  public:
    static constexpr int kLost = -16;  // the connection is gone
    // A writer that finds more than this queued waits for drained() before writing more; the
    // session stops reading from the host meanwhile, so a host that floods requests and never
    // reads the answers is held back by TCP's own flow control.
    static constexpr std::size_t kSendQueueLimit = 256 * 1024;

    explicit Channel(QObject* parent = nullptr);
    ~Channel() override;

    // Takes a connected socket (made non-blocking here). Telnet sessions read urgent data inline
    // (the Synch's IAC DM stays in the stream); Rlogin sessions get urgent bytes through
    // urgentData() and readUrgent().
    void attach(int fd, bool rlogin);
    bool connected() const { return fd_ >= 0; }
    int socket() const { return fd_; }

    // Up to max bytes: the number delivered (0 = nothing available now), or kLost.
    int read(uint8_t* dst, int max);
    // The rest of the receive buffer, or the result of one recv when it is empty: the number of
    // bytes appended to out (0 = nothing available now), or kLost. endsAtMark tells whether the
    // chunk ends right before the urgent mark (Rlogin). On Rlogin sessions an urgent byte that
    // is due before this chunk's data is appended to urgentBefore: a read that starts at the mark
    // would otherwise step over the urgent byte, and the system then forgets it.
    int readChunk(std::vector<uint8_t>& out, bool& endsAtMark,
                  std::vector<uint8_t>* urgentBefore = nullptr);
    // Bytes waiting in the receive buffer (without reading the socket).
    int buffered() const { return static_cast<int>(fill_ - pos_); }
    // Discards the unread bytes.
    void purgeInput() { pos_ = fill_ = 0; }
    // True when the next byte read is the first after the urgent mark.
    bool atUrgentMark() const { return atMark_ && pos_ == fill_; }
    // Bytes that can be read now without waiting (reads the socket when the buffer is empty):
    // the count, or kLost.
    int queryInput();
    // Line control kept for the transfer protocols; on a network channel they have fixed results.
    int setLineMode(bool /*eightBit*/) { return 0; }
    int setEventMask(int /*mask*/) { return 0; }
    int modemStatus() const { return 0; }
    int checkCarrier() {
        queryInput();
        return 0;
    }  // the carrier is always present
    // Rlogin: the urgent bytes available now (usually one).
    std::vector<uint8_t> readUrgent();

    // Sends or queues all bytes in order: 0, or −1 when the channel is closed or failed.
    int write(std::span<const uint8_t> bytes);
    std::size_t queued() const { return queue_.size() - queueHead_; }
    bool queueFull() const { return queued() >= kSendQueueLimit; }

    // Read notifications can be paused while another reader (a transfer) takes the stream.
    void setReadNotifications(bool on);
    // While on, every received segment is acknowledged at once. A transfer's host writes its
    // packets in pieces (a pseudo-terminal's read size); with Nagle's algorithm on the host's
    // socket the last piece waits for our acknowledgement of the first, which the system would
    // otherwise delay (up to 40 ms) hoping to carry it on our next answer.
    void setQuickAck(bool on);
    void close();

  signals:
    void readyRead();
    void urgentData();
    void drained();         // the send queue has emptied after the socket had held it back
    void connectionLost();  // peer closed, or a hard send or receive error

  private:
    void onWritable();
    void quickAck();
    void lose();
    bool flush();  // false after a hard error
    int fd_ = -1;
    bool rlogin_ = false;
    bool quickAck_ = false;
    std::vector<uint8_t> rbuf_;
    std::size_t pos_ = 0, fill_ = 0;
    bool atMark_ = false;
    std::vector<uint8_t> queue_;
    std::size_t queueHead_ = 0;
    bool backlog_ = false;  // the socket refused bytes since the queue was last empty
    std::unique_ptr<QSocketNotifier> readN_, writeN_, exceptN_;
};

}  // namespace orv::session
