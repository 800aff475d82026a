#include <ostream>

#include "cli/CliCommands.h"

namespace orv::cli {

int showEntryMain(const Args&, std::ostream&, std::ostream& err) {
    err << "orvanta-cli: --show-entry is not available yet\n";
    return kExitUsage;
}

}  // namespace orv::cli
