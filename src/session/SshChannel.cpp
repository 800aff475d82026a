#include "session/SshChannel.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <algorithm>

namespace orv::session {

namespace {
constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kWriteSize = 32 * 1024;  // one packet's worth at most per call
}  // namespace

struct SshChannel::Callbacks {
    ssh_channel_callbacks_struct cb{};
};

SshChannel::SshChannel(ssh_session_struct* session, ssh_channel_struct* channel, QObject* parent)
    : HostChannel(parent),
      session_(session),
      channel_(channel),
      callbacks_(std::make_unique<Callbacks>()) {
    ssh_callbacks_init(&callbacks_->cb);
    callbacks_->cb.userdata = this;
    callbacks_->cb.channel_exit_status_function = [](ssh_session, ssh_channel, int status,
                                                     void* self) {
        static_cast<SshChannel*>(self)->exitStatusReceived(status);
    };
    ssh_set_channel_callbacks(channel_, &callbacks_->cb);

    const int fd = ssh_get_fd(session_);
    readN_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readN_.get(), &QSocketNotifier::activated, this, [this] { onSocket(); });
    writeN_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    writeN_->setEnabled(false);
    connect(writeN_.get(), &QSocketNotifier::activated, this, [this] {
        if (!session_) return;
        ssh_blocking_flush(session_, 0);
        flush();
    });
    kick_.setSingleShot(true);
    kick_.setInterval(0);
    connect(&kick_, &QTimer::timeout, this, [this] {
        if (!channel_ || !readOn_) return;
        // Positive: data waits; SSH_EOF or SSH_ERROR: the read reports the end.
        if (ssh_channel_poll(channel_, 0) != 0 || ssh_channel_poll(channel_, 1) != 0 || hostGone())
            emit readyRead();
    });
    // What arrived with the last handshake packets is already in libssh's buffers.
    kick();
}

SshChannel::~SshChannel() { close(); }

void SshChannel::kick() {
    if (readOn_) kick_.start();
}

bool SshChannel::hostGone() const {
    return !channel_ || exitStatus_ || ssh_channel_is_eof(channel_) ||
           ssh_channel_is_closed(channel_) || !ssh_is_connected(session_);
}

int SshChannel::pull(std::vector<uint8_t>& out) {
    if (!channel_) return kLost;
    const std::size_t at = out.size();
    out.resize(at + kReadSize);
    int n = ssh_channel_read_nonblocking(channel_, out.data() + at, kReadSize, 0);
    if (n == 0 || n == SSH_EOF)  // the error stream (merged by the pseudo-terminal, mostly empty)
        n = ssh_channel_read_nonblocking(channel_, out.data() + at, kReadSize, 1);
    // Reading may have taken in a window adjustment the send queue waits for.
    if (queued() > 0) flush();
    if (n > 0) {
        out.resize(at + static_cast<std::size_t>(n));
        kick();
        return n;
    }
    out.resize(at);
    if (n == SSH_ERROR || n == SSH_EOF || hostGone()) return kLost;
    return 0;
}

int SshChannel::read(uint8_t* dst, int max) {
    if (!channel_ || max <= 0) return 0;
    if (pos_ == rbuf_.size()) {
        rbuf_.clear();
        pos_ = 0;
        const int n = pull(rbuf_);
        if (n <= 0) return n;
    }
    const std::size_t take = std::min<std::size_t>(rbuf_.size() - pos_, static_cast<size_t>(max));
    std::copy_n(rbuf_.data() + pos_, take, dst);
    pos_ += take;
    return static_cast<int>(take);
}

int SshChannel::readChunk(std::vector<uint8_t>& out, bool& endsAtMark,
                          std::vector<uint8_t>* /*urgentBefore*/) {
    endsAtMark = false;
    if (!channel_) return 0;
    if (pos_ < rbuf_.size()) {
        const std::size_t n = rbuf_.size() - pos_;
        out.insert(out.end(), rbuf_.begin() + static_cast<long>(pos_), rbuf_.end());
        rbuf_.clear();
        pos_ = 0;
        return static_cast<int>(n);
    }
    return pull(out);
}

void SshChannel::purgeInput() {
    rbuf_.clear();
    pos_ = 0;
}

int SshChannel::write(std::span<const uint8_t> bytes) {
    if (!channel_) return -1;
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    flush();
    return channel_ ? 0 : -1;
}

// Hands the queue to the channel as far as the host's window allows; the rest waits for a
// window adjustment, which arrives on the socket.
void SshChannel::flush() {
    while (channel_ && queueHead_ < queue_.size()) {
        const std::size_t len = std::min(queue_.size() - queueHead_, kWriteSize);
        const int n =
            ssh_channel_write(channel_, queue_.data() + queueHead_, static_cast<uint32_t>(len));
        if (n == SSH_ERROR) {
            lose();
            return;
        }
        if (n == 0) break;
        queueHead_ += static_cast<std::size_t>(n);
    }
    if (!channel_) return;
    if (queueHead_ == queue_.size()) {
        queue_.clear();
        queueHead_ = 0;
        if (backlog_) {
            backlog_ = false;
            emit drained();
        }
    } else {
        backlog_ = true;
        if (queueHead_ >= kSendQueueLimit / 4) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(queueHead_));
            queueHead_ = 0;
        }
    }
    updateWriteWatch();
}

void SshChannel::updateWriteWatch() {
    if (writeN_ && session_)
        writeN_->setEnabled((ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0);
}

void SshChannel::onSocket() {
    if (!channel_) return;
    if (queued() > 0) flush();  // a window adjustment may have come
    if (!channel_) return;
    if (readOn_) {
        emit readyRead();
        return;
    }
    // Reading is paused: libssh still takes in what the socket holds (bounded by the window
    // the channel grants), so the notifier does not fire again and again for it.
    if (ssh_channel_poll(channel_, 0) == SSH_ERROR || !ssh_is_connected(session_)) lose();
}

void SshChannel::setReadNotifications(bool on) {
    readOn_ = on;
    if (on)
        kick();
    else
        kick_.stop();
}

void SshChannel::terminalResized(int columns, int rows) {
    if (channel_) ssh_channel_change_pty_size(channel_, columns, rows);
    updateWriteWatch();
}

QString SshChannel::lostReason() const {
    if (exitStatus_) return QString("The host's shell ended with exit status %1").arg(*exitStatus_);
    return {};
}

void SshChannel::lose() {
    close();
    emit connectionLost();
}

void SshChannel::close() {
    readN_.reset();
    writeN_.reset();
    kick_.stop();
    if (channel_) {
        ssh_remove_channel_callbacks(channel_, &callbacks_->cb);
        if (ssh_channel_is_open(channel_)) ssh_channel_close(channel_);
        ssh_channel_free(channel_);
        channel_ = nullptr;
    }
    if (session_) {
        ssh_disconnect(session_);
        ssh_free(session_);
        session_ = nullptr;
    }
    queue_.clear();
    queueHead_ = 0;
    backlog_ = false;
    rbuf_.clear();
    pos_ = 0;
}

}  // namespace orv::session
