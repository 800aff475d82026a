#pragma once
// The opening of an SSH session on a connected socket, without blocking and without a thread:
// libssh runs in non-blocking mode and each step is taken again when the socket is ready. Key
// exchange, the host key checked against known_hosts (an unknown key is a question, a changed
// one refuses the connection), authentication in OpenSSH's order (the agent, the identity file
// or the default keys, keyboard-interactive, the password), then the shell channel with its
// pseudo-terminal. Secrets asked for are cleared as soon as libssh has them.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "session/SshQuestion.h"

struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_key_struct;

namespace orv::session {

class SshChannel;

struct SshTarget {
    std::string host;  // as the user named it: the known_hosts lookup uses it
    int port = 22;
    std::string user;      // never empty (the local user when the entry has none)
    std::string identity;  // empty: the default keys of keyFolder
    QString knownHosts;    // the known_hosts file
    QString keyFolder;     // ~/.ssh
    std::string terminalId;
    int columns = 80, rows = 24;
    // How long the server may take to answer a step (the user's time to answer is not counted);
    // 0: no limit.
    int timeoutMs = 0;
};

class SshHandshake : public QObject {
    Q_OBJECT
  public:
    explicit SshHandshake(SshTarget target, QObject* parent = nullptr);
    ~SshHandshake() override;

    // Takes the connected socket (libssh closes it when done with it).
    void start(int fd);
    // The answer to the pending question (a secret is wiped here after use); for HostKey any
    // answer accepts the key.
    void answer(QByteArray& secret);
    // The question is declined: an unknown host key is refused, a passphrase skips its key, a
    // password ends the attempt.
    void decline();
    // After ready(): the open shell channel, with the session it runs on.
    std::unique_ptr<SshChannel> takeChannel();

  signals:
    void progress(const QString& status);
    void question(const orv::session::SshQuestion& question);
    void notice(const QString& text);
    void failed(const QString& message, const QString& caption);
    void ready();

  private:
    enum class Step {
        Connect,
        HostKey,
        AwaitHostKey,
        AuthNone,
        Agent,
        NextKey,
        OfferKey,
        LoadKey,
        AwaitPassphrase,
        SignKey,
        Kbdint,
        AwaitKbdint,
        AskPassword,
        AwaitPassword,
        Password,
        OpenChannel,
        Pty,
        Shell,
        Done,
        Failed,
    };

    void advance();
    bool stepOnce();  // false: wait (for the socket or the user)
    void fail(const QString& message, const QString& caption = "Error");
    void watch();
    void ask(SshQuestion q, Step waiting);
    void wipeSecret();
    QString hostText() const;

    // Steps (SshHandshake.cpp: connection, host key, channel; SshAuth.cpp: authentication).
    bool checkHostKey();
    bool authenticated(int rc, Step onDenied);
    void refreshMethods();
    QString noAuthMessage() const;
    bool stepAgent();
    bool stepNextKey();
    bool stepOfferKey();
    bool stepLoadKey();
    bool stepSignKey();
    bool stepKbdint();
    bool stepPassword();
    void freeKeys();

    SshTarget target_;
    ssh_session_struct* session_ = nullptr;
    ssh_channel_struct* channel_ = nullptr;
    Step step_ = Step::Connect;
    Step asked_ = Step::Connect;  // the waiting step of the pending question
    std::unique_ptr<QSocketNotifier> readN_, writeN_;
    QTimer retry_;
    QTimer deadline_;  // the server's time for the current step
    bool advancing_ = false;

    // Host key
    std::string keyType_, keyBase64_;
    // Authentication
    int methods_ = 0;
    std::vector<std::string> keys_;  // candidate key files, tried in order
    std::size_t keyIndex_ = 0;
    ssh_key_struct* pub_ = nullptr;
    ssh_key_struct* priv_ = nullptr;
    int passphraseTries_ = 0, passwordTries_ = 0, kbdintTries_ = 0;
    int prompt_ = 0;                // keyboard-interactive: the prompt being asked
    bool kbdintAnswering_ = false;  // prompts are being asked before the answers go
    QByteArray secret_;
    bool answered_ = false;  // secret_ holds the user's answer (which may be empty)
    QStringList notes_;      // why methods failed, for the final message
};

}  // namespace orv::session
