#pragma once
// The channel of an SSH session: the shell channel of an authenticated libssh session, driven
// without blocking on Qt's event loop (its socket watched by QSocketNotifier). Reads take what
// libssh has decrypted (the host's output and its error stream, which a pseudo-terminal merges
// anyway); writes never block: what the channel's window does not take at once waits in a
// bounded send queue, in order. The host's exit status or a closed channel ends the session.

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

    // libssh's channel callback (exit-status).
    void exitStatusReceived(int status) { exitStatus_ = status; }

  private:
    // One non-blocking read of the channel into out: bytes appended, 0, or kLost.
    int pull(std::vector<uint8_t>& out);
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
    std::vector<uint8_t> rbuf_;  // read() serves from here
    std::size_t pos_ = 0;
    std::vector<uint8_t> queue_;
    std::size_t queueHead_ = 0;
    bool backlog_ = false;
    std::unique_ptr<QSocketNotifier> readN_, writeN_;
    // libssh may hold decrypted data the socket no longer signals: looked at again from the
    // event loop after each read.
    QTimer kick_;
};

}  // namespace orv::session
