/*
 * Names, validates, finds, lists and deletes entry files in a folder, matching ".tel" names with
 * ASCII-only case folding. findEntryFile is the single lookup by name, and deleteEntryFile relies
 * on it. listEntryFiles picks entries by extension and exact record size instead of by name.
 */
#include "book/EntryFiles.h"

#include <algorithm>
#include <system_error>

#include "book/SessionEntry.h"

namespace orv::book {

namespace fs = std::filesystem;

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool hasTelExtension(std::string_view fileName) {
    // Requires more than four characters, so a file named just ".tel" is not an entry.
    return fileName.size() > 4 && equalsIgnoringCase(fileName.substr(fileName.size() - 4), ".tel");
}

}  // namespace

bool isValidEntryName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    // The explicit length of 3 keeps the NUL in the set; a plain literal would end before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string EntryFileName(std::string_view name, EntryFileUse use) {
    return std::string(name) + (use == EntryFileUse::Write ? ".TEL" : ".tel");
}

std::string EntryNameFromHost(std::string_view host) {
    // "bbs.example.org" keeps "bbs.exam", which becomes "bbs_exam"; text after a NUL is dropped.
    std::string name(host.substr(0, std::min<std::size_t>(host.size(), 8)));
    if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    for (char& c : name)
        if (c == '.' || c == '/' || c == '\\') c = '_';
    return name;
}

std::optional<fs::path> findEntryFile(const fs::path& folder, std::string_view name) {
    if (!isValidEntryName(name)) return std::nullopt;
    const std::string wanted = EntryFileName(name);
    std::optional<fs::path> best;
    std::error_code ec;
    // A folder error stops the scan with what was found so far; an unreadable folder gives
    // nullopt.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        if (!equalsIgnoringCase(fileName, wanted)) continue;
        std::error_code typeEc;
        if (it->is_directory(typeEc)) continue;
        // Byte order puts "WORK.TEL" before "work.tel", since uppercase letters have lower byte
        // values.
        if (!best || fileName < best->filename().string()) best = it->path();
    }
    return best;
}

std::vector<fs::path> listEntryFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!hasTelExtension(it->path().filename().string())) continue;
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        // A size error counts as not an entry, like a wrong size.
        if (it->file_size(fileEc) != kEntryFileSize || fileEc) continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool deleteEntryFile(const fs::path& folder, std::string_view name, std::string* error) {
    auto file = findEntryFile(folder, name);
    if (!file) {
        if (error) *error = "no entry file for \"" + std::string(name) + "\" in " + folder.string();
        return false;
    }
    std::error_code ec;
    if (!fs::remove(*file, ec)) {
        if (error) *error = "cannot delete " + file->string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace orv::book
