/*
 * Converts carriers, serial framing and flow control to and from the short texts the sidecar
 * stores. The writers accept any enum value and fall back to a fixed key for a value outside the
 * enum. Carrier and flow keys are read back only from exact lower-case text, and anything else
 * gives nullopt.
 */
#include "book/Transport.h"

namespace orv::book {

std::string_view transportKey(Transport t) {
    switch (t) {
        case Transport::Telnet:
            return "telnet";
        case Transport::Rlogin:
            return "rlogin";
        case Transport::Ssh:
            return "ssh";
        case Transport::Serial:
            return "serial";
    }
    // Reached only by a Transport value outside the four enumerators; such a value is written as
    // Telnet.
    return "telnet";
}

std::optional<Transport> transportFromKey(std::string_view key) {
    if (key == "ssh") return Transport::Ssh;
    if (key == "serial") return Transport::Serial;
    return std::nullopt;  // the record's own carriers are never taken from the sidecar
}

namespace {
// Indexed by the Parity value: None (0) is 'N', Even (1) 'E', Odd (2) 'O', Mark (3) 'M', Space (4)
// 'S'.
constexpr std::string_view kParityLetters = "NEOMS";
}

std::string framingText(const SerialSettings& s) {
    std::string text;
    // Digits are formed by adding the count to '0', so 8 data bits, Parity::None and 1 stop bit
    // give "8N1".
    text += static_cast<char>('0' + s.dataBits);
    text += kParityLetters[static_cast<std::size_t>(s.parity)];
    text += static_cast<char>('0' + s.stopBits);
    return text;
}

bool parseFraming(std::string_view text, SerialSettings& s) {
    if (text.size() != 3) return false;
    const char bits = text[0], parity = text[1], stop = text[2];
    if (bits < '5' || bits > '8' || (stop != '1' && stop != '2')) return false;
    // Clearing bit 0x20 turns a lower-case letter upper-case, so "7e2" reads as 7 data bits, Even
    // parity and 2 stop bits.
    const auto p = kParityLetters.find(static_cast<char>(parity & ~0x20));
    if (p == std::string_view::npos) return false;
    // s is written only after every check has passed, which is what keeps it unchanged on failure.
    s.dataBits = bits - '0';
    s.parity = static_cast<Parity>(p);
    s.stopBits = stop - '0';
    return true;
}

std::string_view flowKey(FlowControl f) {
    switch (f) {
        case FlowControl::None:
            return "none";
        case FlowControl::RtsCts:
            return "rtscts";
        case FlowControl::XonXoff:
            return "xonxoff";
    }
    return "none";
}

std::optional<FlowControl> flowFromKey(std::string_view key) {
    if (key == "none") return FlowControl::None;
    if (key == "rtscts") return FlowControl::RtsCts;
    if (key == "xonxoff") return FlowControl::XonXoff;
    return std::nullopt;
}

}  // namespace orv::book
