// A session on an entry read from a file with numbers out of range: a port beyond 65535 is
// refused, other numbers run as their defaults, and the file is not changed by the check.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../engine/book/TempFolder.h"
#include "QtWait.h"
#include "book/EntryFile.h"
#include "session/Session.h"

using orv::book::SessionEntry;
using orv::session::Session;
using orv::test::spinUntil;
namespace fs = std::filesystem;

namespace {

// A loopback host that accepts one connection and answers nothing by itself.
struct Host {
    // The listener port is 0 in the value-initialised address, so the kernel picks a free loopback
    // port; getsockname then reads it back into port.
    int listener = -1, conn = -1, port = 0;
    Host() {
        // Non-blocking, so accepted() can be polled from spinUntil without stalling the event
        // loop.
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(listener, 1);
    }
    ~Host() {
        if (conn >= 0) ::close(conn);
        ::close(listener);
    }
    // Returns at once: accept4 on the non-blocking listener gives -1 when no client is pending
    // yet, and conn keeps the first accepted socket for later calls.
    bool accepted() {
        if (conn < 0) conn = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        return conn >= 0;
    }
    // Only meaningful after accepted() returned true; before that conn is -1.
    void send(std::string_view bytes) { ::write(conn, bytes.data(), bytes.size()); }
    std::string received;
    // Drains whatever the non-blocking conn has now, stopping when read returns 0 or -1, and
    // returns everything gathered so far across calls.
    std::string& read() {
        char buf[512];
        ssize_t n;
        while ((n = ::read(conn, buf, sizeof buf)) > 0) received.append(buf, size_t(n));
        return received;
    }
};

// Reads the whole file as raw bytes, so a rewrite that changes even one byte makes the before and
// after strings differ.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The signal handlers are connected in the constructor, before start() is called, so notices and
// failures raised during start() itself are collected.
struct EntrySession {
    SessionEntry entry;
    std::unique_ptr<Session> session;
    QStringList notices;
    QString failure, caption;

    EntrySession(const fs::path& folder, const fs::path& file) {
        EXPECT_EQ(orv::book::ReadEntryFile(file, entry), 0);
        orv::session::SessionConfig config;
        config.dataFolder = folder;
        // Names the file the entry came from, which the session compares against and writes back
        // to when it ends.
        config.entryFile = file;
        session = std::make_unique<Session>(entry, config);
        QObject::connect(session.get(), &Session::notice,
                         [this](const QString& t) { notices << t; });
        QObject::connect(session.get(), &Session::connectFailed,
                         [this](const QString& m, const QString& c) {
                             failure = m;
                             caption = c;
                         });
    }
};

SessionEntry entryFor(int port) {
    SessionEntry e;
    orv::book::setText(e.entry_name, "odd");
    orv::book::setText(e.host_address, "127.0.0.1");
    e.port = port;
    return e;
}

}  // namespace

TEST(SessionEntryCheck, APortBeyond65535IsRefusedNamingTheEntryAndTheField) {
    orv::testing::TempFolder dir;
    const fs::path file = dir.path() / "odd.tel";
    // 65536 + 2484 = 68020, the number the refusal message names.
    ASSERT_EQ(orv::book::writeEntryFile(file, entryFor(65536 + 2484)), 0);
    const std::string before = bytesOf(file);
    EntrySession run(dir.path(), file);
    run.session->start();
    // Checked right after start() with no wait, so the refusal is reported within start() itself.
    EXPECT_EQ(run.failure, "Entry \"odd\": port 68020 is outside 0..65535");
    EXPECT_EQ(run.caption, "Error");
    EXPECT_FALSE(run.session->connecting());
    EXPECT_FALSE(run.session->online());
    // The check does not clamp the working entry: it still holds the out-of-range port.
    EXPECT_EQ(run.entry.port, 65536 + 2484);
    EXPECT_EQ(bytesOf(file), before);
}

// Terminal type 11 would run with no emulation: the session runs VT100 (the query is answered),
// says so, and the file keeps its bytes when the session ends; a value the user changed is saved.
TEST(SessionEntryCheck, OtherNumbersRunAsTheirDefaultsAndTheFileIsNotRewritten) {
    // Runs twice: once leaving the entry alone and once changing term_height before the session
    // ends.
    for (bool userChangesRows : {false, true}) {
        orv::testing::TempFolder dir;
        Host host;
        SessionEntry written = entryFor(host.port);
        // 11 is outside 1..10, so 4 is used; height 7 is outside 0 or 24..99, so 24 is used.
        written.terminal_type = 11;
        written.term_height = 7;
        const fs::path file = dir.path() / "odd.tel";
        ASSERT_EQ(orv::book::writeEntryFile(file, written), 0);
        const std::string before = bytesOf(file);
        const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
        fs::last_write_time(file, longAgo);

        EntrySession run(dir.path(), file);
        run.session->start();
        // With &&, accepted() is only polled once the session is online.
        ASSERT_TRUE(spinUntil([&] { return run.session->online() && host.accepted(); }))
            << run.failure.toStdString();
        EXPECT_EQ(
            run.notices,
            (QStringList{
                "Entry \"odd\": terminal_type 11 is outside 1..10; 4 is used for this session",
                "Entry \"odd\": term_height 7 is outside 0 or 24..99; 24 is used for this "
                "session"}));
        EXPECT_EQ(run.entry.terminal_type, 4);
        EXPECT_EQ(run.session->terminal().screen().rows(), 24);
        // The reply prefix ESC [ ?1; shows a VT100 emulation answering, not the emulation-less
        // type 11.
        host.send("\x1b[c");  // device attributes
        ASSERT_TRUE(spinUntil([&] { return host.read().find("\x1b[?1;") != std::string::npos; }))
            << "no answer to the query";

        // A change to the working entry is what makes the session write the file on disconnect.
        if (userChangesRows) run.entry.term_height = 30;
        run.session->disconnect();
        SessionEntry saved;
        ASSERT_EQ(orv::book::ReadEntryFile(file, saved), 0);
        if (!userChangesRows) {
            EXPECT_EQ(bytesOf(file), before);
            EXPECT_EQ(fs::last_write_time(file), longAgo) << "not even written again";
        } else {
            EXPECT_EQ(saved.term_height, 30);
            // Only the changed field takes its new value; the substituted 4 is not saved in place
            // of 11.
            EXPECT_EQ(saved.terminal_type, 11) << "the field the user left alone keeps its bytes";
        }
        EXPECT_EQ(run.entry.terminal_type, 11) << "the working entry holds the file's value again";
        EXPECT_FALSE(fs::exists(dir.path() / "odd.TEL.tmp"));
    }
}
