/*
 * Picks the orvanta-cli mode. --version prints the version and succeeds; otherwise the first mode
 * option matched, in the order below, runs with all the arguments, and with none of them the
 * online mode runs.
 */
#include <algorithm>
#include <ostream>

#include "cli/CliCommands.h"
#include "orvanta/Version.h"

namespace orv::cli {

namespace {
bool has(const Args& args, const char* option) {
    return std::find(args.begin(), args.end(), option) != args.end();
}
}  // namespace

int runCli(const Args& args, std::ostream& out, std::ostream& err) {
    if (has(args, "--version")) {
        out << "orvanta-cli " << orv::kVersion << "\n";
        return kExitOk;
    }
    if (has(args, "--show-entry")) return showEntryMain(args, out, err);
    if (has(args, "--replay")) return replayMain(args, out, err);
    if (has(args, "--convert")) return convertMain(args, out, err);
    if (has(args, "--print-file")) return printFileMain(args, out, err);
    return onlineMain(args, out, err);
}

}  // namespace orv::cli
