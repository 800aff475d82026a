#pragma once
// A question an SSH connection asks its user: whether to trust an unknown host key, or a secret
// (a key's passphrase, a keyboard-interactive prompt, the password). Asked through
// Session::sshQuestion, answered with Session::answerSsh or Session::cancelSsh.

#include <QMetaType>
#include <QString>

namespace orv::session {

struct SshQuestion {
    enum class Kind { HostKey, Passphrase, Prompt, Password };
    Kind kind = Kind::Password;
    QString host;         // the host as the user named it ("[host]:port" off port 22)
    QString keyType;      // HostKey: "ED25519", "RSA", ...
    QString fingerprint;  // HostKey: "SHA256:..."
    QString title;        // Prompt: the server's name for the exchange (may be empty)
    QString instruction;  // Prompt: the server's instruction (may be empty)
    QString prompt;       // the text before the answer ("Password for user@host:")
    QString note;         // why it is asked again ("The password was not accepted.")
    bool echo = false;    // Prompt: the answer may be shown as typed
};

}  // namespace orv::session

Q_DECLARE_METATYPE(orv::session::SshQuestion)
