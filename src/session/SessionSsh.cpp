// SSH sessions: the handshake and authentication on the connected socket, then the channel.
#include <unistd.h>

#include "session/Session.h"

namespace orv::session {

void Session::startSsh(int fd) {
    ::close(fd);
    emit connectFailed("SSH sessions are not available in this build", "Error");
}

}  // namespace orv::session
