#include "net/RloginCodec.h"

#include <algorithm>
#include <array>
#include <string>

namespace orv::net {

namespace {

void sendString(HostOutput& out, std::string_view text) {
    std::string withNul(text);
    withNul += '\0';
    out.sendToHost(withNul);
}

void putBigEndian16(uint8_t* p, int value) {
    const auto v = static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v & 0xFF);
}

bool isUrgentCommand(uint8_t b) {
    return b == RloginCodec::kUrgentFlush || b == RloginCodec::kUrgentRaw ||
           b == RloginCodec::kUrgentCooked || b == RloginCodec::kUrgentWindowRequest;
}

}  // namespace

void RloginCodec::sendStartup(std::string_view localUser, std::string_view rloginUser,
                              std::string_view terminalId) {
    const uint8_t zero = 0;
    out_.sendToHost(std::span(&zero, 1));
    sendString(out_, localUser.empty() ? rloginUser : localUser);
    sendString(out_, rloginUser);
    std::string terminal(terminalId);
    terminal += "/9600";
    sendString(out_, terminal);
}

void RloginCodec::resized(int rows, int columns) {
    setWindowSize(rows, columns);
    if (reporting_) sendWindowSize();
}

void RloginCodec::sendWindowSize() {
    // One write: a server that reads the 4-byte marker on its own takes it for typed input.
    std::array<uint8_t, 12> message{255, 255, 's', 's'};
    putBigEndian16(&message[4], rows_);
    putBigEndian16(&message[6], columns_);
    putBigEndian16(&message[8], kPixelWidth);
    putBigEndian16(&message[10], kPixelHeight);
    out_.sendToHost(message);
}

void RloginCodec::urgent(uint8_t byte) {
    // The control byte is a set of flags, and servers combine them: netkit's rlogind keeps its
    // window request bit in every control byte until it has read our size, so 0x90 and 0xA0
    // follow 0x80. Answering that stale bit again would reach the host's tty as typed data, so
    // a window bit that comes with a flow-control change is answered only before our first
    // report. 0x02 (flush output) is not acted on.
    if (byte & kUrgentRaw) raw_ = true;
    if (byte & kUrgentCooked) raw_ = false;
    const bool flowChange = (byte & (kUrgentRaw | kUrgentCooked)) != 0;
    if ((byte & kUrgentWindowRequest) && !(flowChange && reporting_)) {
        reporting_ = true;
        sendWindowSize();
    }
}

std::size_t RloginCodec::takeData(std::span<uint8_t> bytes,
                                  std::optional<std::size_t> bytesBeforeMark) {
    if (!bytesBeforeMark || *bytesBeforeMark == 0 || *bytesBeforeMark > bytes.size())
        return bytes.size();
    const std::size_t stale = *bytesBeforeMark - 1;
    const uint8_t b = bytes[stale];
    if (!isUrgentCommand(b)) return bytes.size();
    std::copy(bytes.begin() + stale + 1, bytes.end(), bytes.begin() + stale);
    urgent(b);
    return bytes.size() - 1;
}

namespace rlogin_ports {

std::optional<int> nextAfterInUse(int port) {
    if (port <= 1) return std::nullopt;
    return port - 1;
}

int nextAfterAsyncInUse(int port) { return port <= 1 ? kFirst : port - 1; }

}  // namespace rlogin_ports

}  // namespace orv::net
