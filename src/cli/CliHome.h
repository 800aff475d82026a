#pragma once
// The data folder of an orvanta-cli run: --home DIR, else $ORVANTA_HOME, else the per-user
// default; created when missing.

#include <iosfwd>
#include <optional>

#include "cli/CliOptions.h"
#include "session/DataFolder.h"

namespace orv::cli {

// The data location for the parsed options (their "--home" value, when given). When the folder
// cannot be created, writes the folder and reason to `err` and returns nothing.
std::optional<session::DataLocation> dataLocationFor(const ParsedOptions& options, std::ostream& err);

}  // namespace orv::cli
