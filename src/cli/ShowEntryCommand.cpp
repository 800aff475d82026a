#include <ostream>

#include "book/DefaultEntry.h"
#include "book/EntryFile.h"
#include "book/EntryFiles.h"
#include "book/EntryListing.h"
#include "cli/CliCommands.h"
#include "cli/CliHome.h"
#include "cli/CliOptions.h"
#include "session/Settings.h"

namespace orv::cli {

// --show-entry NAME [--home DIR]: loads the default entry as at start-up (creating Default.tel
// when missing), then the entry NAME, and lists its fields.
int showEntryMain(const Args& args, std::ostream& out, std::ostream& err) {
    auto options = parseOptions(args, {"--show-entry", "--home"}, {}, err);
    if (!options) return kExitUsage;
    const std::string* nameOption = options->value("--show-entry");
    if (!nameOption) {
        err << "orvanta-cli: --show-entry needs an entry name\n";
        return kExitUsage;
    }
    const std::string name = *nameOption;
    if (!book::isValidEntryName(name)) {
        err << "orvanta-cli: --show-entry: \"" << name << "\" is not an entry name\n";
        return kExitUsage;
    }
    auto location = dataLocationFor(*options, err);
    if (!location) return kExitUsage;
    const auto folder = location->folderPath();

    session::Settings settings(*location);
    book::StartupSettings startup;
    startup.sessionDir = settings.readText("SESSION").toStdString();
    startup.downloadDir = settings.readText("DOWNLOAD").toStdString();
    book::SessionEntry entry = book::startupDefaults(folder, startup);
    std::string problem;
    if (book::LoadDefaultEntry(folder, entry, &problem) != 0)
        err << "orvanta-cli: warning: cannot write the default entry: " << problem << "\n";

    const auto file = book::findEntryFile(folder, name);
    if (!file) {
        err << "orvanta-cli: --show-entry: no entry \"" << name << "\" in " << folder.string() << "\n";
        return kExitUsage;
    }
    std::string error;
    if (book::ReadEntryFile(*file, entry, &error) != 0) {
        err << "orvanta-cli: --show-entry: " << error << "\n";
        return kExitUsage;
    }
    out << book::formatEntry(entry);
    return kExitOk;
}

}  // namespace orv::cli
