#pragma once
// What a transfer engine tells its runner about the transfer window's fields. The runner shows
// them (window, CLI output) or records them (tests). Calls arrive synchronously from feed(),
// tick(), pump() or cancel().

#include <cstdint>
#include <string_view>

namespace orv::xfer {

enum class TransferDirection { Receiving = 0, Sending = 1 };

// The counters a progress refresh needs. The runner shows "Byte Count:" from bytes_done, sets
// "Error:" to "None" and "Status:" to "Receiving" or "Sending", and fills the time, rate and
// percentage fields with formatHms and computeProgress (elapsed = now_ms - start_ms). One call
// comes after every subpacket; a runner may refresh the window less often.
struct TransferCounters {
    TransferDirection direction = TransferDirection::Receiving;
    uint64_t bytes_done = 0;
    uint64_t file_size = 0;  // 0 unknown
    uint64_t resume_offset = 0;
    uint64_t start_ms = 0;  // when the current file began
    uint64_t now_ms = 0;
    int error_count = 0;
    bool operator==(const TransferCounters&) const = default;
};

class TransferEvents {
  public:
    virtual ~TransferEvents() = default;
    virtual void status(std::string_view text) = 0;  // "Status:"
    virtual void error(std::string_view text) = 0;   // "Error:"
    // A retry: Status "Retrying", Error = text, "Total Errors:" = error_count.
    virtual void retry(std::string_view text, int error_count) = 0;
    virtual void fileName(std::string_view name) = 0;  // "Filename:"
    virtual void fileSize(std::string_view text) = 0;  // "Filesize:"
    virtual void progress(const TransferCounters& counters) = 0;
    // The engine has ended with this result (0, or an error code of TransferError.h).
    virtual void finished(int result) = 0;
};

// Ignores everything; for fuzzing and benchmarks.
class NullTransferEvents : public TransferEvents {
  public:
    void status(std::string_view) override {}
    void error(std::string_view) override {}
    void retry(std::string_view, int) override {}
    void fileName(std::string_view) override {}
    void fileSize(std::string_view) override {}
    void progress(const TransferCounters&) override {}
    void finished(int) override {}
};

}  // namespace orv::xfer
