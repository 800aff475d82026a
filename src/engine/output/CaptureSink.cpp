#include "output/CaptureSink.h"

#include <cstdio>

namespace orv::output {

bool FileCaptureSink::exists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

bool FileCaptureSink::create(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    return std::fclose(f) == 0;
}

bool FileCaptureSink::append(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    // A log removed while the session runs is created again rather than losing the block.
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace orv::output
