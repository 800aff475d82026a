#pragma once
// File operations a transfer engine asks of its runner. The engine never touches the file
// system. The runner keeps the current file open between calls and may buffer writes; the
// engine makes one call per block or subpacket, never per byte.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orv::xfer {

// Downloads. Names are checked base names (checkReceivedName): the runner joins them to the
// download folder and must not follow a link out of it.
class ReceiveFileOps {
  public:
    virtual ~ReceiveFileOps() = default;
    // The size of an existing file of that name that could be opened for writing; nullopt when
    // there is none.
    virtual std::optional<uint64_t> existingSize(std::string_view name) = 0;
    // Keep-backup: move the existing file to backupName(name) in the same folder, replacing an
    // older backup. A failure is ignored (the download then overwrites the file).
    virtual void backupExisting(std::string_view name) = 0;
    // Create the file empty (truncating an existing one) and keep it open. false: cannot.
    virtual bool create(std::string_view name) = 0;
    // Open the existing file for writing without truncating it (crash recovery). false: cannot.
    virtual bool openExisting(std::string_view name) = 0;
    // Write at an offset of the open file. false: the write failed.
    virtual bool write(uint64_t offset, std::span<const uint8_t> data) = 0;
    // Close the open file, writing what is buffered. false: that failed.
    virtual bool close() = 0;
};

// Uploads, by the paths the runner handed to the engine.
class SendFileOps {
  public:
    virtual ~SendFileOps() = default;
    // The size of a readable file; nullopt when it cannot be opened.
    virtual std::optional<uint64_t> size(std::string_view path) = 0;
    // Read up to into.size() bytes at offset; fewer only at the end of the file. nullopt: failed.
    virtual std::optional<size_t> read(std::string_view path, uint64_t offset,
                                       std::span<uint8_t> into) = 0;
};

}  // namespace orv::xfer
