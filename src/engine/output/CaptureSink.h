#pragma once
// Where a session log is written. The capture opens the log for every block it writes, as the
// log may be read, moved or printed while a session runs; tests record instead of writing files.

#include <cstdint>
#include <filesystem>
#include <span>

namespace orv::output {

class CaptureSink {
  public:
    virtual ~CaptureSink() = default;
    virtual bool exists(const std::filesystem::path& file) = 0;
    // Creates the file empty, truncating an existing one.
    virtual bool create(const std::filesystem::path& file) = 0;
    // Opens the file, writes the bytes at its end and closes it again.
    virtual bool append(const std::filesystem::path& file, std::span<const uint8_t> bytes) = 0;
};

// The real files.
class FileCaptureSink : public CaptureSink {
  public:
    bool exists(const std::filesystem::path& file) override;
    bool create(const std::filesystem::path& file) override;
    bool append(const std::filesystem::path& file, std::span<const uint8_t> bytes) override;
};

}  // namespace orv::output
