/*
 * Pure formatting and name helpers for the transfer window and the receivers; nothing is kept
 * between calls.
 */
#include "xfer/TransferFormat.h"

#include <cstdio>

namespace orv::xfer {

std::string formatHms(uint64_t ms) {
    char buf[48];
    // 3725000 ms gives hours 1, minutes 62 % 60 = 2 and seconds 3725 % 60 = 5, so "01:02:05"; the
    // buffer fits any 64-bit hour count.
    std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu",
                  static_cast<unsigned long long>(ms / 3600000),
                  static_cast<unsigned long long>(ms / 60000 % 60),
                  static_cast<unsigned long long>(ms / 1000 % 60));
    return buf;
}

TransferProgress computeProgress(uint64_t bytes_done, uint64_t file_size, uint64_t resume_offset,
                                 uint64_t elapsed_ms, TransferProtocol protocol) {
    TransferProgress p;
    // Rate and remaining time stay unset below one full second; the rate is whole bytes over whole
    // seconds.
    if (elapsed_ms >= 1000) {
        uint64_t seconds = elapsed_ms / 1000;
        uint64_t counted = bytes_done;
        if (protocol == TransferProtocol::Zmodem)
            counted = bytes_done > resume_offset ? bytes_done - resume_offset : 0;
        uint64_t rate = counted / seconds;
        p.rate = rate;
        if (file_size != 0 && rate != 0) {
            float per_ms = static_cast<float>(rate) * 0.001f;
            // Rate 2000, size 10000 and 4000 done give per_ms 2.0 and 6000 / 2.0 = 3000 ms
            // remaining.
            p.remaining_ms =
                file_size > bytes_done
                    ? static_cast<uint64_t>(static_cast<float>(file_size - bytes_done) / per_ms)
                    : 0;
        }
    }
    p.size_known = file_size != 0;
    if (file_size != 0) {
        if (bytes_done >= file_size) {
            p.percent = 100;
        } else {
            // Size 200 and 50 done give f 2.0 and 25 percent; the clamp keeps the result within
            // 0..100.
            float f = static_cast<float>(file_size) * 0.01f;
            int pct = f > 0 ? static_cast<int>(static_cast<float>(bytes_done) / f) : 0;
            p.percent = pct > 100 ? 100 : (pct < 0 ? 0 : pct);
        }
    }
    return p;
}

std::string percentText(const TransferProgress& p) {
    if (!p.size_known) return "?";
    return std::to_string(p.percent) + " %";
}

std::string_view baseName(std::string_view path) {
    size_t cut = path.find_last_of("/\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string backupName(std::string_view path) {
    std::string_view base = baseName(path);
    // The stem ends at the first dot, so a leading dot leaves it empty: "dir/.profile" gives
    // ".bak".
    return std::string(base.substr(0, base.find('.'))) + ".bak";
}

std::optional<std::string> checkReceivedName(std::string_view received) {
    size_t cut = received.find_last_of("/\\");
    // Unlike baseName, ":" does not split a received name, so it stays in the result.
    std::string_view name = cut == std::string_view::npos ? received : received.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    return std::string(name);
}

std::string displayName(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace orv::xfer
