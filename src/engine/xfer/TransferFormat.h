#pragma once
// Pure helpers of the transfer window and the receivers: time and progress fields, base names,
// the backup name of an existing download and the check of a name received from a host.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xfer/TransferProtocol.h"

namespace orv::xfer {

// "HH:MM:SS" of a duration in milliseconds; hours are not wrapped (360000000 ms is "100:00:00").
std::string formatHms(uint64_t ms);

// The figures of one progress refresh. rate and remaining_ms are absent when the refresh leaves
// those fields as they are (under one second elapsed; remaining also without a size or a rate).
struct TransferProgress {
    std::optional<uint64_t> rate;          // "Char/Sec:"
    std::optional<uint64_t> remaining_ms;  // "Remaining time:" through formatHms
    int percent = 0;                       // 0..100
    bool size_known = false;               // false: the percentage field shows "?"
};

// bytes_done of the current file, its announced size (0 unknown), the offset a resumed ZMODEM
// download started from (only ZMODEM's rate discounts it), milliseconds since the file began.
TransferProgress computeProgress(uint64_t bytes_done, uint64_t file_size, uint64_t resume_offset,
                                 uint64_t elapsed_ms, TransferProtocol protocol);

// "%d %%" of the percentage, or "?" when the size is unknown.
std::string percentText(const TransferProgress& p);

// The part of a path after its last "/", "\" or ":".
std::string_view baseName(std::string_view path);

// The backup name of an existing download: its base name up to the first "." followed by ".bak"
// (report.txt, data.tar.gz, README: report.bak, data.bak, README.bak). The caller puts it in the
// file's own folder.
std::string backupName(std::string_view path);

// A file name received from a host, reduced to its last component ("/" and "\" both separate).
// Empty, ".", ".." and names holding a control byte (below 0x20, or 0x7F) are refused. The case
// is kept.
std::optional<std::string> checkReceivedName(std::string_view received);

// The name as the "Filename:" field shows it during a download: ASCII letters upper-cased.
std::string displayName(std::string_view name);

}  // namespace orv::xfer
