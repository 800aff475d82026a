#pragma once
// The TCP channel of a Telnet or Rlogin session: a connected non-blocking socket watched by
// QSocketNotifier. Reads are served from a receive buffer filled by one recv of the socket's
// buffer size; writes never block: what the socket does not take at once waits in a bounded send
// queue, in order.

#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "session/HostChannel.h"

namespace orv::session {

class SocketChannel : public HostChannel {
    Q_OBJECT
  public:
    explicit SocketChannel(QObject* parent = nullptr);
    ~SocketChannel() override;

    // Takes a connected socket (made non-blocking here). Telnet sessions read urgent data inline
    // (the Synch's IAC DM stays in the stream); Rlogin sessions get urgent bytes through
    // urgentData() and readUrgent().
    void attach(int fd, bool rlogin);
    bool connected() const override { return fd_ >= 0; }
    int socket() const { return fd_; }

    // Up to max bytes: the number delivered (0 = nothing available now), or kLost.
    int read(uint8_t* dst, int max) override;
    // The rest of the receive buffer, or the result of one recv when it is empty: the number of
    // bytes appended to out (0 = nothing available now), or kLost. endsAtMark tells whether the
    // chunk ends right before the urgent mark (Rlogin). On Rlogin sessions an urgent byte that
    // is due before this chunk's data is appended to urgentBefore: a read that starts at the mark
    // would otherwise step over the urgent byte, and the system then forgets it.
    int readChunk(std::vector<uint8_t>& out, bool& endsAtMark,
                  std::vector<uint8_t>* urgentBefore = nullptr) override;
    // Bytes waiting in the receive buffer (without reading the socket).
    int buffered() const override { return static_cast<int>(fill_ - pos_); }
    // Discards the unread bytes.
    void purgeInput() override { pos_ = fill_ = 0; }
    // True when the next byte read is the first after the urgent mark.
    bool atUrgentMark() const { return atMark_ && pos_ == fill_; }
    // Bytes that can be read now without waiting (reads the socket when the buffer is empty):
    // the count, or kLost.
    int queryInput();
    int checkCarrier() override {
        queryInput();
        return 0;
    }  // the carrier is always present
    // Rlogin: the urgent bytes available now (usually one).
    std::vector<uint8_t> readUrgent() override;

    // Sends or queues all bytes in order: 0, or −1 when the channel is closed or failed.
    int write(std::span<const uint8_t> bytes) override;
    std::size_t queued() const override { return queue_.size() - queueHead_; }

    // Read notifications can be paused while another reader (a transfer) takes the stream.
    void setReadNotifications(bool on) override;
    // While on, every received segment is acknowledged at once. A transfer's host writes its
    // packets in pieces (a pseudo-terminal's read size); with Nagle's algorithm on the host's
    // socket the last piece waits for our acknowledgement of the first, which the system would
    // otherwise delay (up to 40 ms) hoping to carry it on our next answer.
    void setQuickAck(bool on) override;
    void acknowledgeReceived() override;
    bool mayHoldMore() const override { return !lastShort_ || pos_ < fill_; }
    void close() override;

  private:
    void onWritable();
    void quickAck();
    void lose();
    bool flush();  // false after a hard error
    int fd_ = -1;
    bool rlogin_ = false;
    bool quickAck_ = false;
    bool ackOwed_ = false;    // data was read in quick-ack mode and nothing was sent since
    bool lastShort_ = false;  // the last recv did not fill the buffer: the socket was empty
    std::vector<uint8_t> rbuf_;
    std::size_t pos_ = 0, fill_ = 0;
    bool atMark_ = false;
    std::vector<uint8_t> queue_;
    std::size_t queueHead_ = 0;
    bool backlog_ = false;  // the socket refused bytes since the queue was last empty
    std::unique_ptr<QSocketNotifier> readN_, writeN_, exceptN_;
};

}  // namespace orv::session
