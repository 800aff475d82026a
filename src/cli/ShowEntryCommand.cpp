#include <ostream>

#include "book/EntryListing.h"
#include "cli/CliCommands.h"
#include "cli/CliHome.h"
#include "cli/CliMessage.h"
#include "cli/CliOptions.h"

namespace orv::cli {

// --show-entry NAME [--home DIR]: loads the default entry as at start-up (creating Default.tel
// when missing), then the entry NAME, and lists its fields and the settings of its sidecar.
int showEntryMain(const Args& args, std::ostream& out, std::ostream& err) {
    auto options = parseOptions(args, {"--show-entry", "--home"}, {}, err);
    if (!options) return kExitUsage;
    const std::string* name = options->value("--show-entry");
    if (!name) {
        printError(err, "--show-entry needs an entry name");
        return kExitUsage;
    }
    auto location = dataLocationFor(*options, err);
    if (!location) return kExitUsage;
    auto entry = loadEntryFor(*location, name, "--show-entry", err);
    if (!entry) return kExitUsage;
    out << book::formatEntry(*entry) << book::formatExtensions(*entry);
    return kExitOk;
}

}  // namespace orv::cli
