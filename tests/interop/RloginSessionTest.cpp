// Rlogin sessions against real rlogind servers on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "Peers.h"
#include "QtWait.h"
#include "session/Session.h"
#include "term/ScreenDump.h"

using orv::test::Peer;

namespace {

using orv::test::spinUntil;

// netkit's rlogind sends the urgent byte 0x10 when the host's tty goes raw and 0x20 when it is
// cooked again: typed DC1 reaches the host only in between.
TEST(RloginSession, NetkitRawAndCookedModeGateFlowControlKeys) {
    Peer peer(Peer::Kind::RlogindNetkit);
    ASSERT_TRUE(peer.ok()) << peer.error();
    char tmpl[] = "/tmp/orvanta-test-XXXXXX";
    const std::filesystem::path home = ::mkdtemp(tmpl);
    orv::book::SessionEntry entry;
    orv::book::setText(entry.entry_name, "rl");
    orv::book::setText(entry.host_address, "127.0.0.1");
    orv::book::setText(entry.rlogin_user, Peer::kUser);
    entry.login_protocol = 1;
    entry.port = peer.port();
    orv::session::SessionConfig config;
    config.dataFolder = home;
    config.localUser = "root";
    orv::session::Session session(entry, config);
    auto screen = [&] { return orv::term::dumpScreen(session.terminal().screen()); };
    session.start();
    ASSERT_TRUE(spinUntil([&] { return screen().find("$ ") != std::string::npos; })) << screen();
    EXPECT_FALSE(session.rloginRawMode());

    const std::string command =
        "stty raw -echo; dd bs=1 count=1 2>/dev/null | od -An -tx1; stty -raw echo\r";
    session.sendTyped(std::span(reinterpret_cast<const uint8_t*>(command.data()), command.size()));
    ASSERT_TRUE(spinUntil([&] { return session.rloginRawMode(); })) << screen();
    session.keys().character(17);  // DC1, now passed on
    ASSERT_TRUE(spinUntil([&] { return screen().find(" 11") != std::string::npos; })) << screen();
    EXPECT_TRUE(spinUntil([&] { return !session.rloginRawMode(); })) << screen();
    session.disconnect();
    std::filesystem::remove_all(home);
}

}  // namespace
