#include "cli/CliHome.h"

#include <ostream>

#include "book/EntryFile.h"
#include "book/EntryFiles.h"
#include "session/Settings.h"
#include "session/StartupEntry.h"

namespace orv::cli {

std::optional<session::DataLocation> dataLocationFor(const ParsedOptions& options, std::ostream& err) {
    QString home;
    if (const std::string* dir = options.value("--home")) {
        if (dir->empty()) {
            err << "orvanta-cli: option --home needs a folder\n";
            return std::nullopt;
        }
        home = QString::fromStdString(*dir);
    }
    QString error;
    auto location = session::openDataLocation(home, &error);
    if (!location) err << "orvanta-cli: " << error.toStdString() << "\n";
    return location;
}

std::optional<book::SessionEntry> loadEntryFor(const session::DataLocation& location, const std::string* entryName,
                                               const std::string& option, std::ostream& err) {
    if (entryName && !book::isValidEntryName(*entryName)) {
        err << "orvanta-cli: " << option << ": \"" << *entryName << "\" is not an entry name\n";
        return std::nullopt;
    }
    session::Settings settings(location);
    QString problem;
    book::SessionEntry entry = session::loadStartupDefaultEntry(location, settings, 0, &problem);
    if (!problem.isEmpty())
        err << "orvanta-cli: warning: cannot write the default entry: " << problem.toStdString() << "\n";
    if (!entryName) return entry;

    const auto folder = location.folderPath();
    const auto file = book::findEntryFile(folder, *entryName);
    if (!file) {
        err << "orvanta-cli: " << option << ": no entry \"" << *entryName << "\" in " << folder.string() << "\n";
        return std::nullopt;
    }
    std::string error;
    if (book::ReadEntryFile(*file, entry, &error) != 0) {
        err << "orvanta-cli: " << option << ": " << error << "\n";
        return std::nullopt;
    }
    return entry;
}

}  // namespace orv::cli
