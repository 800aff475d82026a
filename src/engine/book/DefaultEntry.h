#pragma once
// The default record: the template for new entries, kept in Default.tel in the data folder.

#include <filesystem>
#include <optional>
#include <string>

#include "book/SessionEntry.h"

namespace orv::book {

// What the start-up defaults depend on outside the record itself.
struct StartupSettings {
    int screenDpiY = 0;  // vertical dots per inch of the screen; 0: no screen (96)
    std::optional<std::string> sessionDir;   // the "SESSION" setting, when present
    std::optional<std::string> downloadDir;  // the "DOWNLOAD" setting, when present
};

// The record before Default.tel is read: the template's values, a 9-point "Terminal" font for the
// screen's resolution, and capture/download folders from the settings or else the data folder.
SessionEntry startupDefaults(const std::filesystem::path& dataFolder,
                             const StartupSettings& settings);

// Makes `defaults` the record stored in Default.tel: sets the name "Default" and the host
// "Default.com", then reads Default.tel over it; when the file is missing, unreadable or not one
// record long, writes `defaults` to it instead. Returns 0, or -1 when Default.tel could not be
// written (`problem` names the file and the reason); `defaults` is usable either way.
int LoadDefaultEntry(const std::filesystem::path& dataFolder, SessionEntry& defaults,
                     std::string* problem = nullptr);

}  // namespace orv::book
