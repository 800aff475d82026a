// UTF-8 and single-byte character sets against the local telnetd's shell, through orvanta-cli.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CliProcess.h"
#include "Peers.h"

using orv::test::Peer;

namespace {

std::string run(const QStringList& args) {
    const auto r = orv::test::runOrvantaCli(args, {});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.out.toStdString();
}

}  // namespace

// The host's UTF-8 (printf's octal escapes, so the shell's locale cannot change it) shows as sent,
// wide and box-drawing characters included; typed non-ASCII text comes back through cat, and
// --expect finds it.
TEST(Utf8Online, HostTextShowsAsSentAndTypedTextComesBackThroughCat) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    const std::string out =
        run({"--home",
             home.path(),
             "--charset",
             "utf-8",
             "127.0.0.1",
             QString::number(peer.port()),
             "--expect",
             "$ ",
             "--type",
             "export LC_ALL=C.UTF-8; printf 'x\\303\\251 \\344\\270\\255\\346\\226\\207 "
             "\\342\\224\\200\\342\\224\\202|\\n'; echo do''ne^M",
             "--expect",
             "done",
             "--type",
             "cat^M",
             "--type",
             "caf\xc3\xa9 \xe4\xb8\xad^M",
             "--expect",
             "\xc3\xa9 \xe4\xb8\xad",
             "--sleep",
             "300",
             "--type",
             "^D",
             "--expect",
             "$ ",
             "--dump-screen"});
    EXPECT_NE(out.find("\nx\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xe2\x94\x80\xe2\x94\x82|\ndone\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\ncaf\xc3\xa9 \xe4\xb8\xad\ncaf\xc3\xa9 \xe4\xb8\xad\n"), std::string::npos)
        << out;
}

// In Windows-1252 the typed "é" leaves as one byte E9 (od shows it), --expect finds "é" as that
// byte, and the dump prints the stored bytes as before.
TEST(Utf8Online, SingleByteSetSendsAndShowsBytes) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    QTemporaryDir home;
    const std::string out = run({"--home", home.path(), "--charset", "cp1252", "127.0.0.1",
                                 QString::number(peer.port()), "--expect", "$ ", "--type",
                                 "printf '\\351|'; echo \xc3\xa9 | od -An -tx1^M", "--expect",
                                 "\xc3\xa9| e9 0a", "--dump-screen"});
    EXPECT_NE(out.find("\xe9|"), std::string::npos) << out;
    EXPECT_NE(out.find(" e9 0a\n"), std::string::npos) << out;
}
