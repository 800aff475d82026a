/*
 * Implements SerialPort over QSerialPort and supplies the factory that serial ports come from.
 * QtSerialPort forwards Qt's readyRead and bytesWritten and turns the first read, write or
 * resource error on an open port into lost(). It maps the entry's speed, framing and flow settings
 * onto Qt, and on close it gives pending output a short time to leave. makeSerialPort uses an
 * installed factory when one is set, and serialOpenMessage builds the user's text for each open
 * Failure.
 */
#include "session/SerialPort.h"

#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QSerialPort>

#include "session/HostChannel.h"

namespace orv::session {

namespace {

// The ports of the real system, through Qt Serial Port.
class QtSerialPort : public SerialPort {
  public:
    // What the port reads ahead of the session while reading is off.
    static constexpr qint64 kReadAheadLimit = 64 * 1024;
    // Longest wait in close() for the driver's output queue to empty. It is polled in 10 ms steps,
    // so at most 25 polls.
    static constexpr int kCloseDrainMs = 250;

    QtSerialPort() {
        connect(&port_, &QSerialPort::readyRead, this, &SerialPort::readyRead);
        connect(&port_, &QSerialPort::bytesWritten, this, &SerialPort::bytesWritten);
        connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            // Once gone, the port repeats its read error from every notification until closed.
            if (gone_ || !port_.isOpen()) return;
            if (e == QSerialPort::ReadError || e == QSerialPort::WriteError ||
                e == QSerialPort::ResourceError) {
                gone_ = true;
                emit lost();
            }
        });
    }

    bool open(const QString& device, const book::SerialSettings& settings) override {
        // Reset so a port reused after an earlier failure or loss starts clean.
        gone_ = false;
        failure_ = Failure::None;
        port_.setPortName(device);
        if (!port_.open(QIODevice::ReadWrite)) {
            errorText_ = port_.errorString();
            failure_ = classify(device, port_.error());
            return false;
        }
        // Settings the device refuses close the port again, so a failed open never leaves it open.
        if (!apply(settings)) {
            failure_ = Failure::Settings;
            port_.close();
            return false;
        }
        return true;
    }
    Failure failure() const override { return failure_; }
    QString errorText() const override { return errorText_; }

    bool apply(const book::SerialSettings& s) override {
        // The refusal's text is kept in errorText_, and the error state is cleared on both sides
        // so a later error() check, as in modemLines, only sees its own failure.
        port_.clearError();
        // The && chain stops at the first refused setting, leaving the later ones unapplied.
        const bool ok =
            port_.setBaudRate(s.speed) &&
            port_.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
            port_.setParity(parity(s.parity)) &&
            port_.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
            port_.setFlowControl(flow(s.flow));
        if (!ok) errorText_ = port_.errorString();
        port_.clearError();
        return ok;
    }
    // What the session wrote last (a transfer's final answer) gets a moment to leave before the
    // port closes. What the line still holds back after that (flow control, a far end that has
    // stopped reading) is dropped: the system would otherwise wait for it in close, up to 30 s.
    void close() override {
        if (!port_.isOpen()) return;
        if (!gone_) {
            // flush() hands Qt's buffer to the driver, and TIOCOUTQ then reports what the driver
            // still holds.
            port_.flush();
            const int fd = port_.handle();
            int pending = 0;
            for (int waited = 0; waited < kCloseDrainMs; waited += 10) {
                // A failing ioctl counts as an empty queue, which ends the wait at once.
                if (::ioctl(fd, TIOCOUTQ, &pending) != 0) pending = 0;
                if (pending == 0) break;
                ::usleep(10'000);
            }
            // A pseudo-terminal always reports an empty queue: flushing it would drop what the
            // far end has not read yet.
            if (pending > 0) ::tcflush(fd, TCOFLUSH);
        }
        port_.close();
    }

    qint64 bytesAvailable() const override { return port_.bytesAvailable(); }
    qint64 read(char* dst, qint64 max) override { return port_.read(dst, max); }
    void clearInput() override {
        // Drops the device's pending input, then readAll() empties what Qt had already buffered.
        port_.clear(QSerialPort::Input);
        port_.readAll();
    }
    qint64 write(const char* src, qint64 n) override { return port_.write(src, n); }
    qint64 bytesToWrite() const override { return port_.bytesToWrite(); }
    // A buffer size of 0 means unlimited. While reading is off, kReadAheadLimit bounds what Qt
    // pulls from the device.
    void setReading(bool on) override { port_.setReadBufferSize(on ? 0 : kReadAheadLimit); }

    int modemLines() override {
        // pinoutSignals reports failure only through error(), so the error is cleared first. A
        // device that cannot report its lines then yields −1.
        port_.clearError();
        const QSerialPort::PinoutSignals s = port_.pinoutSignals();
        if (port_.error() != QSerialPort::NoError) {
            port_.clearError();
            return -1;
        }
        // Only CTS, DSR, RI and CD are reported. DTR and RTS, which the session drives itself, are
        // left out.
        int lines = 0;
        if (s & QSerialPort::ClearToSendSignal) lines |= kLineCts;
        if (s & QSerialPort::DataSetReadySignal) lines |= kLineDsr;
        if (s & QSerialPort::RingIndicatorSignal) lines |= kLineRi;
        if (s & QSerialPort::DataCarrierDetectSignal) lines |= kLineCd;
        return lines;
    }
    bool setDtr(bool on) override { return quietly(port_.setDataTerminalReady(on)); }
    bool setRts(bool on) override { return quietly(port_.setRequestToSend(on)); }
    bool setBreak(bool on) override { return quietly(port_.setBreakEnabled(on)); }

  private:
    // Clears the error a failed line change leaves behind, so only the returned bool reports it.
    bool quietly(bool ok) {
        port_.clearError();
        return ok;
    }
    static QSerialPort::Parity parity(book::Parity p) {
        switch (p) {
            case book::Parity::Even:
                return QSerialPort::EvenParity;
            case book::Parity::Odd:
                return QSerialPort::OddParity;
            case book::Parity::Mark:
                return QSerialPort::MarkParity;
            case book::Parity::Space:
                return QSerialPort::SpaceParity;
            case book::Parity::None:
                break;
        }
        // None, and any value the switch does not name, give no parity.
        return QSerialPort::NoParity;
    }
    static QSerialPort::FlowControl flow(book::FlowControl f) {
        switch (f) {
            case book::FlowControl::RtsCts:
                return QSerialPort::HardwareControl;
            case book::FlowControl::XonXoff:
                return QSerialPort::SoftwareControl;
            case book::FlowControl::None:
                break;
        }
        return QSerialPort::NoFlowControl;
    }
    // Qt reports a refused open (EACCES), a device held open exclusively (EBUSY) and a lock
    // file held by another program alike: whether the user may open the device tells them apart.
    static Failure classify(const QString& device, QSerialPort::SerialPortError e) {
        switch (e) {
            case QSerialPort::DeviceNotFoundError:
                return Failure::Missing;
            case QSerialPort::PermissionError: {
                const QByteArray path = device.toLocal8Bit();
                // The path no longer exists, so this is reported like DeviceNotFoundError.
                if (::access(path.constData(), F_OK) != 0) return Failure::Missing;
                // The user has read and write access, so another holder caused the refusal and the
                // result is Busy. Otherwise it is NotPermitted.
                return ::access(path.constData(), R_OK | W_OK) == 0 ? Failure::Busy
                                                                    : Failure::NotPermitted;
            }
            default:
                return Failure::Other;
        }
    }

    QSerialPort port_;
    Failure failure_ = Failure::None;
    QString errorText_;
    bool gone_ = false;
};

SerialPortFactory& factory() {
    // Function-local static, empty until setSerialPortFactory installs one.
    static SerialPortFactory f;
    return f;
}

}  // namespace

void setSerialPortFactory(SerialPortFactory f) { factory() = std::move(f); }

std::unique_ptr<SerialPort> makeSerialPort() {
    // An empty std::function tests false, so after setSerialPortFactory(nullptr) the Qt port is
    // built again.
    if (factory()) return factory()();
    return std::make_unique<QtSerialPort>();
}

QString serialOpenMessage(const QString& device, SerialPort::Failure failure,
                          const QString& errorText, const QString& group,
                          const book::SerialSettings& settings) {
    const QString head = "Cannot open " + device + ": ";
    switch (failure) {
        case SerialPort::Failure::Missing:
            return head + "there is no such device (is the adapter plugged in?)";
        case SerialPort::Failure::NotPermitted:
            // An empty group, or root, gets only the generic access hint. Any other group is named
            // as one to join.
            return head + "permission denied" +
                   (group.isEmpty() || group == "root"
                        ? QString(" (you need read and write access to the device)")
                        : " (the device belongs to the group " + group +
                              ": make your user a member of " + group + ", then log in again)");
        case SerialPort::Failure::Busy:
            return head + "the device is in use by another program";
        case SerialPort::Failure::Settings:
            // Names the refused speed, framing and flow control exactly as the settings hold them.
            return head + "the device does not take " + QString::number(settings.speed) +
                   " bit/s, " + QString::fromStdString(book::framingText(settings)) +
                   ", flow control " +
                   QString::fromLatin1(book::flowKey(settings.flow).data(),
                                       book::flowKey(settings.flow).size());
        case SerialPort::Failure::Other:
        case SerialPort::Failure::None:
            break;
    }
    // Other and None fall through to the system's own text, or to a generic phrase when that text
    // is empty.
    return head + (errorText.isEmpty() ? QString("the device cannot be opened") : errorText);
}

}  // namespace orv::session
