// Serial sessions: opening the device with the entry's line settings, then the channel.
#include <grp.h>
#include <sys/stat.h>

#include "session/SerialChannel.h"
#include "session/SerialPort.h"
#include "session/Session.h"

namespace orv::session {

namespace {

// The group owning the device (the one a user must belong to, typically dialout).
QString deviceGroup(const QString& device) {
    struct stat st {};
    if (::stat(device.toLocal8Bit().constData(), &st) != 0) return {};
    const group* g = ::getgrgid(st.st_gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString();
}

}  // namespace

void Session::startSerial() {
    const book::SerialSettings& settings = entry_.ext.serial;
    const QString device = QString::fromStdString(settings.device);
    if (device.isEmpty()) {
        restoreCorrected();
        emit connectFailed("No device specified", "Error");
        return;
    }
    // Opening a local device does not wait: it succeeds or fails at once.
    std::unique_ptr<SerialPort> port = makeSerialPort();
    if (!port->open(device, settings)) {
        restoreCorrected();
        emit connectFailed(serialOpenMessage(device, port->failure(), port->errorText(),
                                             deviceGroup(device), settings),
                           "Error");
        return;
    }
    attachChannel(std::make_unique<SerialChannel>(std::move(port), settings), device);
}

}  // namespace orv::session
