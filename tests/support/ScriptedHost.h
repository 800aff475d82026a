#pragma once
// A Telnet host that is a few lines in a test: it accepts one connection on a loopback port and
// runs script(fd) on its own thread, every blocking call bounded. HostSide reads the client's
// bytes as a Telnet host does.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace orv::test {

class ScriptedHost {
  public:
    using Bytes = std::vector<uint8_t>;

    explicit ScriptedHost(std::function<void(int)> script) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, script = std::move(script)] {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20000) != 1) return;
            conn_ = ::accept(listener_, nullptr, nullptr);
            timeval limit{20, 0};
            ::setsockopt(conn_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(conn_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            script(conn_);
        });
    }
    ~ScriptedHost() {
        if (thread_.joinable()) thread_.join();
        if (conn_ >= 0) ::close(conn_);
        ::close(listener_);
    }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;
    int port() const { return port_; }

    static bool sendAll(int fd, const Bytes& b) {
        for (std::size_t at = 0; at < b.size();) {
            const ssize_t n = ::send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    int listener_ = -1;
    int conn_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// What a Telnet host makes of the client's bytes: the data (IAC IAC as 255, CR NUL as CR) and the
// commands (IAC verb option, as three bytes; a subnegotiation as IAC SB option).
struct HostSide {
    using Bytes = std::vector<uint8_t>;
    Bytes data;
    std::vector<Bytes> commands;
    int state = 0;  // 0 data, 1 after IAC, 2 after a verb, 3 in SB, 4 IAC in SB, 5 after CR
    uint8_t verb = 0;
    void feed(const uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const uint8_t b = p[i];
            switch (state) {
                case 5:
                    state = 0;
                    if (b == 0) break;
                    [[fallthrough]];
                case 0:
                    if (b == 255) {
                        state = 1;
                    } else {
                        data.push_back(b);
                        if (b == 13) state = 5;
                    }
                    break;
                case 1:
                    if (b == 255) {
                        data.push_back(255);
                        state = 0;
                    } else if (b >= 251) {
                        verb = b;
                        state = 2;
                    } else if (b == 250) {
                        commands.push_back({255, 250});
                        state = 3;
                    } else {
                        commands.push_back({255, b});
                        state = 0;
                    }
                    break;
                case 2:
                    commands.push_back({255, verb, b});
                    state = 0;
                    break;
                case 3:
                    if (b == 255) state = 4;
                    break;
                case 4:
                    state = b == 240 ? 0 : 3;
                    break;
            }
        }
    }
};

}  // namespace orv::test
