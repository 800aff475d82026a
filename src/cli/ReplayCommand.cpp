#include <ostream>

#include "cli/CliCommands.h"

namespace orv::cli {

int replayMain(const Args&, std::ostream&, std::ostream& err) {
    err << "orvanta-cli: --replay is not available yet\n";
    return kExitUsage;
}

}  // namespace orv::cli
