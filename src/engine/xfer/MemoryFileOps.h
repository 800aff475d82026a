#pragma once
// File operations on an in-memory folder: for tests, fuzzing and benchmarks. Every call is
// logged so a test can check that nothing outside the allowed operations happened.

#include <map>
#include <string>
#include <vector>

#include "xfer/TransferFileOps.h"

namespace orv::xfer {

class MemoryFileOps : public ReceiveFileOps, public SendFileOps {
  public:
    using Bytes = std::vector<uint8_t>;
    std::map<std::string, Bytes, std::less<>> files;
    std::vector<std::string> log;  // "create NAME", "write NAME OFFSET LEN", ...
    bool fail_create = false;
    bool fail_write = false;
    bool log_writes = false;  // writes are many; off by default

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

    const std::string& openName() const { return open_; }
    size_t writeCount() const { return writes_; }

  private:
    std::string open_;
    bool is_open_ = false;
    size_t writes_ = 0;
};

}  // namespace orv::xfer
