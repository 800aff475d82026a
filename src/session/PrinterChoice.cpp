/*
 * Maps a QPrinter configured by the print dialog back to a PrinterChoice, and builds a fresh
 * high-resolution QPrinter from a stored choice so each job reopens the target the user picked.
 */
#include "session/PrinterChoice.h"

#include <QPrinter>
#include <QPrinterInfo>

#include "session/PrintMessages.h"

namespace orv::session {

PrinterChoice PrinterChoice::of(const QPrinter& printer) {
    // A PDF target counts only when a file name was set. Otherwise the queue name is used, and an
    // empty name falls back to the system default.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return pdf(printer.outputFileName());
    if (!printer.printerName().isEmpty()) return named(printer.printerName());
    return {};
}

std::unique_ptr<QPrinter> openPrinter(const PrinterChoice& choice, QString* error) {
    if (choice.kind == PrinterChoice::Kind::PdfFile) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(choice.pdfPath);
        return printer;
    }
    const QPrinterInfo info = choice.kind == PrinterChoice::Kind::Named
                                  ? QPrinterInfo::printerInfo(choice.name)
                                  : QPrinterInfo::defaultPrinter();
    // A queue name the print system no longer knows also gives a null info here.
    if (info.isNull()) {
        if (error) *error = QString::fromLatin1(kNoPrinterFound);
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) {
        if (error) *error = QString::fromLatin1(kFailedToPrint);
        return nullptr;
    }
    return printer;
}

}  // namespace orv::session
