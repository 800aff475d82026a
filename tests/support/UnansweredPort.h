#pragma once
// A loopback port whose host never answers a connection attempt. The listener's backlog is
// full and nobody accepts, so Linux drops every further SYN and a connect waits until the
// caller gives up, as with a host behind a firewall that drops packets.

#include <vector>

namespace orv::test {

class UnansweredPort {
  public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    // False when a further connect was still answered here (then the port proves nothing).
    bool ok() const { return ok_; }
    int port() const { return port_; }

  private:
    int listener_ = -1;
    int port_ = 0;
    bool ok_ = false;
    std::vector<int> waiting_;  // connections that fill the backlog, never accepted
};

}  // namespace orv::test
