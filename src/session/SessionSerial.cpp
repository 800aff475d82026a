// Serial sessions: opening the device with the entry's line settings, then the channel.
#include "session/Session.h"

namespace orv::session {

void Session::startSerial() {
    emit connectFailed("Serial lines are not available in this build", "Error");
}

}  // namespace orv::session
