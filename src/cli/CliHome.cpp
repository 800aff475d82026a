/*
 * Shared set-up for the CLI modes: opens the data location (from --home when given), loads the
 * start-up default entry and then, when a name is given, reads that entry and its sidecar over it.
 * Also builds the message that refuses an unknown --charset value. Errors go through printError
 * and give an empty optional.
 */
#include "cli/CliHome.h"

#include <ostream>

#include "book/EntryFile.h"
#include "book/EntryFiles.h"
#include "cli/CliMessage.h"
#include "session/EntrySidecar.h"
#include "session/Settings.h"
#include "session/StartupEntry.h"

namespace orv::cli {

std::optional<session::DataLocation> dataLocationFor(const ParsedOptions& options,
                                                     std::ostream& err) {
    QString home;
    if (const std::string* dir = options.value("--home")) {
        // An empty value is refused here because an empty `home` is what openDataLocation receives
        // when --home is absent.
        if (dir->empty()) {
            printError(err, "option --home needs a folder");
            return std::nullopt;
        }
        home = QString::fromStdString(*dir);
    }
    QString error;
    auto location = session::openDataLocation(home, &error);
    if (!location) printError(err, error.toStdString());
    return location;
}

std::optional<book::SessionEntry> loadEntryFor(const session::DataLocation& location,
                                               const std::string* entryName,
                                               const std::string& option, std::ostream& err,
                                               std::filesystem::path* file) {
    // The name is checked before anything is loaded, so a bad name gives no default-entry warning.
    if (entryName && !book::isValidEntryName(*entryName)) {
        printError(err, option + ": \"" + *entryName + "\" is not an entry name");
        return std::nullopt;
    }
    session::Settings settings(location);
    QString problem;
    book::SessionEntry entry = session::loadStartupDefaultEntry(location, settings, 0, &problem);
    if (!problem.isEmpty())
        printError(err, "warning: cannot write the default entry: " + problem.toStdString());
    // With no name, the default entry is the result, and `file` is left untouched.
    if (!entryName) return entry;

    const auto folder = location.folderPath();
    const auto found = book::findEntryFile(folder, *entryName);
    if (!found) {
        printError(err, option + ": no entry \"" + *entryName + "\" in " + folder.string());
        return std::nullopt;
    }
    std::string error;
    if (session::readEntryAndSidecar(*found, entry, &error) != 0) {
        printError(err, option + ": " + error);
        return std::nullopt;
    }
    // `file` is set only after a named entry has been read successfully.
    if (file) *file = *found;
    return entry;
}

std::string charsetRefusal(const std::string& value) {
    // Joins the charset keys as "a, b or c"; with three keys, i = 1 adds ", " and i = 2 adds " or
    // ", because i + 1 then equals the size.
    std::string known;
    for (std::size_t i = 0; i < book::kCharsets.size(); ++i) {
        if (i > 0) known += i + 1 == book::kCharsets.size() ? " or " : ", ";
        known += book::charsetKey(book::kCharsets[i]);
    }
    return "\"" + value + "\" is not " + known;
}

}  // namespace orv::cli
