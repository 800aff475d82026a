#pragma once
// Naming and finding entry files in the data folder. File systems here may be case-sensitive, so
// every lookup, listing and deletion of an entry file goes through these functions and matches
// names without regard to case.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::book {

// An entry name usable as a file name: not empty, no "/", "\" or NUL, not starting with ".".
bool isValidEntryName(std::string_view name);

// The entry's file name: name + ".TEL" when writing a new file, name + ".tel" otherwise.
enum class EntryFileUse { Write, Read };
std::string EntryFileName(std::string_view name, EntryFileUse use = EntryFileUse::Read);

// Entry name for a host given on the command line: its first 8 characters, with ".", "/" and "\"
// turned into "_".
std::string EntryNameFromHost(std::string_view host);

// The existing file of entry `name` in `folder` (name + ".tel" in any case), if any. When several
// spellings exist the first in byte order is taken, so the choice is stable.
std::optional<std::filesystem::path> findEntryFile(const std::filesystem::path& folder,
                                                   std::string_view name);

// Every regular file in `folder` whose name ends in ".tel" in any case and whose size is exactly
// one record, sorted by name. Files of another size are not entries.
std::vector<std::filesystem::path> listEntryFiles(const std::filesystem::path& folder);

// Deletes the file of entry `name`. Returns false (and sets `error`) when there is none or it
// cannot be removed.
bool deleteEntryFile(const std::filesystem::path& folder, std::string_view name,
                     std::string* error);

}  // namespace orv::book
