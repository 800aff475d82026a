/*
 * Starts a telnetd peer through the test launcher and connects a plain loopback socket to its
 * port. It then checks that the bytes the server sends first contain a Telnet DO TERMINAL-TYPE
 * request.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "Peers.h"

using orv::test::Peer;

namespace {

std::vector<uint8_t> readFor(int fd, int ms) {
    std::vector<uint8_t> got;
    pollfd p{fd, POLLIN, 0};
    // Keeps reading as long as data arrives within ms of the last read. A quiet spell of ms, end
    // of stream or a read error ends the loop, so a 2000 ms call can run well past two seconds.
    while (::poll(&p, 1, ms) > 0) {
        uint8_t buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

// The launcher itself: telnetd answers on the chosen port with its opening negotiation.
TEST(Peers, TelnetdShellOpensWithItsNegotiation) {
    Peer peer(Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(peer.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    auto got = readFor(fd, 2000);
    ::close(fd);
    // IAC DO TERMINAL-TYPE: 255 is IAC, 253 is DO and 24 is the terminal-type option.
    const std::vector<uint8_t> doTtype{255, 253, 24};
    EXPECT_NE(std::search(got.begin(), got.end(), doTtype.begin(), doTtype.end()), got.end());
}

}  // namespace
