#pragma once
// The entry's sidecar: settings the 2442-byte record has no field for, kept as INI in NAME.ini
// beside NAME.tel (Default.ini beside Default.tel holds them for new entries). A sidecar exists
// only while some value differs from its default. Reading, saving and deleting a whole entry go
// through here, so the record and its sidecar always travel together.

#include <filesystem>
#include <string>

#include "book/SessionEntry.h"

namespace orv::session {

// NAME.ini beside the entry file NAME.tel.
std::filesystem::path sidecarPath(const std::filesystem::path& entryFile);

// The settings in the sidecar of `entryFile`; unset where it has none (or no sidecar exists).
// A value that cannot be read is left unset.
book::EntryExtensions readSidecar(const std::filesystem::path& entryFile);

// Writes the settings of `entry` that differ from their defaults to the sidecar of `entryFile`,
// or removes the sidecar when none does. False, with the file and reason in `error`, when it
// cannot be written or removed.
bool writeSidecar(const std::filesystem::path& entryFile, const book::SessionEntry& entry,
                  std::string* error = nullptr);

// Reads the record in `file` and its sidecar into `entry` (see book::ReadEntryFile).
int readEntryAndSidecar(const std::filesystem::path& file, book::SessionEntry& entry,
                        std::string* error = nullptr);

// book::SaveWorkingEntry, then the sidecar beside the file written.
int saveEntryAndSidecar(const std::filesystem::path& dataFolder, const book::SessionEntry& entry,
                        std::filesystem::path& file, std::string* message = nullptr,
                        std::string* detail = nullptr);

// Removes an entry file and its sidecar. False (with the reason in `error`) when the entry file
// cannot be removed.
bool deleteEntryAndSidecar(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace orv::session
