/*
 * Prints one text file from the command line: the options are checked first, a PrinterChoice is
 * built from them, the printer is opened, and a TextPrinter lays the file out with the log file
 * document settings. Option errors return kExitUsage, while failures to open or to print return
 * kExitStepFailed after writing kFailedToPrint to err.
 */
#include <QPrinter>
#include <QString>
#include <ostream>

#include "cli/CliCommands.h"
#include "cli/CliMessage.h"
#include "cli/CliOptions.h"
#include "session/PrintMessages.h"
#include "session/PrinterChoice.h"
#include "session/TextPrinter.h"

namespace orv::cli {

// --print-file FILE [--printer NAME | --pdf OUT]: prints a text file by the log file rules on the
// system's default printer, the named printer, or into a PDF file.
int printFileMain(const Args& args, std::ostream& out, std::ostream& err) {
    auto options = parseOptions(args, {"--print-file", "--printer", "--pdf"}, {}, err);
    if (!options) return kExitUsage;
    const std::string* file = options->value("--print-file");
    const std::string* name = options->value("--printer");
    const std::string* pdf = options->value("--pdf");
    if (!file) {
        printError(err, "--print-file needs a file");
        return kExitUsage;
    }
    if (name && pdf) {
        printError(err, "--printer and --pdf exclude each other");
        return kExitUsage;
    }
    // With neither option the default-constructed choice is used; the check above keeps both from
    // being set, so at most one assignment runs.
    session::PrinterChoice choice;
    if (name) choice = session::PrinterChoice::named(QString::fromStdString(*name));
    if (pdf) choice = session::PrinterChoice::pdf(QString::fromStdString(*pdf));

    QString why;
    auto printer = session::openPrinter(choice, &why);
    if (!printer) {
        // kFailedToPrint always ends the output, so a reason equal to it is skipped rather than
        // printed twice.
        if (why != session::kFailedToPrint) printError(err, why.toStdString());
        printError(err, session::kFailedToPrint);
        return kExitStepFailed;
    }
    session::TextPrinter textPrinter(*printer);
    const auto result =
        textPrinter.printFile(session::kLogfileDocument, QString::fromStdString(*file), &why);
    // Any result other than Printed is a failure; why is shown only when printFile filled it in.
    if (result != session::TextPrinter::Result::Printed) {
        if (!why.isEmpty()) printError(err, why.toStdString());
        printError(err, session::kFailedToPrint);
        return kExitStepFailed;
    }
    // For example, 1 gives "1 page printed" and 3 gives "3 pages printed".
    out << textPrinter.pages() << (textPrinter.pages() == 1 ? " page" : " pages") << " printed\n";
    return kExitOk;
}

}  // namespace orv::cli
