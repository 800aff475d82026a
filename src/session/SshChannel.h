#pragma once
// The channel of an SSH session: the shell channel of an authenticated libssh session, driven
// without blocking on Qt's event loop (its socket watched by QSocketNotifier). Reads take what
// libssh has decrypted (the host's output and its error stream, which a pseudo-terminal merges
// anyway); writes never block: what the channel's window does not take at once waits in a
// bounded send queue, in order. The host's exit status or a closed channel ends the session.

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "session/HostChannel.h"

struct ssh_session_struct;
struct ssh_channel_struct;

namespace orv::session {

class SshChannel : public HostChannel {
    Q_OBJECT
  public:
    // Takes the session and its open shell channel (with its pseudo-terminal).
    SshChannel(ssh_session_struct* session, ssh_channel_struct* channel, QObject* parent = nullptr);
    ~SshChannel() override;

    bool connected() const override { return channel_ != nullptr; }
    int read(uint8_t* dst, int max) override;
    int readChunk(std::vector<uint8_t>& out, bool& endsAtMark,
                  std::vector<uint8_t>* urgentBefore = nullptr) override;
    int buffered() const override { return static_cast<int>(rbuf_.size() - pos_); }
    void purgeInput() override;

    int write(std::span<const uint8_t> bytes) override;
    std::size_t queued() const override { return queue_.size() - queueHead_; }

    void setReadNotifications(bool on) override;
    void close() override;
    // Sends a window-change request.
    void terminalResized(int columns, int rows) override;
    QString lostReason() const override;

    // libssh's channel callbacks: decoded data (returns the bytes taken), the exit status.
    int dataArrived(const void* data, uint32_t len);
    void exitStatusReceived(int status) { exitStatus_ = status; }

  private:
    // Makes received bytes available in rbuf_: the count there, 0, or kLost.
    int fill();
    bool hostGone() const;
    void onSocket();
    void flush();
    void updateWriteWatch();
    void kick();
    void lose();

    ssh_session_struct* session_ = nullptr;
    ssh_channel_struct* channel_ = nullptr;
    struct Callbacks;
    std::unique_ptr<Callbacks> callbacks_;
    std::optional<int> exitStatus_;
    bool readOn_ = true;
    // What libssh decoded, handed over by the data callback as each packet is taken in (so no
    // decoded byte waits unseen inside libssh); read() and readChunk() serve from here.
    std::vector<uint8_t> rbuf_;
    std::size_t pos_ = 0;
    // The data callback declined bytes (reading paused): libssh keeps them, and the window it
    // grants the host stays shut until they are read.
    bool leftover_ = false;
    std::vector<uint8_t> scratch_;
    std::vector<uint8_t> queue_;
    std::size_t queueHead_ = 0;
    bool backlog_ = false;
    std::unique_ptr<QSocketNotifier> readN_, writeN_;
    QTimer kick_;             // readyRead from the event loop for bytes already taken in
    QTimer backlogTimer_;     // the send queue or libssh's output waits: looked at now and then
    QElapsedTimer eofSince_;  // the host's end of data came this long ago
};

}  // namespace orv::session
