// known_hosts as OpenSSH writes and reads it: pattern lists, negation, ports, hashed names,
// markers, and the line named when a key has changed; adding keeps what was there.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "session/KnownHosts.h"

using orv::session::HostKeyCheck;
using orv::session::KnownHosts;
using Result = HostKeyCheck::Result;

namespace {

// Replaces the file's whole content. An ASSERT_TRUE failure inside this void helper only returns
// from the helper, so the calling test carries on.
void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(KnownHosts, HostFieldsMatchLikeOpenSsh) {
    struct Row {
        const char* field;
        const char* name;
        bool match;
    };
    // "|1|..." is HMAC-SHA1("host.example") under the salt, as ssh-keygen -H writes it.
    const Row rows[] = {
        {"host.example", "host.example", true},
        {"HOST.Example", "host.example", true},
        {"other,host.example", "host.example", true},
        {"*.example", "host.example", true},
        {"h?st.example", "host.example", true},
        {"*.example,!host.example", "host.example", false},
        {"host.example", "[host.example]:2222", false},
        {"[host.example]:2222", "[host.example]:2222", true},
        {"[host.example]:*", "[host.example]:2222", true},
        {"|1|yD8eWySUkmWSvMIY6IwqhNkKhds=|+Ps/V2BgR9ggDvXJ86PvV6LAvIM=", "host.example", true},
        {"|1|yD8eWySUkmWSvMIY6IwqhNkKhds=|+Ps/V2BgR9ggDvXJ86PvV6LAvIM=", "other.example", false},
        {"|1|garbage", "host.example", false},
    };
    // Patterns match case-insensitively, and comma lists and the * and ? wildcards apply. A !
    // entry vetoes a match, and a bracketed name with a port matches only a bracketed field. A
    // hashed field must match the name under its salt, and a malformed hash never matches.
    for (const Row& r : rows)
        EXPECT_EQ(KnownHosts::hostMatches(r.field, r.name), r.match) << r.field << " " << r.name;
    // lookupName lowercases the host and leaves it bare for port 22. For any other port it writes
    // [host]:port, with brackets around an IPv6 address too.
    EXPECT_EQ(KnownHosts::lookupName("Host.Example", 22), "host.example");
    EXPECT_EQ(KnownHosts::lookupName("::1", 2222), "[::1]:2222");
}

TEST(KnownHosts, CheckFindsKnownChangedRevokedAndUnknownKeys) {
    QTemporaryDir dir;
    const QString file = dir.filePath("known_hosts");
    write(file,
          "# comment\n"
          "\n"
          "@cert-authority *.example ssh-ed25519 CAKEY\n"
          "a.example ssh-rsa RSAKEY\n"
          "a.example ssh-ed25519 OLDKEY\n"
          "a.example ssh-ed25519 NEWKEY\n"
          "@revoked b.example ssh-ed25519 BADKEY\n"
          "b.example,c.example ssh-ed25519 OTHERKEY\n");
    struct Row {
        const char* host;
        const char* type;
        const char* key;
        Result result;
        int line;
    };
    // line is the file line of the entry the result refers to, counted from 1, or 0 when no line
    // is named. A changed key names the ed25519 line holding OLDKEY (5), and a revoked key names
    // its @revoked line (7).
    const Row rows[] = {
        {"a.example", "ssh-ed25519", "NEWKEY", Result::Known, 0},  // any of the host's lines
        {"a.example", "ssh-rsa", "RSAKEY", Result::Known, 0},
        {"a.example", "ssh-ed25519", "EVILKEY", Result::Changed, 5},
        {"a.example", "ecdsa-sha2-nistp256", "ECKEY", Result::Unknown, 0},  // a type not known
        {"b.example", "ssh-ed25519", "BADKEY", Result::Revoked, 7},
        {"c.example", "ssh-ed25519", "OTHERKEY", Result::Known, 0},
        {"d.example", "ssh-ed25519", "CAKEY", Result::Unknown, 0},  // a CA key is no host key
    };
    for (const Row& r : rows) {
        const HostKeyCheck c = KnownHosts::check(file, r.host, 22, r.type, r.key);
        EXPECT_EQ(c.result, r.result) << r.host << " " << r.key;
        EXPECT_EQ(c.line, r.line) << r.host << " " << r.key;
    }
    // Port 2222 gives Unknown because the file holds only bare names, which apply to port 22
    // alone. A missing file also gives Unknown rather than an error.
    EXPECT_EQ(KnownHosts::check(file, "a.example", 2222, "ssh-ed25519", "NEWKEY").result,
              Result::Unknown);
    EXPECT_EQ(KnownHosts::check(dir.filePath("none"), "a.example", 22, "ssh-rsa", "K").result,
              Result::Unknown);
}

TEST(KnownHosts, AddAppendsAndMakesTheFolder) {
    QTemporaryDir dir;
    const QString file = dir.filePath(".ssh/known_hosts");
    QString error;
    // The .ssh folder does not exist yet. add creates it without group read permission.
    ASSERT_TRUE(KnownHosts::add(file, "h.example", 22, "ssh-ed25519", "KEY1", &error))
        << error.toStdString();
    EXPECT_EQ(QFile::permissions(dir.filePath(".ssh")) & QFileDevice::ReadGroup, 0);
    // Rewriting the file without a final newline checks that add inserts one before appending, so
    // the new line does not join the last one.
    write(file, "h.example ssh-ed25519 KEY1");  // no final newline
    ASSERT_TRUE(KnownHosts::add(file, "h.example", 2200, "ssh-rsa", "KEY2", &error));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "h.example ssh-ed25519 KEY1\n[h.example]:2200 ssh-rsa KEY2\n");
    f.close();
    EXPECT_EQ(KnownHosts::check(file, "h.example", 2200, "ssh-rsa", "KEY2").result, Result::Known);
    // A name that would make another line, or another pattern, is never written.
    for (const char* host : {"a\n* ssh-ed25519 EVIL", "a b", "a,*", ""}) {
        error.clear();
        EXPECT_FALSE(KnownHosts::add(file, host, 22, "ssh-ed25519", "KEY3", &error)) << host;
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(KnownHosts::add(file, "h2", 22, "ssh-ed25519", "KEY\n* x y", &error));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "h.example ssh-ed25519 KEY1\n[h.example]:2200 ssh-rsa KEY2\n");
    f.close();
    // A folder that cannot be made.
    write(dir.filePath("plain"), "x");
    // The parent path is a plain file, so it cannot become a folder, and add fails with an error
    // instead of writing.
    EXPECT_FALSE(KnownHosts::add(dir.filePath("plain/known_hosts"), "h", 22, "t", "k", &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
