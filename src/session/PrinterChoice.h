#pragma once
// The printer a job goes to: the print system's default printer, a printer chosen by name, or a
// PDF file. Kept for the session; Print Setup replaces it.

#include <QString>
#include <memory>

class QPrinter;

namespace orv::session {

struct PrinterChoice {
    enum class Kind { SystemDefault, Named, PdfFile };
    Kind kind = Kind::SystemDefault;
    QString name;     // Named: the print system's queue name
    QString pdfPath;  // PdfFile: the file written

    static PrinterChoice named(const QString& n) { return {Kind::Named, n, {}}; }
    static PrinterChoice pdf(const QString& path) { return {Kind::PdfFile, {}, path}; }
    // What a configured printer (after the print dialog) prints to.
    static PrinterChoice of(const QPrinter& printer);
};

// Creates the printer for a job; nullptr with `error` set when there is none to print to.
std::unique_ptr<QPrinter> openPrinter(const PrinterChoice& choice, QString* error);

}  // namespace orv::session
