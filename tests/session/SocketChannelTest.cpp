/*
 * Exercises SocketChannel over real loopback TCP connections: a write far larger than the socket
 * buffers is queued and drained later, a peer close shows up as kLost after the last bytes, and
 * urgent data is kept inline or delivered apart according to attach's second argument. TcpPair
 * makes each connection, and every test polls its condition with spinUntil while the channel
 * works.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

#include "QtWait.h"
#include "session/SocketChannel.h"

using Channel = orv::session::SocketChannel;

namespace {

using orv::test::spinUntil;

// A connected loopback TCP pair: the channel's socket and the far end, as a host would hold it.
struct TcpPair {
    // near goes to the channel; the destructor closes only far, so near is never closed here.
    int near = -1, far = -1;
    TcpPair() {
        // The address is zeroed, so its port is 0 and the kernel picks a free one; getsockname
        // reads it back for connect.
        int l = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(l, 1);
        socklen_t len = sizeof a;
        ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
        // A blocking connect completes before accept because the listener's backlog holds the
        // pending connection; the listener is not needed once far exists.
        near = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(near, reinterpret_cast<sockaddr*>(&a), sizeof a);
        far = ::accept(l, nullptr, nullptr);
        ::close(l);
    }
    ~TcpPair() {
        if (far >= 0) ::close(far);
    }
};

// Runs the event loop until cond holds or two seconds pass.
std::vector<uint8_t> readAll(Channel& ch) {
    // A read of 0 means nothing yet and polling goes on; a negative value, end of stream or loss,
    // stops it.
    std::vector<uint8_t> got;
    uint8_t buf[4096];
    spinUntil([&] {
        int n = ch.read(buf, sizeof buf);
        if (n > 0) got.insert(got.end(), buf, buf + n);
        return n < 0;
    });
    return got;
}

TEST(Channel, LargeWriteIsQueuedAndArrivesInOrderWithoutBlocking) {
    TcpPair p;
    Channel ch;
    ch.attach(p.near, false);
    // 4 MiB is more than the loopback socket buffers take at once, so part of it has to wait in
    // the channel's queue.
    std::vector<uint8_t> data(4 * 1024 * 1024);
    // The i / 251 term keeps the pattern from repeating every 256 bytes, so a dropped or reordered
    // chunk changes the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    bool drained = false;
    QObject::connect(&ch, &Channel::drained, [&] { drained = true; });
    ASSERT_EQ(ch.write(data), 0);  // returns at once; the rest waits in the queue
    EXPECT_GT(ch.queued(), 0u);
    std::vector<uint8_t> got;
    spinUntil([&] {
        uint8_t buf[65536];
        // MSG_DONTWAIT keeps this poll from blocking while the channel is still flushing its
        // queue.
        ssize_t n = ::recv(p.far, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.insert(got.end(), buf, buf + n);
        return got.size() == data.size();
    });
    EXPECT_EQ(got, data);
    EXPECT_TRUE(drained);
    EXPECT_EQ(ch.queued(), 0u);
}

TEST(Channel, PeerCloseIsReportedAsLostAndLaterWritesFail) {
    TcpPair p;
    Channel ch;
    ch.attach(p.near, false);
    ::send(p.far, "bye", 3, 0);
    ::close(p.far);
    // Already closed; -1 keeps the destructor from closing the descriptor again.
    p.far = -1;
    EXPECT_EQ(readAll(ch), (std::vector<uint8_t>{'b', 'y', 'e'}));
    uint8_t b;
    // After the last data bytes, the peer's close is reported as kLost.
    EXPECT_EQ(ch.read(&b, 1), Channel::kLost);
    ch.close();
    const uint8_t x = 'x';
    // Once the channel is closed, writes fail with -1.
    EXPECT_EQ(ch.write(std::span(&x, 1)), -1);
}

// telnetd sends its Synch (IAC DM) as urgent data: a Telnet channel keeps the IAC in the stream.
TEST(Channel, TelnetReadsUrgentDataInline) {
    TcpPair p;
    Channel ch;
    ch.attach(p.near, false);
    ::send(p.far, "ab", 2, 0);
    // Only the first byte goes as urgent; the second follows in the normal stream, and SHUT_WR
    // ends the stream so readAll stops.
    const uint8_t synch[] = {0xff, 0xf2};
    ::send(p.far, synch, 1, MSG_OOB);
    ::send(p.far, synch + 1, 1, 0);
    ::shutdown(p.far, SHUT_WR);
    EXPECT_EQ(readAll(ch), (std::vector<uint8_t>{'a', 'b', 0xff, 0xf2}));
}

TEST(Channel, RloginGetsUrgentBytesOutOfBand) {
    TcpPair p;
    Channel ch;
    // With true, urgent bytes are taken out of the stream and announced through urgentData.
    ch.attach(p.near, true);
    bool urgent = false;
    QObject::connect(&ch, &Channel::urgentData, [&] { urgent = true; });
    ::send(p.far, "\0", 1, 0);
    const uint8_t req = 0x80;
    ::send(p.far, &req, 1, MSG_OOB);
    ASSERT_TRUE(spinUntil([&] { return urgent; }));
    EXPECT_EQ(ch.readUrgent(), (std::vector<uint8_t>{0x80}));
    uint8_t buf[8];
    int n = 0;
    ASSERT_TRUE(spinUntil([&] {
        n = ch.read(buf, sizeof buf);
        return n != 0;
    })) << n;
    // A count of 1 shows the urgent byte did not also arrive in the normal stream.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(buf[0], 0);
}

}  // namespace
