/*
 * Keeps files as byte vectors in a map keyed by name and logs calls by name for a test to check.
 * The receive side works on one open file: create or openExisting sets open_ and is_open_, write
 * goes to that file, and close clears the flag. The send side reads by path straight from the map.
 */
#include "xfer/MemoryFileOps.h"

#include <algorithm>
#include <cstring>

#include "xfer/TransferFormat.h"

namespace orv::xfer {

std::optional<uint64_t> MemoryFileOps::existingSize(std::string_view name) {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second.size();
}

void MemoryFileOps::backupExisting(std::string_view name) {
    // The log entry comes before the lookup, so backing up a missing name is still logged but
    // changes nothing.
    log.push_back("backup " + std::string(name));
    auto it = files.find(name);
    if (it == files.end()) return;
    // The contents move under the backup name, replacing any older backup; the original entry is
    // then removed.
    files[backupName(name)] = std::move(it->second);
    files.erase(std::string(name));
}

bool MemoryFileOps::create(std::string_view name) {
    log.push_back("create " + std::string(name));
    if (fail_create) return false;
    // Adds an empty entry or truncates an existing one; a create failed by fail_create is logged
    // but leaves the map untouched.
    files[std::string(name)].clear();
    open_ = name;
    is_open_ = true;
    return true;
}

bool MemoryFileOps::openExisting(std::string_view name) {
    log.push_back("open " + std::string(name));
    if (files.find(name) == files.end()) return false;
    open_ = name;
    is_open_ = true;
    return true;
}

bool MemoryFileOps::write(uint64_t offset, std::span<const uint8_t> data) {
    ++writes_;
    if (log_writes)
        log.push_back("write " + open_ + " " + std::to_string(offset) + " " +
                      std::to_string(data.size()));
    if (!is_open_ || fail_write) return false;
    Bytes& f = files[open_];
    // A write past the end grows the file and zero-fills the gap: size 10, offset 20, 5 bytes
    // gives size 25 with bytes 10 to 19 zero.
    if (f.size() < offset + data.size()) f.resize(offset + data.size());
    std::memcpy(f.data() + offset, data.data(), data.size());
    return true;
}

bool MemoryFileOps::close() {
    if (is_open_) log.push_back("close " + open_);
    is_open_ = false;
    return true;
}

std::optional<uint64_t> MemoryFileOps::size(std::string_view path) {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second.size();
}

std::optional<size_t> MemoryFileOps::read(std::string_view path, uint64_t offset,
                                          std::span<uint8_t> into) {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    const Bytes& f = it->second;
    // An offset at or past the end reads 0 bytes rather than failing; nullopt means only an
    // unknown path.
    if (offset >= f.size()) return 0;
    size_t n = std::min<uint64_t>(into.size(), f.size() - offset);
    std::memcpy(into.data(), f.data() + offset, n);
    return n;
}

}  // namespace orv::xfer
