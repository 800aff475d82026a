/*
 * Splits the arguments into values and flags against the given option sets. A valued option takes
 * the next argument whatever it is, even one starting with "-". Parsing stops at the first error,
 * after printing it.
 */
#include "cli/CliOptions.h"

#include <ostream>

#include "cli/CliMessage.h"

namespace orv::cli {

const std::string* ParsedOptions::value(const std::string& option) const {
    auto it = values.find(option);
    return it == values.end() ? nullptr : &it->second;
}

std::optional<ParsedOptions> parseOptions(const Args& args, const std::set<std::string>& valued,
                                          const std::set<std::string>& flags, std::ostream& err) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (valued.count(arg)) {
            if (i + 1 >= args.size()) {
                printError(err, "option " + arg + " needs a value");
                return std::nullopt;
            }
            // If a valued option is repeated, its last value wins.
            parsed.values[arg] = args[++i];
        } else if (flags.count(arg)) {
            parsed.flags.insert(arg);
        } else if (arg.rfind("-", 0) == 0) {
            printError(err, "unknown option " + arg);
            return std::nullopt;
        } else {
            printError(err, "unexpected argument " + arg);
            return std::nullopt;
        }
    }
    return parsed;
}

}  // namespace orv::cli
