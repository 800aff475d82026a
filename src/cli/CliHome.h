#pragma once
// The data folder and the entry of an orvanta-cli run, shared by its modes: --home DIR, else
// $ORVANTA_HOME, else the per-user default (created when missing); the default entry as at
// start-up, then the entry named by an option such as --entry NAME.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "book/SessionEntry.h"
#include "cli/CliOptions.h"
#include "session/DataFolder.h"

namespace orv::cli {

// The data location for the parsed options (their "--home" value, when given). When the folder
// cannot be created, writes the folder and reason to `err` and returns nothing.
std::optional<session::DataLocation> dataLocationFor(const ParsedOptions& options,
                                                     std::ostream& err);

// The default entry loaded as at start-up (Default.tel is created when missing), then, when
// `entryName` is given, that entry's file read over it. An invalid name, a missing entry or a
// file that is not one record long is reported on `err`, naming `option`, and gives nothing.
// `file`, when given, receives the file the entry was read from (empty for the default entry).
std::optional<book::SessionEntry> loadEntryFor(const session::DataLocation& location,
                                               const std::string* entryName,
                                               const std::string& option, std::ostream& err,
                                               std::filesystem::path* file = nullptr);

// Why a --charset value is refused: it names none of the character sets.
std::string charsetRefusal(const std::string& value);

}  // namespace orv::cli
