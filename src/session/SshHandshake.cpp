/*
 * Runs the opening of an SSH session as a state machine on one non-blocking libssh session.
 * start() sets the session options, gathers candidate key files and watches the socket, then calls
 * advance(). advance() repeats stepOnce() until a step must wait, and watch() then sets the
 * notifiers and timers for the step it stopped on. A step that needs the user calls ask(), which
 * parks step_ on an Await step until answer() or decline() picks the next step and schedules
 * advance() again. fail() and the Shell step end the run, and only after Done does takeChannel()
 * hand the session and channel to an SshChannel.
 */
#include "session/SshHandshake.h"

#include <libssh/libssh.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>

#include "session/KnownHosts.h"
#include "session/SshChannel.h"

namespace orv::session {

namespace {

// How OpenSSH names key types in its messages.
QString keyTypeText(const std::string& type) {
    // Exact names map to short labels, and any "ecdsa-" prefix gives ECDSA (for example
    // "ecdsa-sha2-nistp256" becomes "ECDSA"); any other type is shown as libssh named it.
    if (type == "ssh-ed25519") return "ED25519";
    if (type.starts_with("ecdsa-")) return "ECDSA";
    if (type == "ssh-rsa") return "RSA";
    if (type == "ssh-dss") return "DSA";
    return QString::fromStdString(type);
}

}  // namespace

// retry_ repeats every 100 ms while a step waits on the socket; deadline_ is single-shot, and when
// it fires the handshake fails with a timeout message.
SshHandshake::SshHandshake(SshTarget target, QObject* parent)
    : QObject(parent), target_(std::move(target)) {
    // libssh may leave a step half done with nothing more to come on the socket (data it already
    // read): a slow timer takes the step again.
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, [this] { advance(); });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this,
            [this] { fail(QString("The SSH server %1 did not answer in time").arg(hostText())); });
}

// The channel is freed before the session it belongs to. After takeChannel() both pointers are
// null, so a handed-over session is not freed here.
SshHandshake::~SshHandshake() {
    wipeSecret();
    freeKeys();
    readN_.reset();
    writeN_.reset();
    if (channel_) ssh_channel_free(channel_);
    if (session_) {
        ssh_disconnect(session_);
        ssh_free(session_);
    }
}

QString SshHandshake::hostText() const {
    return QString::fromStdString(KnownHosts::lookupName(target_.host, target_.port));
}

// If ssh_new() fails, libssh never received the descriptor, so it is closed here before failing.
void SshHandshake::start(int fd) {
    session_ = ssh_new();
    if (!session_) {
        ::close(fd);
        fail("Cannot start an SSH session (out of memory)");
        return;
    }
    socket_t s = fd;
    // ssh_options_set reads each value through a pointer, so the flag and the port need named
    // variables; SSH_OPTIONS_PORT reads an unsigned int.
    const bool no = false;
    const unsigned int port = static_cast<unsigned int>(target_.port);
    // Kept as a local QByteArray so that constData() stays valid while the option is set.
    const QByteArray known = target_.knownHosts.toLocal8Bit();
    ssh_options_set(session_, SSH_OPTIONS_FD, &s);
    ssh_options_set(session_, SSH_OPTIONS_HOST, target_.host.c_str());
    ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session_, SSH_OPTIONS_USER, target_.user.c_str());
    // The host key algorithms known for this host are preferred, as ssh does.
    ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, known.constData());
    // The entry says where to go; ~/.ssh/config is not read.
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
    // In non-blocking mode each libssh step returns SSH_AGAIN instead of waiting, and stepOnce()
    // reports that as a wait.
    ssh_set_blocking(session_, 0);

    // With no identity file, only the default keys that exist are tried, in the order id_rsa,
    // id_ecdsa, id_ed25519. A named identity is taken without checking that it exists.
    if (target_.identity.empty()) {
        for (const char* name : {"id_rsa", "id_ecdsa", "id_ed25519"}) {
            const QString path = target_.keyFolder + "/" + name;
            if (QFile::exists(path)) keys_.push_back(path.toStdString());
        }
    } else {
        keys_.push_back(target_.identity);
    }

    readN_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readN_.get(), &QSocketNotifier::activated, this, [this] { advance(); });
    writeN_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(writeN_.get(), &QSocketNotifier::activated, this, [this] { advance(); });
    emit progress("Negotiating the SSH connection");
    // The first call starts at Step::Connect.
    advance();
}

void SshHandshake::advance() {
    // A nested call returns at once, and the outer loop goes on from whatever step the nested
    // handler set.
    if (advancing_) return;  // a signal handler answered from inside a step
    advancing_ = true;
    // Each true return means step_ has moved on and the new step can run at once.
    while (stepOnce()) {
    }
    advancing_ = false;
    // Called after the loop so that the notifiers and timers match the step where the run stopped.
    watch();
}

// The socket is watched only while libssh waits for it, not while the user is asked.
void SshHandshake::watch() {
    const bool waitingForSocket = step_ != Step::AwaitHostKey && step_ != Step::AwaitPassphrase &&
                                  step_ != Step::AwaitKbdint && step_ != Step::AwaitPassword &&
                                  step_ != Step::Done && step_ != Step::Failed;
    if (readN_) readN_->setEnabled(waitingForSocket);
    // A writable socket is nearly always ready, so write readiness is only watched while libssh
    // reports output pending.
    if (writeN_)
        writeN_->setEnabled(waitingForSocket && session_ &&
                            (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0);
    if (waitingForSocket) {
        retry_.start();
        // The deadline is only started when it is idle, so it is not reset between socket steps.
        // With timeoutMs 10000, every step from the start, or from the user's last answer, must
        // finish within the same 10 s.
        if (!deadline_.isActive() && target_.timeoutMs > 0) deadline_.start(target_.timeoutMs);
    } else {
        retry_.stop();
        deadline_.stop();  // the clock restarts when the user has answered
    }
}

bool SshHandshake::stepOnce() {
    switch (step_) {
        case Step::Connect: {
            const int rc = ssh_connect(session_);
            if (rc == SSH_AGAIN) return false;
            if (rc != SSH_OK) {
                fail(QString("The SSH connection to %1 failed: %2")
                         .arg(hostText(), QString::fromLocal8Bit(ssh_get_error(session_))));
                return false;
            }
            step_ = Step::HostKey;
            return true;
        }
        case Step::HostKey:
            return checkHostKey();
        case Step::AuthNone: {
            emit progress("Authenticating");
            // The "none" method is tried first; its result and the step to take when it is denied
            // go to authenticated().
            return authenticated(ssh_userauth_none(session_, nullptr), Step::Agent);
        }
        case Step::Agent:
            return stepAgent();
        case Step::NextKey:
            return stepNextKey();
        case Step::OfferKey:
            return stepOfferKey();
        case Step::LoadKey:
            return stepLoadKey();
        case Step::SignKey:
            return stepSignKey();
        case Step::Kbdint:
            return stepKbdint();
        case Step::AskPassword: {
            // With passwordTries_ at 3 or more, or with the password method missing from methods_,
            // the run ends with the summary from noAuthMessage().
            if (!(methods_ & SSH_AUTH_METHOD_PASSWORD) || passwordTries_ >= 3) {
                fail(noAuthMessage());
                return false;
            }
            SshQuestion q;
            q.kind = SshQuestion::Kind::Password;
            q.host = hostText();
            q.prompt = QString("Password for %1@%2:")
                           .arg(QString::fromStdString(target_.user),
                                QString::fromStdString(target_.host));
            // The note appears only on a repeat question, after a password was refused.
            if (passwordTries_ > 0) q.note = "The password was not accepted.";
            ask(q, Step::AwaitPassword);
            return false;
        }
        case Step::Password:
            return stepPassword();
        case Step::OpenChannel: {
            // The channel is created once and kept across SSH_AGAIN returns, so a retry goes on
            // opening the same channel.
            if (!channel_) channel_ = ssh_channel_new(session_);
            const int rc = channel_ ? ssh_channel_open_session(channel_) : SSH_ERROR;
            if (rc == SSH_AGAIN) return false;
            if (rc != SSH_OK) {
                fail(QString("The server %1 refused the session channel: %2")
                         .arg(hostText(), QString::fromLocal8Bit(ssh_get_error(session_))));
                return false;
            }
            step_ = Step::Pty;
            return true;
        }
        case Step::Pty: {
            // The pseudo-terminal takes the terminal name and size from the target.
            const int rc = ssh_channel_request_pty_size(channel_, target_.terminalId.c_str(),
                                                        target_.columns, target_.rows);
            if (rc == SSH_AGAIN) return false;
            if (rc != SSH_OK) {
                fail(QString("The server %1 refused a terminal for the session: %2")
                         .arg(hostText(), QString::fromLocal8Bit(ssh_get_error(session_))));
                return false;
            }
            step_ = Step::Shell;
            return true;
        }
        case Step::Shell: {
            const int rc = ssh_channel_request_shell(channel_);
            if (rc == SSH_AGAIN) return false;
            if (rc != SSH_OK) {
                fail(QString("The server %1 refused to start a shell: %2")
                         .arg(hostText(), QString::fromLocal8Bit(ssh_get_error(session_))));
                return false;
            }
            // The notifiers are dropped and the timers stopped so that the handshake no longer
            // reacts to the socket; the SshChannel made by takeChannel() watches the socket from
            // then on. Returning false ends the loop.
            step_ = Step::Done;
            readN_.reset();
            writeN_.reset();
            retry_.stop();
            deadline_.stop();
            emit ready();
            return false;
        }
        default:
            return false;
    }
}

// Reads the server's key and keeps its type and base64 form for a later known_hosts entry.
// Computes a SHA256 fingerprint for messages, frees the key, then decides from the known_hosts
// result.
bool SshHandshake::checkHostKey() {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session_, &key) != SSH_OK || !key) {
        fail(QString("The server %1 sent no host key").arg(hostText()));
        return false;
    }
    char* b64 = nullptr;
    unsigned char* hash = nullptr;
    size_t hashLen = 0;
    keyType_ = ssh_key_type_to_char(ssh_key_type(key));
    QString fingerprint;
    // If the export fails, keyBase64_ keeps its earlier value.
    if (ssh_pki_export_pubkey_base64(key, &b64) == SSH_OK && b64) {
        keyBase64_ = b64;
        ssh_string_free_char(b64);
    }
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == 0) {
        if (char* fp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen)) {
            fingerprint = QString::fromLatin1(fp);
            ssh_string_free_char(fp);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);

    const HostKeyCheck check =
        KnownHosts::check(target_.knownHosts, target_.host, target_.port, keyType_, keyBase64_);
    const QString type = keyTypeText(keyType_);
    switch (check.result) {
        case HostKeyCheck::Result::Known:
            step_ = Step::AuthNone;
            return true;
        case HostKeyCheck::Result::Changed:
            fail(QString("WARNING: the host key of %1 has changed! Someone may be eavesdropping "
                         "on the connection (a man-in-the-middle attack), or the host's key was "
                         "replaced. The %2 key the server sent has the fingerprint %3. The "
                         "connection is refused. If the change is expected, remove the old key "
                         "from %4, line %5, and connect again.")
                     .arg(hostText(), type, fingerprint, target_.knownHosts)
                     .arg(check.line),
                 "Host key changed");
            return false;
        case HostKeyCheck::Result::Revoked:
            fail(QString("The host key of %1 is marked as revoked in %2, line %3. The connection "
                         "is refused.")
                     .arg(hostText(), target_.knownHosts)
                     .arg(check.line),
                 "Host key revoked");
            return false;
        // The key stays in keyType_ and keyBase64_, so answer() can add it once the user accepts.
        case HostKeyCheck::Result::Unknown: {
            SshQuestion q;
            q.kind = SshQuestion::Kind::HostKey;
            q.host = hostText();
            q.keyType = type;
            q.fingerprint = fingerprint;
            q.prompt = QString(
                           "The authenticity of host %1 can't be established.\n%2 key "
                           "fingerprint is %3.\nAre you sure you want to continue connecting?")
                           .arg(hostText(), type, fingerprint);
            ask(q, Step::AwaitHostKey);
            return false;
        }
    }
    // Reached only by a result value outside the cases above.
    return false;
}

// step_ is set before watch(), so the socket and the timers are idle before the question goes out;
// a handler that answers at once sees the Await step.
void SshHandshake::ask(SshQuestion q, Step waiting) {
    step_ = waiting;
    asked_ = waiting;
    watch();
    emit question(q);
}

// step_ is read before anything changes. The caller's buffer is zeroed and emptied once it is
// copied. A host-key answer's content is wiped unused, and if the key cannot be saved, it is only
// reported as a notice.
void SshHandshake::answer(QByteArray& secret) {
    const Step asked = step_;
    wipeSecret();
    secret_ = secret;
    answered_ = true;
    secret.fill('\0');
    secret.clear();
    switch (asked) {
        case Step::AwaitHostKey: {
            wipeSecret();
            QString error;
            if (!KnownHosts::add(target_.knownHosts, target_.host, target_.port, keyType_,
                                 keyBase64_, &error))
                emit notice(error + ": the host key is accepted for this connection only");
            step_ = Step::AuthNone;
            break;
        }
        case Step::AwaitPassphrase:
            step_ = Step::LoadKey;
            break;
        case Step::AwaitKbdint: {
            // libssh gets the answer for prompt number prompt_, the copy is wiped at once, and the
            // next prompt follows.
            ssh_userauth_kbdint_setanswer(session_, static_cast<unsigned>(prompt_),
                                          secret_.constData());
            wipeSecret();
            ++prompt_;
            step_ = Step::Kbdint;  // the next prompt, or the answers go
            break;
        }
        case Step::AwaitPassword:
            step_ = Step::Password;
            break;
        // Without a pending question, the answer is wiped and nothing else happens.
        default:
            wipeSecret();
            return;
    }
    // Scheduled through the event loop so that the steps do not run inside the caller of answer().
    QTimer::singleShot(0, this, [this] { advance(); });
}

void SshHandshake::decline() {
    switch (step_) {
        case Step::AwaitHostKey:
            fail(QString("The host key of %1 was not accepted: the connection is refused")
                     .arg(hostText()));
            return;
        case Step::AwaitPassphrase:
            // The skipped key is recorded in notes_ for the final message, and the next candidate
            // key follows.
            notes_
                << QString("The key %1 was skipped.").arg(QString::fromStdString(keys_[keyIndex_]));
            ++keyIndex_;
            step_ = Step::NextKey;
            break;
        case Step::AwaitKbdint:
            // Declining keyboard-interactive sets kbdintTries_ to 3 and goes on to the password
            // question.
            kbdintTries_ = 3;
            step_ = Step::AskPassword;
            break;
        case Step::AwaitPassword:
            // Declining after a refused password reports why authentication failed; declining the
            // first question counts as a cancelled login.
            if (passwordTries_ > 0)
                fail(noAuthMessage());
            else
                fail(QString("The login to %1 was cancelled").arg(hostText()));
            return;
        default:
            return;
    }
    QTimer::singleShot(0, this, [this] { advance(); });
}

// The bytes are zeroed before clear(), so the released buffer does not keep the secret.
void SshHandshake::wipeSecret() {
    secret_.fill('\0');
    secret_.clear();
    answered_ = false;
}

// Failed is a final state: stepOnce() does nothing there, and the notifiers and timers are
// released so no further step runs.
void SshHandshake::fail(const QString& message, const QString& caption) {
    step_ = Step::Failed;
    wipeSecret();
    readN_.reset();
    writeN_.reset();
    retry_.stop();
    deadline_.stop();
    emit failed(message, caption);
}

// Ownership of the session and the channel moves to the SshChannel, and the pointers are nulled so
// the destructor leaves them alone.
std::unique_ptr<SshChannel> SshHandshake::takeChannel() {
    if (step_ != Step::Done || !channel_) return nullptr;
    auto c = std::make_unique<SshChannel>(session_, channel_);
    session_ = nullptr;
    channel_ = nullptr;
    return c;
}

}  // namespace orv::session
