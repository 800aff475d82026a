#pragma once
// A serial port without a device, for what a pseudo-terminal cannot do: modem status lines that
// change, DTR, RTS and break that the far end sees, and opens the system refuses. The test holds
// a FakeLine that the session's port shares: it sets the lines and reads what was driven.

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "session/SerialPort.h"

namespace orv::test {

struct FakeLine {
    orv::session::SerialPort::Failure refuse = orv::session::SerialPort::Failure::None;
    QString refusal = "Permission denied";
    int modemLines = 0;  // ModemLine bits the device reports; −1: none
    bool dtr = false, rts = false;
    std::vector<bool> breaks;                        // each setBreak, in order
    std::string written;                             // what the session sent
    std::string toSend;                              // given to the session by send()
    std::vector<orv::book::SerialSettings> applied;  // each apply (line mode)
    class FakeSerialPort* port = nullptr;
    void send(const std::string& bytes);
};

class FakeSerialPort : public orv::session::SerialPort {
  public:
    explicit FakeSerialPort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
    ~FakeSerialPort() override {
        if (line_->port == this) line_->port = nullptr;
    }
    bool open(const QString&, const orv::book::SerialSettings&) override {
        if (line_->refuse != Failure::None) return false;
        line_->port = this;
        return true;
    }
    Failure failure() const override { return line_->refuse; }
    QString errorText() const override { return line_->refusal; }
    bool apply(const orv::book::SerialSettings& s) override {
        line_->applied.push_back(s);
        return true;
    }
    void close() override {
        if (line_->port == this) line_->port = nullptr;
    }
    qint64 bytesAvailable() const override { return static_cast<qint64>(line_->toSend.size()); }
    qint64 read(char* dst, qint64 max) override {
        const auto n = std::min<std::size_t>(line_->toSend.size(), static_cast<std::size_t>(max));
        std::copy_n(line_->toSend.data(), n, dst);
        line_->toSend.erase(0, n);
        return static_cast<qint64>(n);
    }
    void clearInput() override { line_->toSend.clear(); }
    qint64 write(const char* src, qint64 n) override {
        line_->written.append(src, static_cast<std::size_t>(n));
        QTimer::singleShot(0, this, [this] { emit bytesWritten(); });
        return n;
    }
    qint64 bytesToWrite() const override { return 0; }
    void setReading(bool) override {}
    int modemLines() override { return line_->modemLines; }
    bool setDtr(bool on) override { return set(line_->dtr, on); }
    bool setRts(bool on) override { return set(line_->rts, on); }
    bool setBreak(bool on) override {
        if (line_->modemLines < 0) return false;
        line_->breaks.push_back(on);
        return true;
    }
    void unplug() { emit lost(); }
    void deliver() { emit readyRead(); }

  private:
    bool set(bool& line, bool on) {
        if (line_->modemLines < 0) return false;
        line = on;
        return true;
    }
    std::shared_ptr<FakeLine> line_;
};

inline void FakeLine::send(const std::string& bytes) {
    toSend += bytes;
    if (port) port->deliver();
}

// Makes every serial session open a fake port on `line` while it lives.
class FakeSerialPorts {
  public:
    explicit FakeSerialPorts(std::shared_ptr<FakeLine> line) {
        orv::session::setSerialPortFactory(
            [line] { return std::make_unique<FakeSerialPort>(line); });
    }
    ~FakeSerialPorts() { orv::session::setSerialPortFactory(nullptr); }
};

}  // namespace orv::test
