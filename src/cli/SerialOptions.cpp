/*
 * Reads the four serial line options one argument at a time, then copies what was given onto a
 * session entry. takeSerialOption looks at args[i]; on a match it also consumes the value, leaving
 * i on that value, and stores the parsed result in the matching optional of SerialOptions.
 * applySerialOptions then overwrites only the entry fields whose option was set.
 */
#include "cli/SerialOptions.h"

#include <charconv>
#include <ostream>

#include "cli/CliMessage.h"

namespace orv::cli {

Taken takeSerialOption(const Args& args, std::size_t& i, SerialOptions& o, std::ostream& err) {
    const std::string& a = args[i];
    if (a != "--serial" && a != "--speed" && a != "--framing" && a != "--flow") return Taken::No;
    auto bad = [&](const std::string& why) {
        printError(err, a + ": " + why);
        return Taken::Bad;
    };
    // The check comes before ++i, so an option given last with no value is Bad and args is never
    // read past its end.
    if (i + 1 >= args.size()) return bad("needs a value");
    const std::string& v = args[++i];
    if (a == "--serial") {
        if (v.empty()) return bad("the device is empty");
        o.device = v;
    } else if (a == "--speed") {
        long n = 0;
        // The whole text must be a number in 1..100000000: "9600" gives 9600, "9600baud" fails
        // because p stops before the end, and "0" is below the range.
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // Any speed the device takes: the list of common ones is no limit.
        if (ec != std::errc() || p != v.data() + v.size() || n < 1 || n > 100'000'000)
            return bad("\"" + v + "\" is not a speed in bit/s");
        o.speed = static_cast<int>(n);
    } else if (a == "--framing") {
        book::SerialSettings s;
        // The framing is parsed into a scratch SerialSettings; only its data bits, parity and stop
        // bits are copied later.
        if (!book::parseFraming(v, s))
            return bad("\"" + v +
                       "\" is not a framing such as 8N1 (data bits 5-8, parity N E O M S, " +
                       "stop bits 1 or 2)");
        o.framing = s;
    } else {
        // An unknown key leaves flow empty, and that is reported as Bad.
        o.flow = book::flowFromKey(v);
        if (!o.flow) return bad("\"" + v + "\" is not none, rtscts or xonxoff");
    }
    return Taken::Yes;
}

void applySerialOptions(const SerialOptions& o, book::SessionEntry& entry) {
    book::SerialSettings& s = entry.ext.serial;
    if (o.device) {
        entry.ext.transport = book::Transport::Serial;
        entry.login_protocol = 0;
        s.device = *o.device;
    }
    // Speed, framing and flow apply without --serial too, changing the serial settings of whatever
    // entry was loaded.
    if (o.speed) s.speed = *o.speed;
    if (o.framing) {
        s.dataBits = o.framing->dataBits;
        s.parity = o.framing->parity;
        s.stopBits = o.framing->stopBits;
    }
    if (o.flow) s.flow = *o.flow;
}

}  // namespace orv::cli
