#include <unistd.h>

#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliMessage.h"
#include "output/TextConversion.h"
#include "session/PrintMessages.h"

namespace orv::cli {

namespace {

// Files at least this large show their progress when standard error is a terminal.
constexpr std::uint64_t kProgressFrom = 8u << 20;
constexpr std::uint64_t kSlice = 1u << 20;

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int signal) { interrupted = signal; }

// Ctrl-C, a hang-up or a termination during the conversions stops the one under way at its next
// slice, so that its half-written output is removed; the process then ends by the same signal.
// A signal the caller ignores (nohup) stays ignored.
class InterruptGuard {
  public:
    InterruptGuard(std::ostream& out, std::ostream& err) : out_(out), err_(err) {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
        }
    }
    ~InterruptGuard() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        if (interrupted == 0) return;
        out_.flush();  // the lines of the files already done
        err_.flush();
        ::raise(interrupted);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    std::ostream& out_;
    std::ostream& err_;
    struct sigaction previous_[std::size(kSignals)]{};
};

// The line "NAME  42 %" on a terminal, rewritten as a large file converts.
class ProgressLine {
  public:
    ProgressLine(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
    ~ProgressLine() { clear(); }
    void show(const std::string& file, const output::FileConversion& c) {
        if (!terminal_ || c.sourceSize() < kProgressFrom) return;
        const int percent = static_cast<int>(c.done() * 100 / c.sourceSize());
        if (shown_ && percent == percent_) return;
        percent_ = percent;
        shown_ = true;
        err_ << '\r' << escaped(file) << "  " << percent << " %\x1b[K" << std::flush;
    }
    void clear() {
        if (!shown_) return;
        err_ << "\r\x1b[K" << std::flush;
        shown_ = false;
    }

  private:
    std::ostream& err_;
    bool terminal_;
    bool shown_ = false;
    int percent_ = -1;
};

output::ConversionOutcome convertOne(const std::string& file, output::LineEnds direction,
                                     std::ostream& err) {
    output::FileConversion conversion(file, direction);
    ProgressLine progress(err, ::isatty(STDERR_FILENO) == 1);
    while (!conversion.step(kSlice)) {
        if (interrupted != 0) conversion.cancel();
        progress.show(file, conversion);
    }
    return conversion.outcome();
}

}  // namespace

// --convert unix-dos|dos-unix FILE...: converts the files in order, each into a new file beside it
// (".dos" or ".unx"), one line per file on standard output. The first file refused ends the run
// with exit code 1; the files after it are not touched. A large file shows its progress on standard
// error when that is a terminal.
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
    const InterruptGuard guard(out, err);
    for (const std::string& file : files) {
        const auto outcome = convertOne(file, *direction, err);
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
            case output::ConversionResult::Cancelled:
                printError(err, session::kConversionCancelled);
                break;
        }
        return kExitStepFailed;
    }
    out << session::kConversionComplete << "\n";
    return kExitOk;
}

}  // namespace orv::cli
