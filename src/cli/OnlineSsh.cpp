// The questions of an SSH connection in orvanta-cli: nobody watches a dialog, so an unknown host
// key is refused unless --accept-new-host-key says otherwise, and secrets come from
// --password-file (used once: a second request means it was refused) or standard input.
#include <iostream>

#include "cli/CliMessage.h"
#include "cli/OnlineRun.h"

namespace orv::cli {

void OnlineRun::sshQuestion(const session::SshQuestion& q) {
    using Kind = session::SshQuestion::Kind;
    if (q.kind == Kind::HostKey) {
        if (acceptNewHostKey_) {
            printError(err_, "Permanently adding " + q.host.toStdString() + " (" +
                                 q.keyType.toStdString() + " key " + q.fingerprint.toStdString() +
                                 ") to the list of known hosts");
            session_.answerSsh({});
        } else {
            printError(err_, "the host key of " + q.host.toStdString() + " is unknown (" +
                                 q.keyType.toStdString() + " key " + q.fingerprint.toStdString() +
                                 "): give --accept-new-host-key to accept it");
            session_.cancelSsh();
        }
        return;
    }
    if (!q.note.isEmpty()) printError(err_, q.note.toStdString());
    std::string answer;
    if (passwordFromFile_) {
        // The file's line is tried once per kind of question; asked again, it was not accepted.
        if (!q.note.isEmpty() || !password_) {
            session_.cancelSsh();
            return;
        }
        answer = *password_;
    } else {
        if (!std::getline(std::cin, answer)) {
            session_.cancelSsh();
            return;
        }
        if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    }
    session_.answerSsh(QString::fromStdString(answer));
    std::fill(answer.begin(), answer.end(), '\0');
}

}  // namespace orv::cli
