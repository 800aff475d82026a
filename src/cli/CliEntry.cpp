/*
 * Builds the working entry of a run: either the start-up defaults, using the SESSION and DOWNLOAD
 * settings, with Default.tel loaded over them, or a named entry read over a given entry once its
 * name is valid and its file is found.
 */
#include "cli/CliEntry.h"

#include <ostream>

#include "book/DefaultEntry.h"
#include "book/EntryFile.h"
#include "book/EntryFiles.h"

namespace orv::cli {

book::SessionEntry loadStartupEntry(const session::DataLocation& location,
                                    const session::Settings& settings, std::ostream& err) {
    const auto folder = location.folderPath();
    book::StartupSettings startup;
    startup.sessionDir = settings.readText("SESSION").toStdString();
    startup.downloadDir = settings.readText("DOWNLOAD").toStdString();
    book::SessionEntry entry = book::startupDefaults(folder, startup);
    std::string problem;
    // A failure here only prints a warning; the entry built so far is returned anyway.
    if (book::LoadDefaultEntry(folder, entry, &problem) != 0)
        err << "orvanta-cli: warning: cannot write the default entry: " << problem << "\n";
    return entry;
}

// `entry` is changed only by ReadEntryFile, so after a bad name or a missing file it is left as
// given.
bool loadNamedEntry(const session::DataLocation& location, const std::string& option,
                    const std::string& name, book::SessionEntry& entry, std::ostream& err) {
    const auto folder = location.folderPath();
    if (!book::isValidEntryName(name)) {
        err << "orvanta-cli: " << option << ": \"" << name << "\" is not an entry name\n";
        return false;
    }
    const auto file = book::findEntryFile(folder, name);
    if (!file) {
        err << "orvanta-cli: " << option << ": no entry \"" << name << "\" in " << folder.string() << "\n";
        return false;
    }
    std::string error;
    if (book::ReadEntryFile(*file, entry, &error) != 0) {
        err << "orvanta-cli: " << option << ": " << error << "\n";
        return false;
    }
    return true;
}

}  // namespace orv::cli
