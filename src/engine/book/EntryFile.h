#pragma once
// Reading and writing whole entry files (one 2442-byte record each).

#include <filesystem>
#include <string>
#include <string_view>

#include "book/SessionEntry.h"

namespace orv::book {

// The failure text of a save that could not create or write the entry's file.
inline constexpr std::string_view kSaveFailedText =
    "Check your service name, failed to create file for this entry";

// Reads the record in `file` into `entry`. Returns 0, or -1 when the file cannot be opened or
// read or is not exactly one record long; then `entry` is unchanged and `error` names the file
// and the reason.
int ReadEntryFile(const std::filesystem::path& file, SessionEntry& entry,
                  std::string* error = nullptr);

// Writes `entry` to `file` through a temporary file in the same folder that is renamed into
// place, so the old file stays whole until the new one is complete. Returns 0 or -1 (with the
// file and reason in `error`); on failure no temporary file is left behind.
int writeEntryFile(const std::filesystem::path& file, const SessionEntry& entry,
                   std::string* error = nullptr);

// Saves `entry` where it belongs. An entry read from a file is saved back to that file, whatever
// name the record holds (a copy of Default.tel never overwrites Default.tel). A new entry (`file`
// empty) takes its file from its name: entry_name + ".TEL" in the data folder, or the existing file
// of that name under its existing spelling; an invalid entry name is refused. On success `file`
// names the file written, so later saves of the same entry go there too. A file that holds the
// entry already is not written again. Returns 0, or -1 with
// kSaveFailedText in `message` and the file and reason in `detail`.
int SaveWorkingEntry(const std::filesystem::path& dataFolder, const SessionEntry& entry,
                     std::filesystem::path& file, std::string* message = nullptr,
                     std::string* detail = nullptr);

}  // namespace orv::book
