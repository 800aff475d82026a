#pragma once
// Turns the working entry into a connected socket: host lookup (names, IPv4 and IPv6), service
// port, then a non-blocking connect to each address in turn. Rlogin connects from a privileged
// local port, 1023 downward. Everything is asynchronous on Qt's event loop; a cancelled attempt
// ignores every late answer.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

#include "book/SessionEntry.h"

namespace orv::session {

class ConnectionManager : public QObject {
    Q_OBJECT
  public:
    explicit ConnectionManager(QObject* parent = nullptr);
    ~ConnectionManager() override;

    // Starts connecting to the entry's host, or with use_firewall to the firewall host (the
    // settings "FirewallAddressTelnet" and "FirewallPortTelnet", read by the caller).
    void start(const book::SessionEntry& entry, const QString& firewallAddress, int firewallPort);
    // Stops the attempt; nothing is reported afterwards.
    void cancel();
    bool connecting() const { return active_; }
    // How long one address may take to answer before the next is tried (0: the system's own
    // limit).
    static constexpr int kDefaultTimeoutMs = 30000;
    void setTimeout(int ms) { timeoutMs_ = ms; }
    // The name connected to (the entry's host or the firewall host).
    const QString& hostName() const { return host_; }
    int remotePort() const { return port_; }

  signals:
    void progress(const QString& headline, const QString& status);
    // A status-bar note that does not stop the attempt.
    void notice(const QString& text);
    // The attempt failed: the message and its caption, as the user sees them.
    void failed(const QString& message, const QString& caption);
    // Connected: the socket now belongs to the receiver.
    void established(int fd);

  private:
    void lookedUp(int generation, const QList<QHostAddress>& addresses, bool error);
    void resolvePort();
    void connectNext();
    void connectTo(const QHostAddress& address);
    void connectFinished();
    void fail(const QString& message, const QString& caption);
    void closeSocket();

    bool active_ = false;
    int generation_ = 0;
    int lookupId_ = -1;
    QString host_;
    int port_ = 0;
    bool rlogin_ = false;
    bool firewall_ = false;
    QList<QHostAddress> addresses_;
    int next_ = 0;
    int fd_ = -1;
    int localPort_ = 1023;
    int portAttempts_ = 0;
    int lastError_ = 0;        // errno of the last failure
    bool lastAtOnce_ = false;  // it failed at once, not while waiting for the host
    int timeoutMs_ = kDefaultTimeoutMs;
    QTimer attemptTimer_;
    std::unique_ptr<QSocketNotifier> connectNotifier_;
};

}  // namespace orv::session
