#include "session/SshChannel.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <algorithm>

namespace orv::session {

namespace {
constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kWriteSize = 32 * 1024;  // one packet's worth at most per call
// Decoded bytes held here at most; beyond it libssh keeps them and the host's window shuts.
constexpr std::size_t kHoldLimit = 1024 * 1024;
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
    callbacks_->cb.channel_data_function = [](ssh_session, ssh_channel, void* data, uint32_t len,
                                              int /*is_stderr*/, void* self) {
        return static_cast<SshChannel*>(self)->dataArrived(data, len);
    };
    callbacks_->cb.channel_exit_status_function = [](ssh_session, ssh_channel, int status,
                                                     void* self) {
        static_cast<SshChannel*>(self)->exitStatusReceived(status);
    };
    ssh_set_channel_callbacks(channel_, &callbacks_->cb);
    scratch_.resize(kReadSize);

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
    // libssh takes in the host's window adjustments and writes its own buffer during calls of
    // its own, which the socket does not always signal: a backlog is looked at now and then.
    backlogTimer_.setInterval(50);
    connect(&backlogTimer_, &QTimer::timeout, this, [this] {
        if (!session_) return;
        ssh_blocking_flush(session_, 0);
        flush();
    });
    kick_.setSingleShot(true);
    connect(&kick_, &QTimer::timeout, this, [this] {
        if (channel_ && readOn_ && (buffered() > 0 || leftover_ || hostGone())) emit readyRead();
    });
    // What arrived with the last handshake packets is already in libssh's buffers.
    leftover_ = true;
    kick();
}

SshChannel::~SshChannel() { close(); }

void SshChannel::kick() {
    if (readOn_ && !kick_.isActive()) kick_.start(0);
}

bool SshChannel::hostGone() const {
    return !channel_ || exitStatus_ || ssh_channel_is_eof(channel_) ||
           ssh_channel_is_closed(channel_) || !ssh_is_connected(session_);
}

// Called by libssh inside any of its calls that takes packets in.
int SshChannel::dataArrived(const void* data, uint32_t len) {
    if (!readOn_ || buffered() >= static_cast<int>(kHoldLimit)) {
        leftover_ = true;
        return 0;
    }
    if (pos_ == rbuf_.size()) {
        rbuf_.clear();
        pos_ = 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    rbuf_.insert(rbuf_.end(), bytes, bytes + len);
    kick();
    return static_cast<int>(len);
}

int SshChannel::fill() {
    if (!channel_) return kLost;
    if (buffered() > 0) return buffered();
    rbuf_.clear();
    pos_ = 0;
    // Bytes libssh kept (declined while reading was paused) come first; with none, the call
    // takes packets in, which the data callback puts into rbuf_.
    for (int stream : {0, 1}) {
        const int n = ssh_channel_read_nonblocking(channel_, scratch_.data(),
                                                   static_cast<uint32_t>(scratch_.size()), stream);
        if (n > 0) {
            rbuf_.insert(rbuf_.begin(), scratch_.begin(), scratch_.begin() + n);
            kick();  // there may be more of them
            return buffered();
        }
        if (n == SSH_ERROR) return kLost;
        if (buffered() > 0) return buffered();
    }
    leftover_ = false;
    // Reading may have taken in a window adjustment the send queue waits for, and may have
    // left a window adjustment of ours in libssh's buffer.
    if (queued() > 0)
        flush();
    else
        updateWriteWatch();
    if (!channel_ || exitStatus_ || ssh_channel_is_closed(channel_) || !ssh_is_connected(session_))
        return kLost;
    if (ssh_channel_is_eof(channel_)) {
        // The host's exit status and the channel's close follow its end of data: the session
        // ends on them (a second at most), so the exit status is known. libssh's reads stop
        // taking packets in after the end of data; asking for the exit status still does.
        ssh_channel_get_exit_status(channel_);
        if (exitStatus_ || ssh_channel_is_closed(channel_) || !ssh_is_connected(session_))
            return kLost;
        if (!eofSince_.isValid()) eofSince_.start();
        if (eofSince_.elapsed() > 1000) return kLost;
        if (readOn_) kick_.start(20);
    }
    return 0;
}

int SshChannel::read(uint8_t* dst, int max) {
    if (!channel_ || max <= 0) return 0;
    const int n = fill();
    if (n <= 0) return n;
    const std::size_t take =
        std::min<std::size_t>(static_cast<std::size_t>(n), static_cast<std::size_t>(max));
    std::copy_n(rbuf_.data() + pos_, take, dst);
    pos_ += take;
    return static_cast<int>(take);
}

int SshChannel::readChunk(std::vector<uint8_t>& out, bool& endsAtMark,
                          std::vector<uint8_t>* /*urgentBefore*/) {
    endsAtMark = false;
    if (!channel_) return 0;
    const int n = fill();
    if (n <= 0) return n;
    out.insert(out.end(), rbuf_.begin() + static_cast<long>(pos_), rbuf_.end());
    rbuf_.clear();
    pos_ = 0;
    return n;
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
// window adjustment.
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
    if (!writeN_ || !session_) return;
    const bool pending = (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0;
    writeN_->setEnabled(pending);
    if (pending || queued() > 0) {
        if (!backlogTimer_.isActive()) backlogTimer_.start();
    } else {
        backlogTimer_.stop();
    }
}

void SshChannel::onSocket() {
    if (!channel_) return;
    if (queued() > 0) flush();  // a window adjustment may have come
    if (channel_ && readOn_) emit readyRead();
}

// While reading is paused the socket is not watched: what the host sends waits in the socket
// and in libssh (its window shut), and the backlog timer still takes window adjustments in.
void SshChannel::setReadNotifications(bool on) {
    readOn_ = on;
    if (readN_) readN_->setEnabled(on);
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
    backlogTimer_.stop();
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
