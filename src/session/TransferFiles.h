#pragma once
// The real files of a transfer. Downloads: checked base names are created in the download folder
// through a descriptor of that folder (openat with O_NOFOLLOW), so nothing is ever written outside
// it, not even through a symbolic link placed in it; the current file stays open and writes are
// collected into large blocks. Uploads: the current file stays open and is read ahead in large
// blocks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xfer/TransferFileOps.h"

namespace orv::session {

class TransferFiles final : public xfer::ReceiveFileOps, public xfer::SendFileOps {
  public:
    static constexpr size_t kWriteBuffer = 256 * 1024;
    static constexpr size_t kReadAhead = 256 * 1024;

    // downloadFolder may be empty for a send; it is created when a download needs it.
    explicit TransferFiles(std::filesystem::path downloadFolder = {});
    ~TransferFiles() override;
    TransferFiles(const TransferFiles&) = delete;
    TransferFiles& operator=(const TransferFiles&) = delete;

    // ReceiveFileOps
    std::optional<uint64_t> existingSize(std::string_view name) override;
    void backupExisting(std::string_view name) override;
    bool create(std::string_view name) override;
    bool openExisting(std::string_view name) override;
    bool write(uint64_t offset, std::span<const uint8_t> data) override;
    bool close() override;

    // SendFileOps
    std::optional<uint64_t> size(std::string_view path) override;
    std::optional<size_t> read(std::string_view path, uint64_t offset,
                               std::span<uint8_t> into) override;

    // A receive without names (XMODEM, ASCII) writes the one file the user chose: its folder
    // becomes the download folder and its base name the name to create. Call before any download
    // opens a file. Returns that base name, or "" for a path without one.
    std::string receiveInto(const std::filesystem::path& path);

    // Full path of the download being written, or of the last one.
    const std::filesystem::path& currentPath() const { return current_; }
    // How many downloads have been opened: tells whether currentPath() changed.
    uint64_t downloadsOpened() const { return opened_; }

  private:
    bool openFolder();
    int openInFolder(std::string_view name, int flags);
    bool openForWriting(std::string_view name, int flags);
    bool flush();
    bool openForReading(std::string_view path);
    void closeReader();

    std::filesystem::path folder_;
    int folder_fd_ = -1;
    std::filesystem::path current_;
    uint64_t opened_ = 0;

    int write_fd_ = -1;
    bool write_failed_ = false;
    std::vector<uint8_t> pending_;  // bytes for the file from pending_at_ on
    uint64_t pending_at_ = 0;

    int read_fd_ = -1;
    std::string read_path_;
    std::vector<uint8_t> ahead_;  // file bytes from ahead_at_ on
    uint64_t ahead_at_ = 0;
};

}  // namespace orv::session
