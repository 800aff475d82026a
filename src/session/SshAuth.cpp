// The authentication steps of SshHandshake, in OpenSSH's order: the agent, the identity file or
// the default keys, keyboard-interactive, the password.
#include <libssh/libssh.h>

#include <QFile>
#include <cstdlib>

#include "session/SshHandshake.h"

namespace orv::session {

namespace {

constexpr int kTries = 3;  // passphrases, passwords and keyboard-interactive rounds

// Whether a private key file needs a passphrase: PEM keys say so in a header, OpenSSH keys name
// their cipher ("none" when clear).
bool keyIsEncrypted(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = f.read(64 * 1024);
    if (text.contains("ENCRYPTED")) return true;
    const QByteArray begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    const int from = text.indexOf(begin);
    const int to = text.indexOf("-----END OPENSSH PRIVATE KEY-----");
    if (from < 0 || to < 0) return false;
    const QByteArray blob =
        QByteArray::fromBase64(text.mid(from + begin.size(), to - from - begin.size()));
    const QByteArray magic("openssh-key-v1\0", 15);
    if (!blob.startsWith(magic) || blob.size() < magic.size() + 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(blob.constData()) + magic.size();
    const int len = (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    return blob.mid(magic.size() + 4, len) != "none";
}

}  // namespace

void SshHandshake::refreshMethods() { methods_ = ssh_userauth_list(session_, nullptr); }

QString SshHandshake::noAuthMessage() const {
    QStringList offered;
    if (methods_ & SSH_AUTH_METHOD_PUBLICKEY) offered << "publickey";
    if (methods_ & SSH_AUTH_METHOD_INTERACTIVE) offered << "keyboard-interactive";
    if (methods_ & SSH_AUTH_METHOD_PASSWORD) offered << "password";
    if (methods_ & SSH_AUTH_METHOD_HOSTBASED) offered << "hostbased";
    if (methods_ & SSH_AUTH_METHOD_GSSAPI_MIC) offered << "gssapi-with-mic";
    QString text = QString("No accepted authentication for %1 on %2 (the server offers: %3).")
                       .arg(QString::fromStdString(target_.user), hostText(),
                            offered.isEmpty() ? QString("none") : offered.join(", "));
    if (!notes_.isEmpty()) text += " " + notes_.join(" ");
    return text;
}

// The result of an authentication call: true to go on at once (to onDenied when the method was
// not accepted), false to wait.
bool SshHandshake::authenticated(int rc, Step onDenied) {
    switch (rc) {
        case SSH_AUTH_AGAIN:
            return false;
        case SSH_AUTH_SUCCESS:
            freeKeys();
            emit progress("Opening the session");
            step_ = Step::OpenChannel;
            return true;
        case SSH_AUTH_DENIED:
        case SSH_AUTH_PARTIAL:
            refreshMethods();
            step_ = onDenied;
            return true;
        default:
            fail(QString("The authentication with %1 failed: %2")
                     .arg(hostText(), QString::fromLocal8Bit(ssh_get_error(session_))));
            return false;
    }
}

bool SshHandshake::stepAgent() {
    const char* sock = std::getenv("SSH_AUTH_SOCK");
    if (!(methods_ & SSH_AUTH_METHOD_PUBLICKEY) || !sock || !*sock) {
        step_ = Step::NextKey;
        return true;
    }
    return authenticated(ssh_userauth_agent(session_, nullptr), Step::NextKey);
}

bool SshHandshake::stepNextKey() {
    freeKeys();
    passphraseTries_ = 0;
    if (!(methods_ & SSH_AUTH_METHOD_PUBLICKEY) || keyIndex_ >= keys_.size()) {
        step_ = Step::Kbdint;
        return true;
    }
    const std::string& path = keys_[keyIndex_];
    if (!QFile::exists(QString::fromStdString(path))) {
        notes_ << QString("The identity file %1 does not exist.").arg(QString::fromStdString(path));
        ++keyIndex_;
        return true;
    }
    const std::string pubPath = path + ".pub";
    if (QFile::exists(QString::fromStdString(pubPath)))
        ssh_pki_import_pubkey_file(pubPath.c_str(), &pub_);
    // Without its public half the key is read first (perhaps with its passphrase).
    step_ = pub_ ? Step::OfferKey : Step::LoadKey;
    return true;
}

bool SshHandshake::stepOfferKey() {
    const int rc = ssh_userauth_try_publickey(session_, nullptr, pub_);
    if (rc == SSH_AUTH_SUCCESS) {
        step_ = priv_ ? Step::SignKey : Step::LoadKey;
        return true;
    }
    if (rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL) ++keyIndex_;
    return authenticated(rc, Step::NextKey);
}

bool SshHandshake::stepLoadKey() {
    const std::string& path = keys_[keyIndex_];
    const bool encrypted = keyIsEncrypted(path);
    if (encrypted && !answered_) {
        if (passphraseTries_ >= kTries) {
            notes_ << QString("The passphrase of %1 was not accepted.")
                          .arg(QString::fromStdString(path));
            ++keyIndex_;
            step_ = Step::NextKey;
            return true;
        }
        SshQuestion q;
        q.kind = SshQuestion::Kind::Passphrase;
        q.host = hostText();
        q.prompt = QString("Passphrase for key %1:").arg(QString::fromStdString(path));
        if (passphraseTries_ > 0) q.note = "The passphrase was not accepted.";
        ask(q, Step::AwaitPassphrase);
        return false;
    }
    ssh_key key = nullptr;
    const int rc = ssh_pki_import_privkey_file(path.c_str(), encrypted ? secret_.constData() : "",
                                               nullptr, nullptr, &key);
    wipeSecret();
    if (rc != SSH_OK || !key) {
        if (encrypted) {
            ++passphraseTries_;  // asked again
            return true;
        }
        notes_ << QString("The key %1 could not be read.").arg(QString::fromStdString(path));
        ++keyIndex_;
        step_ = Step::NextKey;
        return true;
    }
    priv_ = key;
    if (!pub_) {
        if (ssh_pki_export_privkey_to_pubkey(priv_, &pub_) != SSH_OK) {
            ++keyIndex_;
            step_ = Step::NextKey;
            return true;
        }
        step_ = Step::OfferKey;
        return true;
    }
    step_ = Step::SignKey;
    return true;
}

bool SshHandshake::stepSignKey() {
    const int rc = ssh_userauth_publickey(session_, nullptr, priv_);
    if (rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL) ++keyIndex_;
    return authenticated(rc, Step::NextKey);
}

bool SshHandshake::stepKbdint() {
    if (kbdintAnswering_) {
        const int n = ssh_userauth_kbdint_getnprompts(session_);
        if (prompt_ < n) {
            char echo = 0;
            const char* text =
                ssh_userauth_kbdint_getprompt(session_, static_cast<unsigned>(prompt_), &echo);
            SshQuestion q;
            q.kind = SshQuestion::Kind::Prompt;
            q.host = hostText();
            q.title = QString::fromUtf8(ssh_userauth_kbdint_getname(session_));
            q.instruction = QString::fromUtf8(ssh_userauth_kbdint_getinstruction(session_));
            q.prompt = QString::fromUtf8(text ? text : "");
            q.echo = echo != 0;
            if (kbdintTries_ > 0) q.note = "The answer was not accepted.";
            ask(q, Step::AwaitKbdint);
            return false;
        }
        kbdintAnswering_ = false;  // every prompt answered: they go now
    }
    if (!(methods_ & SSH_AUTH_METHOD_INTERACTIVE) || kbdintTries_ >= kTries) {
        step_ = Step::AskPassword;
        return true;
    }
    const int rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
    if (rc == SSH_AUTH_INFO) {
        prompt_ = 0;
        kbdintAnswering_ = true;
        return true;
    }
    if (rc == SSH_AUTH_DENIED) {
        ++kbdintTries_;
        if (!notes_.contains("The keyboard-interactive answers were not accepted."))
            notes_ << "The keyboard-interactive answers were not accepted.";
    }
    return authenticated(rc, Step::Kbdint);
}

bool SshHandshake::stepPassword() {
    const int rc = ssh_userauth_password(session_, nullptr, secret_.constData());
    if (rc == SSH_AUTH_AGAIN) return false;
    wipeSecret();
    if (rc == SSH_AUTH_DENIED) {
        ++passwordTries_;
        if (!notes_.contains("The password was not accepted."))
            notes_ << "The password was not accepted.";
    }
    return authenticated(rc, Step::AskPassword);
}

void SshHandshake::freeKeys() {
    if (pub_) ssh_key_free(pub_);
    if (priv_) ssh_key_free(priv_);
    pub_ = priv_ = nullptr;
}

}  // namespace orv::session
