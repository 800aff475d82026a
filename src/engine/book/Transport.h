#pragma once
// How an entry reaches its host, and the settings of the carriers the entry record has no field
// for (SSH, serial lines). They live in the entry's sidecar; the record keeps login_protocol
// within its own values (0 for SSH and serial entries).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::book {

enum class Transport : uint8_t { Telnet, Rlogin, Ssh, Serial };

// The sidecar's name of a carrier kept there ("ssh", "serial"); Telnet and Rlogin are the
// record's own and are never written.
std::string_view transportKey(Transport t);
std::optional<Transport> transportFromKey(std::string_view key);

struct SshSettings {
    std::string user;      // empty: the local user
    std::string identity;  // an identity file; empty: the agent and the default keys
    bool operator==(const SshSettings&) const = default;
};

enum class Parity : uint8_t { None, Even, Odd, Mark, Space };
enum class FlowControl : uint8_t { None, RtsCts, XonXoff };

struct SerialSettings {
    std::string device;  // e.g. /dev/ttyUSB0
    int speed = 115200;
    int dataBits = 8;  // 5..8
    Parity parity = Parity::None;
    int stopBits = 1;  // 1 or 2
    FlowControl flow = FlowControl::None;
    bool operator==(const SerialSettings&) const = default;
};

// "8N1" and the like: data bits, parity letter (N E O M S), stop bits.
std::string framingText(const SerialSettings& s);
// Reads "8N1" into s; false (s unchanged) when the text is not a framing.
bool parseFraming(std::string_view text, SerialSettings& s);
std::string_view flowKey(FlowControl f);  // "none", "rtscts", "xonxoff"
std::optional<FlowControl> flowFromKey(std::string_view key);

}  // namespace orv::book
