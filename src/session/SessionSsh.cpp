// SSH sessions: the handshake and authentication on the connected socket, then the channel.
#include <QDir>

#include "session/KnownHosts.h"
#include "session/Session.h"
#include "session/SshChannel.h"
#include "session/SshHandshake.h"

namespace orv::session {

void Session::startSsh(int fd) {
    stopSsh();
    SshTarget target;
    target.host = std::string(book::textOf(entry_.host_address));
    target.port = entry_.port == 0 ? 22 : entry_.port;
    target.user =
        entry_.ext.ssh.user.empty() ? config_.localUser.toStdString() : entry_.ext.ssh.user;
    target.identity = entry_.ext.ssh.identity;
    if (target.identity.starts_with("~/"))
        target.identity = QDir::homePath().toStdString() + target.identity.substr(1);
    target.knownHosts =
        config_.sshKnownHosts.isEmpty() ? KnownHosts::userFile() : config_.sshKnownHosts;
    target.keyFolder = QDir::homePath() + "/.ssh";
    target.terminalId = std::string(book::textOf(entry_.terminal_id));
    if (target.terminalId.empty()) target.terminalId = "vt100";
    target.columns = terminal_->screen().columns();
    target.rows = terminal_->screen().rows();
    target.timeoutMs = config_.connectTimeoutMs;

    ssh_ = new SshHandshake(std::move(target), this);
    connect(ssh_, &SshHandshake::progress, this,
            [this](const QString& status) { emit progress(cm_.hostName(), status); });
    connect(ssh_, &SshHandshake::notice, this, &Session::notice);
    connect(ssh_, &SshHandshake::question, this, &Session::sshQuestion);
    connect(ssh_, &SshHandshake::failed, this,
            [this](const QString& message, const QString& caption) {
                stopSsh();
                restoreCorrected();
                emit connectFailed(message, caption);
            });
    connect(ssh_, &SshHandshake::ready, this, [this] {
        std::unique_ptr<HostChannel> channel = ssh_->takeChannel();
        stopSsh();
        attachChannel(std::move(channel), cm_.hostName());
    });
    ssh_->start(fd);
}

// The handshake may be the caller (a signal it emitted): it goes from the event loop.
void Session::stopSsh() {
    if (!ssh_) return;
    ssh_->disconnect(this);
    ssh_->deleteLater();
    ssh_ = nullptr;
}

void Session::answerSsh(const QString& answer) {
    if (!ssh_) return;
    QByteArray secret = answer.toUtf8();
    ssh_->answer(secret);  // wiped there
}

void Session::cancelSsh() {
    if (ssh_) ssh_->decline();
}

}  // namespace orv::session
