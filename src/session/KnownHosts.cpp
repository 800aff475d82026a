#include "session/KnownHosts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace orv::session {

namespace {

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Shell-style "*" and "?" over the whole text.
bool wildcardMatch(const char* text, const char* pattern) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

bool hashedMatches(const std::string& field, const std::string& name) {
    // |1|base64(salt)|base64(HMAC-SHA1(salt, name))
    const std::string body = field.substr(3);
    const auto bar = body.find('|');
    if (bar == std::string::npos) return false;
    const QByteArray salt = QByteArray::fromBase64(QByteArray::fromStdString(body.substr(0, bar)));
    const QByteArray hash = QByteArray::fromBase64(QByteArray::fromStdString(body.substr(bar + 1)));
    if (salt.isEmpty() || hash.isEmpty()) return false;
    return QMessageAuthenticationCode::hash(QByteArray::fromStdString(name), salt,
                                            QCryptographicHash::Sha1) == hash;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string f;
    while (in >> f) out.push_back(f);
    return out;
}

}  // namespace

QString KnownHosts::userFile() { return QDir::homePath() + "/.ssh/known_hosts"; }

std::string KnownHosts::lookupName(const std::string& host, int port) {
    if (port == 22 || port == 0) return lowered(host);
    return "[" + lowered(host) + "]:" + std::to_string(port);
}

bool KnownHosts::hostMatches(const std::string& field, const std::string& name) {
    if (field.starts_with("|1|")) return hashedMatches(field, name);
    bool matched = false;
    std::size_t from = 0;
    for (;;) {
        const auto comma = field.find(',', from);
        std::string pattern =
            lowered(field.substr(from, comma == std::string::npos ? comma : comma - from));
        const bool negated = !pattern.empty() && pattern[0] == '!';
        if (negated) pattern.erase(0, 1);
        if (!pattern.empty() && wildcardMatch(name.c_str(), pattern.c_str())) {
            if (negated) return false;  // a negated match wins over everything
            matched = true;
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return matched;
}

HostKeyCheck KnownHosts::check(const QString& file, const std::string& host, int port,
                               const std::string& keyType, const std::string& keyBase64) {
    HostKeyCheck result;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return result;  // no file: every host is unknown
    const std::string name = lookupName(host, port);
    bool known = false;
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        const std::string line = f.readLine().toStdString();
        std::vector<std::string> fs = fields(line);
        if (fs.empty() || fs[0][0] == '#') continue;
        std::string marker;
        if (fs[0][0] == '@') {
            marker = fs[0];
            fs.erase(fs.begin());
        }
        if (fs.size() < 3 || marker == "@cert-authority") continue;
        if (!hostMatches(fs[0], name)) continue;
        if (marker == "@revoked") {
            if (fs[2] == keyBase64) return {HostKeyCheck::Result::Revoked, lineNo};
            continue;
        }
        if (!marker.empty() || fs[1] != keyType) continue;
        if (fs[2] == keyBase64)
            known = true;
        else if (result.result != HostKeyCheck::Result::Changed)
            result = {HostKeyCheck::Result::Changed, lineNo};
    }
    // A host may have several lines for one key type (old and new keys): any match is known.
    if (known) return {HostKeyCheck::Result::Known, 0};
    return result;
}

bool KnownHosts::add(const QString& file, const std::string& host, int port,
                     const std::string& keyType, const std::string& keyBase64, QString* error) {
    const QFileInfo info(file);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        if (!QDir().mkpath(dir.absolutePath())) {
            if (error) *error = QString("Cannot create the folder %1").arg(dir.absolutePath());
            return false;
        }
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
        if (!content.isEmpty() && !content.endsWith('\n')) content.append('\n');
    }
    content.append(
        QByteArray::fromStdString(lookupName(host, port) + " " + keyType + " " + keyBase64 + "\n"));
    // QSaveFile writes a temporary file in the same folder and renames it over the old one.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
        if (error) *error = QString("Cannot write %1: %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

}  // namespace orv::session
