#pragma once
// The serial line options of orvanta-cli's online mode: --serial DEVICE, --speed N,
// --framing 8N1, --flow none|rtscts|xonxoff.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "book/SessionEntry.h"
#include "cli/CliCommands.h"

namespace orv::cli {

struct SerialOptions {
    std::optional<std::string> device;
    std::optional<int> speed;
    std::optional<book::SerialSettings> framing;  // data bits, parity and stop bits
    std::optional<book::FlowControl> flow;
    bool lineOptions() const { return speed || framing || flow; }
};

enum class Taken { No, Yes, Bad };

// Takes args[i] (and its value, moving i) when it is a serial option; Bad after writing the
// reason to err.
Taken takeSerialOption(const Args& args, std::size_t& i, SerialOptions& o, std::ostream& err);

// The options given, applied to the entry: --serial makes it a serial entry on DEVICE.
void applySerialOptions(const SerialOptions& o, book::SessionEntry& entry);

}  // namespace orv::cli
