#pragma once
// "Default Directory" without widgets: the download and capture folders of a record, the capture
// switch, and creating a folder path that does not exist yet.

#include <filesystem>
#include <string>

#include "book/SessionEntry.h"

namespace orv::session {

// Creates every folder of the path that is missing, the last one included. Returns 1, or -1 when
// a creation fails (a component that exists as a file, no permission).
int CreateMissingDirectories(const std::filesystem::path& path);

struct DirectoriesForm {
    std::string downloadDir;
    std::string captureDir;
    bool capture = false;
};

struct DirectoriesOutcome {
    bool accepted = false;       // false: a folder could not be created, the dialog stays open
    bool toggleCapture = false;  // a live session starts or stops capturing now
};

class DefaultDirectories {
  public:
    // Opening: an empty folder of the record becomes the data folder.
    static DirectoriesForm open(book::SessionEntry& record,
                                const std::filesystem::path& dataFolder);
    // OK: creates missing folders first; only when both exist are the folders and the capture
    // switch stored, so a refused OK leaves the record as it was.
    static DirectoriesOutcome apply(const DirectoriesForm& form, bool connected,
                                    book::SessionEntry& record);
};

}  // namespace orv::session
