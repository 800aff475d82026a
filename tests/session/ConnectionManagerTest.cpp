/*
 * Drives ConnectionManager's connect attempts against loopback sockets and reads back what it
 * signals. Listener opens a listening socket at a port the kernel picks. run() hooks established,
 * failed and progress into an Outcome, starts the attempt and spins the Qt event loop for at most
 * 5 s, until a socket or a failure message arrives. The tests cover literal IPv4 and IPv6
 * addresses, a name with several addresses, the failure texts and captions, a time-out, the
 * firewall's port, and cancelling, both right after start and from a progress handler.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "Peers.h"
#include "UnansweredPort.h"
#include "session/ConnectionManager.h"

using orv::book::SessionEntry;
using orv::session::ConnectionManager;

namespace {

// A listening socket on loopback (IPv4 or IPv6) at a free port.
struct Listener {
    int fd = -1;
    int port = 0;
    // Both families bind to port 0 on loopback, since the address is value-initialised, so the
    // kernel picks a free port. getsockname reads that port back.
    explicit Listener(bool v6 = false) {
        fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (v6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            // If the IPv6 bind fails, port stays 0, which the IPv6 test reads as "no IPv6
            // loopback".
            if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
            socklen_t len = sizeof a;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            // ntohs turns the port from network order into a host number.
            port = ntohs(a.sin6_port);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            socklen_t len = sizeof a;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            port = ntohs(a.sin_port);
        }
        ::listen(fd, 4);
    }
    ~Listener() { ::close(fd); }
};

struct Outcome {
    int fd = -1;
    QString message, caption;
    QStringList statuses;
    // The attempt is finished once a socket arrives or a failure message is set; progress alone
    // does not finish it.
    bool done() const { return fd >= 0 || !message.isEmpty(); }
};

Outcome run(ConnectionManager& cm, const SessionEntry& e, const QString& fwHost = {},
            int fwPort = 23) {
    Outcome o;
    QObject::connect(&cm, &ConnectionManager::established, [&](int fd) { o.fd = fd; });
    QObject::connect(&cm, &ConnectionManager::failed, [&](const QString& m, const QString& c) {
        o.message = m;
        o.caption = c;
    });
    QObject::connect(&cm, &ConnectionManager::progress,
                     [&](const QString&, const QString& s) { o.statuses << s; });
    cm.start(e, fwHost, fwPort);
    QElapsedTimer t;
    t.start();
    // The event loop runs in slices of at most 20 ms until the outcome is finished or 5000 ms have
    // passed.
    while (!o.done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The socket is closed here, so callers only test its value.
    if (o.fd >= 0) ::close(o.fd);
    return o;
}

SessionEntry entryFor(const char* host, int port) {
    SessionEntry e;
    orv::book::setText(e.host_address, host);
    e.port = port;
    return e;
}

TEST(ConnectionManager, ConnectsToLiteralAddressesOfBothFamilies) {
    Listener v4;
    ConnectionManager cm;
    Outcome o = run(cm, entryFor("127.0.0.1", v4.port));
    EXPECT_GE(o.fd, 0) << o.message.toStdString();
    // The successful IPv4 attempt reports exactly these two statuses, in this order.
    EXPECT_EQ(o.statuses, (QStringList{"Resolving Address", "Connecting"}));

    Listener v6(true);
    // ASSERT stops the test here when IPv6 loopback can't be bound, skipping both IPv6 attempts.
    ASSERT_GT(v6.port, 0) << "no IPv6 loopback here";
    ConnectionManager cm6;
    EXPECT_GE(run(cm6, entryFor("::1", v6.port)).fd, 0);
    ConnectionManager cm6b;
    // The bracketed IPv6 form must connect just as the bare one does.
    EXPECT_GE(run(cm6b, entryFor("[::1]", v6.port)).fd, 0);
}

// "localhost" has an IPv6 and an IPv4 address; only the IPv4 one listens, so the first address
// tried may refuse and the next one must still be tried.
TEST(ConnectionManager, TriesEveryAddressOfAName) {
    Listener v4;
    ConnectionManager cm;
    Outcome o = run(cm, entryFor("localhost", v4.port));
    EXPECT_GE(o.fd, 0) << o.message.toStdString();
}

TEST(ConnectionManager, ReportsFailuresWithTheirTexts) {
    ConnectionManager a;
    // An empty host fails with the caption "error" in lower case, while the time-out below uses
    // "Error".
    Outcome empty = run(a, entryFor("", 23));
    EXPECT_EQ(empty.message, "Host address not specified");
    EXPECT_EQ(empty.caption, "error");

    SessionEntry fw = entryFor("inner.example", 23);
    fw.use_firewall = 1;
    ConnectionManager b;
    // With use_firewall set, an empty firewall host fails before the entry's own host is looked
    // at.
    EXPECT_EQ(run(b, fw, "").message, "Firewall address not specified");

    const int closedPort = orv::test::freeLoopbackPort();
    ConnectionManager c;
    // The test expects a refusal from this port, since nothing listens on it.
    Outcome refused = run(c, entryFor("127.0.0.1", closedPort));
    // The message is followed by the system's reason.
    EXPECT_TRUE(refused.message ==
                    QString("Failed to connect:%1 (Connection refused)").arg(ECONNREFUSED) ||
                refused.message == "Connect failed (Connection refused)")
        << refused.message.toStdString();
    EXPECT_LT(refused.fd, 0);
}

TEST(ConnectionManager, AnAddressThatNeverAnswersTimesOut) {
    orv::test::UnansweredPort silent;
    ASSERT_TRUE(silent.ok()) << "a connect to a full backlog was answered on this system";
    ConnectionManager cm;
    // A 300 ms time-out, so the test waits at least that long and ends well inside run()'s 5 s.
    cm.setTimeout(300);
    QElapsedTimer t;
    t.start();
    Outcome o = run(cm, entryFor("127.0.0.1", silent.port()));
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_EQ(o.message, QString("Failed to connect:%1 (Connection timed out)").arg(ETIMEDOUT));
    EXPECT_EQ(o.caption, "Error");
    EXPECT_LT(o.fd, 0);
    // After the time-out no attempt is still in progress.
    EXPECT_FALSE(cm.connecting());
}

TEST(ConnectionManager, FirewallGoesToTheFirewallPortNotTheEntrysPort) {
    Listener firewall;
    // Port 1 has no listener, so success can only come from the firewall's port.
    SessionEntry e = entryFor("inner.example", 1);  // nothing listens on port 1
    e.use_firewall = 1;
    ConnectionManager cm;
    Outcome o = run(cm, e, "127.0.0.1", firewall.port);
    EXPECT_GE(o.fd, 0) << o.message.toStdString();
    // hostName() reports the firewall's address, not the entry's host.
    EXPECT_EQ(cm.hostName(), "127.0.0.1");
}

TEST(ConnectionManager, CancelledAttemptReportsNothing) {
    Listener v4;
    ConnectionManager cm;
    bool reported = false;
    QObject::connect(&cm, &ConnectionManager::established, [&](int fd) {
        reported = true;
        ::close(fd);
    });
    QObject::connect(&cm, &ConnectionManager::failed, [&] { reported = true; });
    cm.start(entryFor("localhost", v4.port), {}, 23);
    // The cancel comes right after start(), before the event loop has run once.
    cm.cancel();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(reported);
    EXPECT_FALSE(cm.connecting());
}

}  // namespace

namespace {

// A front end may cancel from its progress handler (the progress dialog's Cancel).
TEST(ConnectionManager, CancelFromAProgressHandlerStopsTheAttempt) {
    Listener v4;
    ConnectionManager cm;
    bool reported = false;
    QObject::connect(&cm, &ConnectionManager::progress, [&](const QString&, const QString& status) {
        // The cancel comes from inside the handler, during the "Connecting" status.
        if (status == "Connecting") cm.cancel();
    });
    QObject::connect(&cm, &ConnectionManager::established, [&](int fd) {
        reported = true;
        ::close(fd);
    });
    QObject::connect(&cm, &ConnectionManager::failed, [&] { reported = true; });
    cm.start(entryFor("127.0.0.1", v4.port), {}, 23);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(reported);
}

}  // namespace
