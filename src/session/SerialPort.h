#pragma once
// The serial device under a SerialChannel: Qt Serial Port on the real system, a stand-in in tests
// (modem lines, break and permission errors that a pseudo-terminal cannot produce). The port works
// on the event loop: reads and writes never wait.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "book/Transport.h"

namespace orv::session {

class SerialPort : public QObject {
    Q_OBJECT
  public:
    // Why open() failed.
    enum class Failure { None, Missing, NotPermitted, Busy, Settings, Other };

    explicit SerialPort(QObject* parent = nullptr) : QObject(parent) {}

    // Opens the device for reading and writing and applies the settings. On failure the port
    // stays closed and failure() and errorText() say why (errorText: the system's words).
    virtual bool open(const QString& device, const book::SerialSettings& settings) = 0;
    virtual Failure failure() const = 0;
    virtual QString errorText() const = 0;
    // Speed, framing and flow control of an open port: false when the device refuses them.
    virtual bool apply(const book::SerialSettings& settings) = 0;
    virtual void close() = 0;

    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 read(char* dst, qint64 max) = 0;
    // Discards what was received and not read, here and in the device.
    virtual void clearInput() = 0;
    // Takes all bytes (they are sent from the event loop): the count, or −1.
    virtual qint64 write(const char* src, qint64 n) = 0;
    virtual qint64 bytesToWrite() const = 0;
    // While off, the port stops taking bytes from the device once it holds `limit`: the device's
    // own buffer fills and its flow control holds the far end back.
    virtual void setReading(bool on) = 0;

    // Modem lines: ModemLine bits, or −1 when the device has none (a pseudo-terminal).
    virtual int modemLines() = 0;
    virtual bool setDtr(bool on) = 0;
    virtual bool setRts(bool on) = 0;
    virtual bool setBreak(bool on) = 0;

  signals:
    void readyRead();
    void bytesWritten();
    // A read or write failed on the open port: the device is gone (unplugged, far end closed).
    void lost();
};

// Makes the ports serial sessions open; tests install a stand-in, nullptr restores Qt's.
using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;
void setSerialPortFactory(SerialPortFactory factory);
std::unique_ptr<SerialPort> makeSerialPort();

// The message of a failed open, naming the device and the reason; `group` is the group that owns
// the device (for NotPermitted).
QString serialOpenMessage(const QString& device, SerialPort::Failure failure,
                          const QString& errorText, const QString& group,
                          const book::SerialSettings& settings);

}  // namespace orv::session
