/*
 * Makes a loopback port whose connects go unanswered. It opens a listener with a zero backlog that
 * never accepts. It then makes non-blocking connects until one gets no answer within 300 ms,
 * keeping the answered ones open in waiting_ so they keep the queue full. ok_ becomes true only
 * when such a connect is seen within eight tries. A failed bind or listen leaves ok_ false.
 */
#include "UnansweredPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orv::test {

namespace {

// Starts a connect to the port; true when it completed within the wait.
bool connectAnswered(int fd, int port, int waitMs) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On loopback, a connect may finish at once. Otherwise it is in progress until the socket
    // turns writable.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
    pollfd p{fd, POLLOUT, 0};
    // A timeout means no SYN-ACK came back.
    if (::poll(&p, 1, waitMs) != 1) return false;
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    // SO_ERROR of zero means the handshake finished; a refused connect reports an error here.
    return err == 0;
}

}  // namespace

UnansweredPort::UnansweredPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 0) != 0)
        return;
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Fill the backlog until a connect is no longer answered.
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // An answered connect is kept open, since closing it would free its place in the backlog
        // again.
        if (connectAnswered(fd, port_, 300)) {
            waiting_.push_back(fd);
            continue;
        }
        ::close(fd);
        ok_ = true;
        return;
    }
}

UnansweredPort::~UnansweredPort() {
    for (int fd : waiting_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
}

}  // namespace orv::test
