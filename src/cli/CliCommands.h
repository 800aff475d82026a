#pragma once
// The modes of orvanta-cli. Each takes the whole argument list (without the program name) and
// writes to the given streams; the result is the process exit code.

#include <iosfwd>
#include <string>
#include <vector>

namespace orv::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitStepFailed = 1,
    kExitConnectFailed = 2,
    kExitHostClosed = 3,
    kExitUsage = 64,
};

using Args = std::vector<std::string>;

int runCli(const Args& args, std::ostream& out, std::ostream& err);
int showEntryMain(const Args& args, std::ostream& out, std::ostream& err);
int replayMain(const Args& args, std::ostream& out, std::ostream& err);
int onlineMain(const Args& args, std::ostream& out, std::ostream& err);
int convertMain(const Args& args, std::ostream& out, std::ostream& err);
int printFileMain(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace orv::cli
