/*
 * Turns a session entry into a connected socket by walking a chain of asynchronous steps on Qt's
 * event loop. The host is resolved first: a numeric literal is parsed directly, and any other name
 * goes to QHostInfo. A zero port is then filled from the services database. Each address is tried
 * in turn with a non-blocking connect, watched by a write notifier and a single-shot timeout.
 * Every deferred callback carries the generation it started under, and start() and cancel() bump
 * that number, so late answers are dropped. Success hands the descriptor out through
 * established(); once the last address fails, the recorded error goes to failed().
 */
#include "session/ConnectionManager.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostInfo>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace orv::session {

namespace {

constexpr int kTelnetPort = 23;
constexpr int kRloginPort = 513;

// The service's port from the services database, else the protocol's fixed port.
int servicePort(bool rlogin) {
    // getservbyname returns the port in network byte order, hence ntohs. When the services
    // database has no entry, the protocol's fixed port is used.
    if (const servent* s = ::getservbyname(rlogin ? "login" : "telnet", "tcp"))
        return ntohs(s->s_port);
    return rlogin ? kRloginPort : kTelnetPort;
}

// Binds to the wildcard address of the remote address's family, so the socket created for that
// family accepts it. On false, errno still holds bind's reason for the caller's loop.
bool bindLocalPort(int fd, const QHostAddress& remote, int port) {
    if (remote.protocol() == QAbstractSocket::IPv6Protocol) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// The message for a failed attempt followed by the system's reason.
QString withReason(const QString& message, int error) {
    // With error 0 the message stands alone. Otherwise the locale-decoded strerror text follows in
    // parentheses.
    return error == 0
               ? message
               : QString("%1 (%2)").arg(message, QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

ConnectionManager::ConnectionManager(QObject* parent) : QObject(parent) {
    attemptTimer_.setSingleShot(true);
    attemptTimer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
    connect(&attemptTimer_, &QTimer::timeout, this, [this] {
        // The host never answered this address: on to the next one.
        closeSocket();
        // Recorded as a failure while waiting, so if this was the last address the final message
        // takes the "Failed to connect:N" form.
        lastError_ = ETIMEDOUT;
        lastAtOnce_ = false;
        connectNext();
    });
}

ConnectionManager::~ConnectionManager() { cancel(); }

void ConnectionManager::start(const book::SessionEntry& entry, const QString& firewallAddress,
                              int firewallPort) {
    // Drops any previous lookup, socket and pending callback first, because one manager runs one
    // attempt at a time.
    cancel();
    active_ = true;
    // Captured by the deferred lambdas; any later start() or cancel() makes it stale.
    const int generation = ++generation_;
    // Only value 1 selects Rlogin; every other value connects as Telnet.
    rlogin_ = entry.login_protocol == 1;
    firewall_ = entry.use_firewall != 0;
    host_ = firewall_
                ? firewallAddress.left(255)
                : QString::fromLatin1(book::textOf(entry.host_address).data(),
                                      static_cast<int>(book::textOf(entry.host_address).size()));
    port_ = firewall_ ? firewallPort : entry.port;
    addresses_.clear();
    next_ = 0;
    // Each attempt starts from the top privileged port with no errors recorded.
    localPort_ = 1023;
    portAttempts_ = 0;
    lastError_ = 0;
    lastAtOnce_ = false;

    // Everything is reported from the event loop, after start() has returned.
    QTimer::singleShot(0, this, [this, generation] {
        // A cancel() or a new start() before the event loop runs this makes it a no-op.
        if (generation != generation_ || !active_) return;
        if (host_.trimmed().isEmpty()) {
            fail(firewall_ ? "Firewall address not specified" : "Host address not specified",
                 "error");
            return;
        }
        emit progress("Connecting " + host_, "Resolving Address");
        if (generation != generation_ || !active_) return;  // cancelled from a handler
        QString literal = host_;
        // A bracketed literal such as "[::1]" is stripped to "::1" before parsing; a name is
        // looked up as written.
        if (literal.startsWith('[') && literal.endsWith(']'))
            literal = literal.mid(1, literal.size() - 2);
        QHostAddress numeric;
        if (numeric.setAddress(literal)) {
            addresses_ = {numeric};
            // A numeric firewall address without a port goes to the protocol's fixed port.
            if (port_ == 0 && firewall_) port_ = rlogin_ ? kRloginPort : kTelnetPort;
            resolvePort();
            return;
        }
        // The id is kept so cancel() can abort a lookup still running.
        lookupId_ = QHostInfo::lookupHost(host_, this, [this, generation](const QHostInfo& info) {
            lookedUp(generation, info.addresses(), info.error() != QHostInfo::NoError);
        });
    });
}

void ConnectionManager::lookedUp(int generation, const QList<QHostAddress>& addresses, bool error) {
    if (generation != generation_ || !active_) return;  // a cancelled attempt answers late
    lookupId_ = -1;
    // A lookup that succeeds but yields no address fails the same way as a lookup error.
    if (error || addresses.isEmpty()) {
        fail("Error getting host address", "Error");
        return;
    }
    addresses_ = addresses;
    resolvePort();
}

void ConnectionManager::resolvePort() {
    // Port 0 means "use the service's port"; the entry or the firewall setting gave none.
    if (port_ == 0) {
        const int generation = generation_;
        emit progress("Connecting " + host_, "Getting Servicename");
        // The progress handler may have cancelled or restarted; the stale attempt stops here.
        if (generation != generation_ || !active_) return;  // cancelled from a handler
        port_ = servicePort(rlogin_);
    }
    connectNext();
}

void ConnectionManager::connectNext() {
    if (next_ >= addresses_.size()) {
        // Every address failed: report the last failure as it happened, with its reason.
        if (lastAtOnce_ || lastError_ == 0)
            fail(withReason("Connect failed", lastError_), "error");
        else
            fail(withReason(QString("Failed to connect:%1").arg(lastError_), lastError_), "Error");
        return;
    }
    localPort_ = 1023;
    portAttempts_ = 0;
    // Post-increment: from here on addresses_[next_ - 1] is the current address, which the port
    // retries reuse.
    connectTo(addresses_[next_++]);
}

void ConnectionManager::connectTo(const QHostAddress& address) {
    const int generation = generation_;
    emit progress("Connecting " + host_, "Connecting");
    if (generation != generation_ || !active_) return;  // cancelled from a handler
    closeSocket();
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    // Non-blocking, so connect() returns at once and completion is reported by write readiness.
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        // A socket that cannot be created counts as an immediate failure, and the next address is
        // tried.
        lastError_ = errno;
        lastAtOnce_ = true;
        connectNext();
        return;
    }
    if (rlogin_) {
        // A privileged local port, 1023 downward. Without the right to bind one at all, the
        // connection is made from an ordinary port and the user is told.
        while (localPort_ > 0 && !bindLocalPort(fd_, address, localPort_)) {
            if (errno == EACCES || errno == EPERM) {
                emit notice("No privileged port allowed: connecting from an ordinary port");
                break;
            }
            --localPort_;
        }
        // Every port down to 1 failed to bind, so the address is given up as EADDRINUSE.
        if (localPort_ <= 0) {
            closeSocket();
            lastError_ = EADDRINUSE;
            lastAtOnce_ = true;
            connectNext();
            return;
        }
    }
    int rc;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port_));
        Q_IPV6ADDR ip = address.toIPv6Address();
        // Copies the 16 address bytes; the scope id keeps link-local addresses usable.
        std::copy(std::begin(ip.c), std::end(ip.c), a.sin6_addr.s6_addr);
        a.sin6_scope_id = address.scopeId().toUInt();
        rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port_));
        a.sin_addr.s_addr = htonl(address.toIPv4Address());
        rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc == 0) {
        connectFinished();
        return;
    }
    // The handshake is pending: the notifier fires when it ends either way. The timer runs only
    // for a positive timeout.
    if (errno == EINPROGRESS) {
        connectNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
        connect(connectNotifier_.get(), &QSocketNotifier::activated, this,
                [this] { connectFinished(); });
        if (timeoutMs_ > 0) attemptTimer_.start(timeoutMs_);
        return;
    }
    const int err = errno;
    closeSocket();
    // The connect-time collision is retried on the same address one port lower, until port 0 is
    // reached.
    if (rlogin_ && err == EADDRINUSE && --localPort_ > 0) {
        connectTo(addresses_[next_ - 1]);
        return;
    }
    lastError_ = err;
    lastAtOnce_ = true;
    connectNext();
}

void ConnectionManager::connectFinished() {
    attemptTimer_.stop();
    connectNotifier_.reset();
    int err = 0;
    socklen_t len = sizeof err;
    // SO_ERROR yields the outcome of the pending connect. If getsockopt itself fails, its own
    // errno is taken as the failure.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err == 0) {
        const int fd = fd_;
        // Cleared before the signal so closeSocket() never closes the descriptor now owned by the
        // receiver. active_ is already false inside the handler.
        fd_ = -1;
        active_ = false;
        emit established(fd);
        return;
    }
    closeSocket();
    // The four-tuple is taken: try the next lower local port (from 1 it wraps to 1023).
    if (rlogin_ && err == EADDRINUSE && ++portAttempts_ < 1023) {
        localPort_ = localPort_ > 1 ? localPort_ - 1 : 1023;
        connectTo(addresses_[next_ - 1]);
        return;
    }
    lastError_ = err;
    lastAtOnce_ = false;
    connectNext();
}

void ConnectionManager::fail(const QString& message, const QString& caption) {
    // Stops the timer and notifier and closes any socket before reporting.
    closeSocket();
    active_ = false;
    emit failed(message, caption);
}

void ConnectionManager::closeSocket() {
    attemptTimer_.stop();
    connectNotifier_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void ConnectionManager::cancel() {
    // Aborting the lookup keeps its callback from running; the generation bump below also covers
    // anything already queued.
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    ++generation_;
    active_ = false;
    closeSocket();
}

}  // namespace orv::session
