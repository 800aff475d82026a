/*
 * Adapts a SerialPort to the HostChannel interface. Port signals are forwarded, with readyRead
 * passed on only while reading is on. Writes are queued in the port, and a backlog flag raises
 * drained once that queue is empty again. The modem lines are polled on a timer. Any read or write
 * failure goes through lose(), which records "Device removed", closes the port and emits
 * connectionLost. After close(), port_ is null, so every later call sees the channel as gone.
 */
#include "session/SerialChannel.h"

#include <algorithm>

namespace orv::session {

SerialChannel::SerialChannel(std::unique_ptr<SerialPort> port, const book::SerialSettings& settings,
                             QObject* parent)
    : HostChannel(parent), port_(std::move(port)), settings_(settings) {
    connect(port_.get(), &SerialPort::readyRead, this, [this] {
        if (reading_) emit readyRead();
    });
    connect(port_.get(), &SerialPort::bytesWritten, this, &SerialChannel::onBytesWritten);
    // The port reports its loss from inside its own notification: it is closed from the event
    // loop.
    connect(port_.get(), &SerialPort::lost, this, &SerialChannel::lose, Qt::QueuedConnection);
    // The device raises DTR and RTS as it opens.
    port_->setDtr(true);
    port_->setRts(true);
    // −1 means the device has no modem lines, as on a pseudo-terminal, and the poll timer is then
    // never started.
    lines_ = port_->modemLines();
    if (lines_ >= 0) {
        connect(&modemPoll_, &QTimer::timeout, this, &SerialChannel::pollModemLines);
        modemPoll_.start(kModemPollMs);
    }
    breakEnd_.setSingleShot(true);
    connect(&breakEnd_, &QTimer::timeout, this, [this] {
        if (port_) port_->setBreak(false);
    });
}

SerialChannel::~SerialChannel() { close(); }

int SerialChannel::read(uint8_t* dst, int max) {
    // After lose() the reason is set, so reads return kLost. After a plain close() they return 0.
    if (!port_) return lostReason_.isEmpty() ? 0 : kLost;
    if (max <= 0) return 0;
    const qint64 n = port_->read(reinterpret_cast<char*>(dst), max);
    if (n < 0) {
        lose();
        return kLost;
    }
    return static_cast<int>(n);
}

int SerialChannel::readChunk(std::vector<uint8_t>& out, bool& endsAtMark,
                             std::vector<uint8_t>* /*urgentBefore*/) {
    endsAtMark = false;
    if (!port_) return lostReason_.isEmpty() ? 0 : kLost;
    const qint64 available = port_->bytesAvailable();
    if (available <= 0) return 0;
    const std::size_t at = out.size();
    // Grows `out` by the available count and reads into the tail. It then shrinks back to what was
    // actually read, so a failed read leaves `out` at its old size.
    out.resize(at + static_cast<std::size_t>(available));
    const qint64 n = port_->read(reinterpret_cast<char*>(out.data() + at), available);
    out.resize(at + static_cast<std::size_t>(std::max<qint64>(n, 0)));
    if (n < 0) {
        lose();
        return kLost;
    }
    return static_cast<int>(n);
}

int SerialChannel::buffered() const {
    // Capped at 1 << 30 so the conversion to int cannot overflow.
    return port_ ? static_cast<int>(std::min<qint64>(port_->bytesAvailable(), 1 << 30)) : 0;
}

void SerialChannel::purgeInput() {
    if (port_) port_->clearInput();
}

int SerialChannel::write(std::span<const uint8_t> bytes) {
    if (!port_) return -1;
    if (bytes.empty()) return 0;
    const auto n = static_cast<qint64>(bytes.size());
    if (port_->write(reinterpret_cast<const char*>(bytes.data()), n) != n) {
        lose();
        return -1;
    }
    // Only records that the queue filled. onBytesWritten emits drained once bytesToWrite reaches
    // 0.
    if (queueFull()) backlog_ = true;
    return 0;
}

std::size_t SerialChannel::queued() const {
    return port_ ? static_cast<std::size_t>(port_->bytesToWrite()) : 0;
}

void SerialChannel::onBytesWritten() {
    if (!port_ || port_->bytesToWrite() > 0 || !backlog_) return;
    backlog_ = false;
    emit drained();
}

void SerialChannel::setReadNotifications(bool on) {
    // Only an off-to-on change schedules the deferred readyRead. The lambda checks again when it
    // fires, in case reading was switched off or the port was lost in between.
    const bool resumed = on && !reading_;
    reading_ = on;
    if (port_) port_->setReading(on);
    // What arrived while notifications were off is reported now.
    if (resumed && port_ && port_->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this] {
            if (reading_ && port_ && port_->bytesAvailable() > 0) emit readyRead();
        });
}

int SerialChannel::setLineMode(bool eightBit) {
    if (!port_) return -1;
    // Works on a copy, so settings_ keeps the entry's own framing for the switch back.
    book::SerialSettings mode = settings_;
    if (eightBit) {
        mode.dataBits = 8;
        mode.parity = book::Parity::None;
    }
    return port_->apply(mode) ? 0 : -1;
}

void SerialChannel::pollModemLines() {
    if (!port_) return;
    const int lines = port_->modemLines();
    // Emits only on a change: an unchanged line state produces no signal.
    if (lines < 0 || lines == lines_) return;
    lines_ = lines;
    emit modemStatusChanged(lines_);
}

void SerialChannel::sendBreak() {
    // A break already running is not restarted. breakEnd_ drops the line after kBreakMs, and only
    // if setBreak(true) succeeded.
    if (!port_ || breakEnd_.isActive()) return;
    if (port_->setBreak(true)) breakEnd_.start(kBreakMs);
}

void SerialChannel::setDtr(bool on) {
    // The cached state follows only changes the device accepted.
    if (port_ && port_->setDtr(on)) dtr_ = on;
}

void SerialChannel::setRts(bool on) {
    if (port_ && port_->setRts(on)) rts_ = on;
}

void SerialChannel::lose() {
    if (!port_) return;
    lostReason_ = "Device removed";
    close();
    emit connectionLost();
}

void SerialChannel::close() {
    modemPoll_.stop();
    breakEnd_.stop();
    backlog_ = false;
    if (!port_) return;
    // The port may be inside its own signal: it is closed now and deleted from the event loop.
    port_->disconnect(this);
    port_->close();
    // release() nulls port_ at once, which connected() and every other method test.
    port_.release()->deleteLater();
}

}  // namespace orv::session
