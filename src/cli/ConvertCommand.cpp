#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliMessage.h"
#include "output/TextConversion.h"
#include "session/PrintMessages.h"

namespace orv::cli {

// --convert unix-dos|dos-unix FILE...: converts the files in order, each into a new file beside it
// (".dos" or ".unx"), one line per file on standard output. The first file refused ends the run
// with exit code 1; the files after it are not touched.
int convertMain(const Args& args, std::ostream& out, std::ostream& err) {
    std::optional<output::LineEnds> direction;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--convert") {
            if (i + 1 >= args.size()) {
                printError(err, "--convert needs unix-dos or dos-unix");
                return kExitUsage;
            }
            const std::string& mode = args[++i];
            if (mode == "unix-dos")
                direction = output::LineEnds::UnixToDos;
            else if (mode == "dos-unix")
                direction = output::LineEnds::DosToUnix;
            else {
                printError(err, "--convert " + mode + ": expected unix-dos or dos-unix");
                return kExitUsage;
            }
        } else if (arg == "--") {
            files.insert(files.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         args.end());
            break;
        } else if (arg.rfind("-", 0) == 0 && arg != "-") {
            printError(err, "unknown option " + arg);
            return kExitUsage;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        printError(err, session::kConversionCancelled);
        return kExitUsage;
    }
    for (const std::string& file : files) {
        const auto outcome = output::convertFile(file, *direction);
        switch (outcome.result) {
            case output::ConversionResult::Done:
                out << escaped(file) << " -> " << escaped(outcome.output.string()) << "\n";
                continue;
            case output::ConversionResult::WrongType:
                printError(err, file + ": " + session::kWrongType);
                break;
            case output::ConversionResult::SourceFailed:
            case output::ConversionResult::OutputFailed:
                printError(err, std::string(session::kTranslationError) + ": " + outcome.detail);
                break;
        }
        return kExitStepFailed;
    }
    out << session::kConversionComplete << "\n";
    return kExitOk;
}

}  // namespace orv::cli
