#include "session/SocketChannel.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orv::session {

namespace {
bool wouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }
}  // namespace

SocketChannel::SocketChannel(QObject* parent) : HostChannel(parent) {}

SocketChannel::~SocketChannel() { close(); }

void SocketChannel::attach(int fd, bool rlogin) {
    close();
    fd_ = fd;
    rlogin_ = rlogin;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!rlogin) ::setsockopt(fd_, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
    int size = 0;
    socklen_t len = sizeof size;
    if (::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, &len) != 0 || size < 1) size = 4096;
    rbuf_.assign(static_cast<std::size_t>(size), 0);
    pos_ = fill_ = 0;
    atMark_ = false;
    queue_.clear();
    queueHead_ = 0;
    backlog_ = false;

    readN_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readN_.get(), &QSocketNotifier::activated, this, [this] { emit readyRead(); });
    writeN_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writeN_->setEnabled(false);
    connect(writeN_.get(), &QSocketNotifier::activated, this, [this] { onWritable(); });
    if (rlogin) {
        exceptN_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Exception);
        connect(exceptN_.get(), &QSocketNotifier::activated, this, [this] { emit urgentData(); });
    }
}

int SocketChannel::read(uint8_t* dst, int max) {
    if (fd_ < 0 || max <= 0) return 0;
    int delivered = 0;
    while (delivered < max) {
        if (pos_ == fill_) {
            if (delivered > 0) break;  // one recv per call keeps the urgent mark at a boundary
            ssize_t n = ::recv(fd_, rbuf_.data(), rbuf_.size(), 0);
            if (n < 0) {
                if (wouldBlock(errno)) return delivered;
                return kLost;
            }
            if (n == 0) return kLost;  // the peer closed
            ackOwed_ = quickAck_;
            lastShort_ = static_cast<std::size_t>(n) < rbuf_.size();
            pos_ = 0;
            fill_ = static_cast<std::size_t>(n);
            if (rlogin_) {
                int mark = 0;
                atMark_ = ::ioctl(fd_, SIOCATMARK, &mark) == 0 && mark != 0;
            }
        }
        const std::size_t take =
            std::min<std::size_t>(fill_ - pos_, static_cast<std::size_t>(max - delivered));
        std::copy_n(rbuf_.data() + pos_, take, dst + delivered);
        pos_ += take;
        delivered += static_cast<int>(take);
    }
    return delivered;
}

int SocketChannel::queryInput() {
    if (fd_ < 0) return 0;
    if (pos_ < fill_) return static_cast<int>(fill_ - pos_);
    uint8_t probe;
    const int n = read(&probe, 1);
    if (n <= 0) return n;
    --pos_;  // put it back
    return static_cast<int>(fill_ - pos_);
}

int SocketChannel::readChunk(std::vector<uint8_t>& out, bool& endsAtMark,
                             std::vector<uint8_t>* urgentBefore) {
    endsAtMark = false;
    if (fd_ < 0) return 0;
    if (pos_ == fill_ && rlogin_ && urgentBefore) {
        int mark = 0;
        if (::ioctl(fd_, SIOCATMARK, &mark) == 0 && mark != 0) {
            const auto urgent = readUrgent();
            urgentBefore->insert(urgentBefore->end(), urgent.begin(), urgent.end());
        }
    }
    if (pos_ == fill_) {
        uint8_t probe;
        int n = read(&probe, 1);  // one recv into the buffer
        if (n <= 0) return n;
        --pos_;
    }
    const std::size_t n = fill_ - pos_;
    out.insert(out.end(), rbuf_.begin() + static_cast<long>(pos_),
               rbuf_.begin() + static_cast<long>(fill_));
    pos_ = fill_;
    endsAtMark = atMark_;
    return static_cast<int>(n);
}

std::vector<uint8_t> SocketChannel::readUrgent() {
    std::vector<uint8_t> bytes;
    if (fd_ < 0) return bytes;
    for (;;) {
        uint8_t b = 0;
        if (::recv(fd_, &b, 1, MSG_OOB) != 1) break;
        bytes.push_back(b);
    }
    return bytes;
}

int SocketChannel::write(std::span<const uint8_t> bytes) {
    if (fd_ < 0) return -1;
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    return flush() ? 0 : -1;
}

bool SocketChannel::flush() {
    while (queueHead_ < queue_.size()) {
        ssize_t n =
            ::send(fd_, queue_.data() + queueHead_, queue_.size() - queueHead_, MSG_NOSIGNAL);
        if (n < 0) {
            if (wouldBlock(errno)) {
                // Wait for the socket to take more. What was sent is dropped from the front, so
                // a queue that never quite empties does not keep growing.
                if (queueHead_ >= kSendQueueLimit / 4) {
                    queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(queueHead_));
                    queueHead_ = 0;
                }
                backlog_ = true;
                writeN_->setEnabled(true);
                return true;
            }
            lose();
            return false;
        }
        queueHead_ += static_cast<std::size_t>(n);
        if (n > 0) ackOwed_ = false;  // the segment carries the acknowledgement
    }
    queue_.clear();
    queueHead_ = 0;
    if (writeN_) writeN_->setEnabled(false);
    if (backlog_) {
        backlog_ = false;
        emit drained();
    }
    return true;
}

void SocketChannel::onWritable() {
    if (fd_ >= 0) flush();
}

void SocketChannel::acknowledgeReceived() {
    if (!ackOwed_ || fd_ < 0) return;
    ackOwed_ = false;
    quickAck();
}

// The system leaves quick-acknowledgement mode by itself, so it is asked again after each read
// that no answer followed.
void SocketChannel::quickAck() {
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

void SocketChannel::setQuickAck(bool on) {
    quickAck_ = on;
    if (on && fd_ >= 0) quickAck();
}

void SocketChannel::setReadNotifications(bool on) {
    if (readN_) readN_->setEnabled(on);
}

void SocketChannel::lose() {
    close();
    emit connectionLost();
}

void SocketChannel::close() {
    readN_.reset();
    writeN_.reset();
    exceptN_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    queue_.clear();
    queueHead_ = 0;
    backlog_ = false;
}

}  // namespace orv::session
