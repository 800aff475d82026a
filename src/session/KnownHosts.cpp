/*
 * Checks and records SSH host keys in a known_hosts file in OpenSSH's text format. Line parsing
 * and matching are done by the net helpers. This file supplies the hashed-name test, reads the
 * file for check(), and for add() validates the new line, creates the folder if needed and
 * rewrites the file with the line appended.
 */
#include "session/KnownHosts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <algorithm>
#include <string_view>

#include "net/KnownHostsText.h"

namespace orv::session {

namespace {

// |1|base64(salt)|base64(HMAC-SHA1(salt, name)), as ssh-keygen -H writes it.
bool hashedMatches(std::string_view field, std::string_view name) {
    // Skips the three-character prefix, leaving "salt|hash".
    const std::string_view body = field.substr(3);
    const auto bar = body.find('|');
    if (bar == std::string_view::npos) return false;
    const QByteArray salt =
        QByteArray::fromBase64(QByteArray(body.data(), static_cast<qsizetype>(bar)));
    const QByteArray hash = QByteArray::fromBase64(
        QByteArray(body.data() + bar + 1, static_cast<qsizetype>(body.size() - bar - 1)));
    // A field that decodes to an empty salt or hash never matches.
    if (salt.isEmpty() || hash.isEmpty()) return false;
    // HMAC-SHA1 of the looked-up name, keyed with the salt, compared byte for byte with the stored
    // hash.
    return QMessageAuthenticationCode::hash(
               QByteArray(name.data(), static_cast<qsizetype>(name.size())), salt,
               QCryptographicHash::Sha1) == hash;
}

}  // namespace

// The current user's file under the home directory.
QString KnownHosts::userFile() { return QDir::homePath() + "/.ssh/known_hosts"; }

std::string KnownHosts::lookupName(const std::string& host, int port) {
    return net::knownHostName(host, port);
}

bool KnownHosts::hostMatches(const std::string& field, const std::string& name) {
    return net::knownHostFieldMatches(field, name, hashedMatches);
}

HostKeyCheck KnownHosts::check(const QString& file, const std::string& host, int port,
                               const std::string& keyType, const std::string& keyBase64) {
    QFile f(file);
    // An unreadable file is treated the same as a missing one.
    if (!f.open(QIODevice::ReadOnly)) return {};  // no file: every host is unknown
    const QByteArray text = f.readAll();
    const net::KnownHostMatch m =
        net::findKnownHost(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                           lookupName(host, port), keyType, keyBase64, hashedMatches);
    // m.result is converted by value, so the two result enumerations must keep the same values.
    return {static_cast<HostKeyCheck::Result>(m.result), m.line};
}

bool KnownHosts::add(const QString& file, const std::string& host, int port,
                     const std::string& keyType, const std::string& keyBase64, QString* error) {
    // One line of "name type key": a blank, a comma or a control character in any field would
    // make another line or another host pattern out of it (a trusted "*" among them).
    const auto plain = [](const std::string& field) {
        // Empty fields are rejected too. Bytes up to space cover tab and newline, and 127 is DEL.
        return !field.empty() && std::none_of(field.begin(), field.end(), [](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == 127 || c == ',';
        });
    };
    if (!plain(host) || !plain(keyType) || !plain(keyBase64)) {
        if (error) *error = QString("Cannot add this host to %1: unusual characters").arg(file);
        return false;
    }
    const QFileInfo info(file);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        if (!QDir().mkpath(dir.absolutePath())) {
            if (error) *error = QString("Cannot create the folder %1").arg(dir.absolutePath());
            return false;
        }
        // A newly created folder is made owner-only (read, write, search).
        QFile::setPermissions(dir.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
    }
    QByteArray content;
    QFile old(file);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            if (error) *error = QString("Cannot read %1: %2").arg(file, old.errorString());
            return false;
        }
        content = old.readAll();
        old.close();
        // Ensures the appended line does not run into a final line that lacks its newline.
        if (!content.isEmpty() && !content.endsWith('\n')) content.append('\n');
    }
    content.append(
        QByteArray::fromStdString(lookupName(host, port) + " " + keyType + " " + keyBase64 + "\n"));
    // QSaveFile writes a temporary file in the same folder and renames it over the old one.
    QSaveFile out(file);
    // Everything goes to a temporary file first. A short write or a failed commit leaves the old
    // file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
        if (error) *error = QString("Cannot write %1: %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

}  // namespace orv::session
