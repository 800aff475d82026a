#pragma once
// A small option parser shared by the modes of orvanta-cli: options that take a value
// ("--home DIR") and plain flags; anything else is a usage error naming the option.

#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "cli/CliCommands.h"

namespace orv::cli {

struct ParsedOptions {
    std::map<std::string, std::string> values;  // option -> its value (the last one given)
    std::set<std::string> flags;

    const std::string* value(const std::string& option) const;
};

// Parses `args`; on an unknown option, a stray argument or a missing value writes the reason to
// `err` and returns nothing.
std::optional<ParsedOptions> parseOptions(const Args& args, const std::set<std::string>& valued,
                                          const std::set<std::string>& flags, std::ostream& err);

}  // namespace orv::cli
