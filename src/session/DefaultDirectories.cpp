/*
 * Keeps the download and capture folders and the capture switch of a session record in step with a
 * dialog form. open fills empty folders with the data folder and hands the values out. apply
 * creates missing folders and only then writes the form back into the record.
 */
#include "session/DefaultDirectories.h"

#include <system_error>

namespace orv::session {

int CreateMissingDirectories(const std::filesystem::path& path) {
    std::filesystem::path built;
    for (const auto& part : path) {
        built /= part;
        // Root parts are skipped. For "/a/b" the components are "/", "a" and "b"; "/" equals the
        // root path, so only "/a" and "/a/b" are checked or created.
        if (part == built.root_path() || part == built.root_name() ||
            part == built.root_directory())
            continue;
        std::error_code ec;
        if (std::filesystem::is_directory(built, ec)) continue;
        // The first failure returns -1 at once, and folders created before it stay in place.
        if (!std::filesystem::create_directory(built, ec) || ec) return -1;
    }
    return 1;
}

DirectoriesForm DefaultDirectories::open(book::SessionEntry& record,
                                         const std::filesystem::path& dataFolder) {
    const std::string folder = dataFolder.string();
    if (book::textOf(record.download_dir).empty()) book::setText(record.download_dir, folder);
    if (book::textOf(record.capture_dir).empty()) book::setText(record.capture_dir, folder);
    return {std::string(book::textOf(record.download_dir)),
            std::string(book::textOf(record.capture_dir)), record.capture_enabled != 0};
}

namespace {

bool ensureFolder(const std::string& dir) {
    // An empty folder needs nothing and counts as present.
    if (dir.empty()) return true;
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    return CreateMissingDirectories(dir) == 1;
}

}  // namespace

DirectoriesOutcome DefaultDirectories::apply(const DirectoriesForm& form, bool connected,
                                             book::SessionEntry& record) {
    DirectoriesOutcome out;
    // Short-circuit: when the download folder fails, the capture folder is not attempted and the
    // record is untouched.
    if (!ensureFolder(form.downloadDir) || !ensureFolder(form.captureDir)) return out;
    out.accepted = true;
    // For example, connected with capture off in the record and on in the form gives true.
    // Unconnected always gives false.
    out.toggleCapture = connected && form.capture != (record.capture_enabled != 0);
    record.capture_enabled = form.capture ? 1 : 0;
    book::setText(record.download_dir, form.downloadDir);
    book::setText(record.capture_dir, form.captureDir);
    return out;
}

}  // namespace orv::session
