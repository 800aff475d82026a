/*
 * Reads and writes whole entry records as files of exactly kEntryFileSize bytes, going through
 * serialize and deserialize. Writes go to a dot-named temporary file that is renamed over the
 * target. SaveWorkingEntry decides the target, skips files that already hold the same bytes and
 * reports failure as fixed text plus detail. Every failure returns -1 with a reason prefixed by
 * the file's path.
 */
#include "book/EntryFile.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "book/EntryFiles.h"

namespace orv::book {

namespace fs = std::filesystem;

namespace {

// The error pointer may be null; then the reason is dropped.
void setError(std::string* error, const fs::path& file, const std::string& reason) {
    if (error) *error = file.string() + ": " + reason;
}

std::string errnoText() { return std::error_code(errno, std::generic_category()).message(); }

}  // namespace

int ReadEntryFile(const fs::path& file, SessionEntry& entry, std::string* error) {
    std::error_code ec;
    // Checked first so a folder gets its own message instead of a size error.
    if (fs::is_directory(file, ec)) {
        setError(error, file, "is a folder, not an entry file");
        return -1;
    }
    const auto size = fs::file_size(file, ec);
    if (ec) {
        setError(error, file, ec.message());
        return -1;
    }
    // A file that changes after this check is still caught by the gcount test below.
    if (size != kEntryFileSize) {
        setError(error, file,
                 "is " + std::to_string(size) + " bytes long; an entry file is exactly " +
                     std::to_string(kEntryFileSize) + " bytes");
        return -1;
    }
    // Cleared so errnoText reports this open's failure and not an earlier one.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        setError(error, file, "cannot open: " + errnoText());
        return -1;
    }
    std::array<uint8_t, kEntryFileSize> bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        setError(error, file, "could not read a whole record");
        return -1;
    }
    entry = deserialize(bytes);
    return 0;
}

int writeEntryFile(const fs::path& file, const SessionEntry& entry, std::string* error) {
    // "work.TEL" is written as ".work.TEL.tmp" in the same folder, so the rename stays on one file
    // system.
    const fs::path temp = file.parent_path() / ("." + file.filename().string() + ".tmp");
    const auto bytes = serialize(entry);
    {
        errno = 0;
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            setError(error, file, "cannot create " + temp.filename().string() + ": " + errnoText());
            return -1;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Flushes before checking so write errors show up while the temporary file can still be
        // removed; the reason is taken before close can change errno.
        out.flush();
        if (!out) {
            const std::string reason = errnoText();
            out.close();
            std::error_code ignored;
            fs::remove(temp, ignored);
            setError(error, file, "cannot write: " + reason);
            return -1;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        setError(error, file, "cannot replace: " + ec.message());
        return -1;
    }
    return 0;
}

int SaveWorkingEntry(const fs::path& dataFolder, const SessionEntry& entry, fs::path& file,
                     std::string* message, std::string* detail) {
    std::string reason;
    int rc = -1;
    fs::path target = file;
    // Only a new entry derives its file from its name; an invalid name leaves target empty, so the
    // save fails with that reason.
    if (target.empty()) {
        const std::string_view name = textOf(entry.entry_name);
        if (isValidEntryName(name))
            target = findEntryFile(dataFolder, name)
                         .value_or(dataFolder / EntryFileName(name, EntryFileUse::Write));
        else
            reason = "\"" + std::string(name) + "\" cannot be used as an entry name";
    }
    SessionEntry onDisk;
    // Compares the serialized bytes; an unreadable file counts as changed and is written.
    if (!file.empty() && ReadEntryFile(file, onDisk) == 0 && serialize(onDisk) == serialize(entry))
        rc = 0;  // nothing changed: the file is left as it is
    else if (!target.empty())
        rc = writeEntryFile(target, entry, &reason);
    if (rc == 0) {
        // Later saves of this entry go to the same file.
        file = target;
    } else {
        if (message) *message = std::string(kSaveFailedText);
        if (detail) *detail = reason;
    }
    return rc;
}

}  // namespace orv::book
