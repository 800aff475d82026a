#pragma once
// The Rlogin protocol (RFC 1282) without the socket: the start-up message, the window-size
// message, the host's urgent control bytes and the privileged local-port sequence.
//
// Urgent data contract for the session layer (socket without SO_OOBINLINE):
//  - Urgent bytes read with recv(MSG_OOB) go to urgent(byte).
//  - Received data goes through takeData(bytes, bytesBeforeMark) before it reaches the terminal.
//    bytesBeforeMark is the number of bytes of this read that precede the urgent mark when the
//    read ended at (or contains) the mark, e.g. bytes.size() when SIOCATMARK reports the mark
//    right after the read; std::nullopt when no mark is pending.
//  - A host may send urgent bytes in quick succession (rsh-redone sends the window-size request
//    0x80 twice). The kernel keeps one urgent byte; an earlier one not yet read is left in the
//    data stream right before the mark of the later one. So a byte 0x02, 0x10, 0x20 or 0x80
//    immediately before the mark is taken as that earlier urgent byte: it is removed from the
//    data and acted on like urgent(byte). No window-size request is lost and no stray byte
//    reaches the screen.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "net/HostOutput.h"

namespace orv::net {

class RloginCodec {
  public:
    static constexpr uint8_t kUrgentFlush = 0x02;
    static constexpr uint8_t kUrgentRaw = 0x10;
    static constexpr uint8_t kUrgentCooked = 0x20;
    static constexpr uint8_t kUrgentWindowRequest = 0x80;
    static constexpr int kPixelWidth = 640;
    static constexpr int kPixelHeight = 480;

    explicit RloginCodec(HostOutput& out) : out_(out) {}

    // A session was established: raw mode and window-size reporting are cleared.
    void reset() {
        raw_ = false;
        reporting_ = false;
    }

    // The start-up message as four writes: 0; the local user name + NUL (rloginUser when the
    // local name is empty); rloginUser + NUL; terminalId "/9600" + NUL.
    void sendStartup(std::string_view localUser, std::string_view rloginUser,
                     std::string_view terminalId);

    // The current terminal size, used by the window-size message.
    void setWindowSize(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
    }
    // The terminal was resized: remembers the size and reports it while reporting is on.
    void resized(int rows, int columns);
    // 255 255 's' 's', then rows, columns, 640, 480 as 16-bit big-endian values, in one write.
    void sendWindowSize();

    // One urgent byte: 0x02 ignored, 0x10 raw mode on, 0x20 raw mode off, 0x80 reporting on and
    // the window-size message; other values ignored.
    void urgent(uint8_t byte);
    // Filters one read of data (see the contract above) in place; returns the number of bytes
    // left for the terminal, which are the first ones of the span.
    std::size_t takeData(std::span<uint8_t> bytes, std::optional<std::size_t> bytesBeforeMark);

    bool rawMode() const { return raw_; }
    bool windowSizeReporting() const { return reporting_; }
    void setWindowSizeReporting(bool on) { reporting_ = on; }

  private:
    HostOutput& out_;
    bool raw_ = false;
    bool reporting_ = false;
    int rows_ = 24;
    int columns_ = 80;
};

// The local port sequence of an Rlogin connection: privileged ports from 1023 downward.
namespace rlogin_ports {
inline constexpr int kFirst = 1023;
// The next port to bind or connect from after an address-in-use failure of port p in the
// synchronous connect loop; std::nullopt when p was the last (1): the connect fails.
std::optional<int> nextAfterInUse(int port);
// The port to retry from after an asynchronous connect failed with address-in-use: one lower,
// and from 1 back to 1023.
int nextAfterAsyncInUse(int port);
}  // namespace rlogin_ports

}  // namespace orv::net
