/*
 * Formats transfer progress for standard error. On a terminal, update rewrites one line in place
 * and sets line_shown_. fileDone and finished first erase that line through clearLine, then write
 * a lasting line, so their output never shares a row with the progress text. When err is not a
 * terminal, update writes nothing, and only the per-file and final lines appear.
 */
#include "cli/TransferReport.h"

#include <ostream>

#include "cli/CliMessage.h"

namespace orv::cli {

namespace {

std::string text(const QString& s) { return s.toStdString(); }

}  // namespace

std::string TransferReport::progressLine(const session::TransferFields& f, const QString& file) {
    // The runner's current file name is preferred, with the fields' own fileName used when it is
    // empty.
    std::string line = escaped(text(file.isEmpty() ? f.fileName : file));
    // An empty byte count is shown as "0 bytes".
    line += "  " + text(f.byteCount.isEmpty() ? QStringLiteral("0") : f.byteCount) + " bytes";
    // The percentage and the time left appear only once the size is known.
    if (f.sizeKnown) line += "  " + text(f.percentText);
    if (!f.rate.isEmpty()) line += "  " + text(f.rate) + " B/s";
    if (f.sizeKnown && !f.remaining.isEmpty()) line += "  " + text(f.remaining) + " left";
    return line;
}

std::string TransferReport::finalLine(const session::TransferFields& f) {
    std::string line = escaped(text(f.status));
    // An error of "None" counts as no error: status "Done" with error "None" prints just "Done".
    if (!f.error.isEmpty() && f.error != QLatin1String("None"))
        line += ": " + escaped(text(f.error));
    return line;
}

void TransferReport::update(const session::TransferFields& fields, const QString& file) {
    // Ended fields are left for finished to report.
    if (!terminal_ || fields.ended) return;
    // With no name from either source there is no line to show yet.
    if (file.isEmpty() && fields.fileName.isEmpty()) return;
    // "\r" and "erase to the end of the line": the line is rewritten in place.
    err_ << '\r' << progressLine(fields, file) << "\x1b[K" << std::flush;
    line_shown_ = true;
}

void TransferReport::fileDone(const QString& file, quint64 bytes,
                              const session::TransferFields& fields) {
    clearLine();
    std::string line = escaped(text(file)) + ": " + std::to_string(bytes) + " bytes";
    if (!fields.rate.isEmpty()) line += ", " + text(fields.rate) + " B/s";
    if (!fields.elapsed.isEmpty()) line += ", " + text(fields.elapsed);
    err_ << line << '\n' << std::flush;
}

void TransferReport::finished(const session::TransferFields& fields) {
    clearLine();
    err_ << finalLine(fields) << '\n' << std::flush;
}

void TransferReport::clearLine() {
    if (!line_shown_) return;
    err_ << "\r\x1b[K";
    line_shown_ = false;
}

}  // namespace orv::cli
