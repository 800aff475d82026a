#pragma once
// The key map file shipped with the program, put into the data folder at first start.

#include <QString>
#include <filesystem>

namespace orv::gui {

// The shipped telnet.kbd (a resource built into the program).
inline constexpr const char* kShippedKeyMapResource = ":/orvanta/telnet.kbd";

// Copies the shipped telnet.kbd into the data folder when the folder has none, or has one of the
// wrong size (which the program treats as absent). An existing file of the right size is never
// touched: it holds the user's definitions. Returns false when the file is needed but could not
// be written.
bool installKeyMapFile(const std::filesystem::path& dataFolder);

}  // namespace orv::gui
