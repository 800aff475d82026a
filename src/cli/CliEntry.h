#pragma once
// The working entry of an orvanta-cli run, loaded as the program loads it at start-up.

#include <iosfwd>
#include <optional>
#include <string>

#include "book/SessionEntry.h"
#include "session/DataFolder.h"
#include "session/Settings.h"

namespace orv::cli {

// The default entry as at start-up: the template's values with the settings' folders, then
// Default.tel over them (created when missing). Problems writing Default.tel are warnings.
book::SessionEntry loadStartupEntry(const session::DataLocation& location,
                                    const session::Settings& settings, std::ostream& err);

// Reads the entry NAME over `entry`; false (after a message naming the option, the entry and
// the reason) when it does not exist or cannot be read.
bool loadNamedEntry(const session::DataLocation& location, const std::string& option,
                    const std::string& name, book::SessionEntry& entry, std::ostream& err);

}  // namespace orv::cli
