/*
 * Prints rows of text in a 10-point system fixed-pitch font. printLines and printFile wrap their
 * input as a pull-style line source. run() asks that source for batches until it returns false.
 * Each row goes through print::PageLayout, which decides its row number and when a new page
 * starts. The optional keepGoing callback is checked before each new page and every
 * kRowsBetweenChecks rows. linesPerPage_ and pages_ record the last job.
 */
#include "session/TextPrinter.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QStringDecoder>

#include "print/PageLayout.h"
#include "print/TextFileLines.h"
#include "term/CodePages.h"

namespace orv::session {

namespace {

// A file is read 64 KiB at a time.
constexpr qint64 kReadBlock = 64 * 1024;
// Number of printed rows between cancellation checks within a page.
constexpr int kRowsBetweenChecks = 200;

// A row in a single-byte set goes through its code page; UTF-8 (or an unknown set) is decoded
// as UTF-8 where the row is well-formed, else shown byte for byte.
QString rowText(const std::string& bytes, std::optional<book::Charset> charset) {
    // Each byte of a single-byte set is mapped on its own, so the text has as many characters as
    // the row has bytes.
    if (charset && *charset != book::Charset::Utf8) {
        const term::CodePage page = term::codePageOf(*charset);
        QString text;
        text.reserve(static_cast<qsizetype>(bytes.size()));
        for (char c : bytes) text += QChar(term::toUnicode(static_cast<uint8_t>(c), page));
        return text;
    }
    // A stateless decoder treats each row on its own. After any error the whole row falls back to
    // Latin-1, one character per byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError())
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text;
}

}  // namespace

TextPrinter::Result TextPrinter::printLines(const QString& documentName,
                                            const std::vector<print::PrintLine>& lines) {
    bool given = false;
    return run(
        documentName,
        [&](std::vector<print::PrintLine>& out, bool&) {
            if (given) return false;
            given = true;
            out = lines;
            return true;
        },
        book::Charset::Utf8);
}

TextPrinter::Result TextPrinter::printFile(const QString& documentName, const QString& path,
                                           QString* error) {
    QFile file(path);
    // An open failure returns before run() is called, so no printer job is started.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = path + ": " + file.errorString();
        return Result::Failed;
    }
    print::TextFileLines splitter;
    bool ended = false;
    return run(
        documentName,
        [&](std::vector<print::PrintLine>& out, bool& failed) {
            // After finish() has flushed the last partial line, the next call ends the loop.
            if (ended) return false;
            const QByteArray block = file.read(kReadBlock);
            // An empty read is either an error or the end of the file; only the file's error state
            // tells them apart.
            if (block.isEmpty()) {
                if (file.error() != QFileDevice::NoError) {
                    if (error) *error = path + ": " + file.errorString();
                    failed = true;
                    return false;
                }
                splitter.finish(out);
                ended = true;
                return true;
            }
            splitter.feed({reinterpret_cast<const uint8_t*>(block.data()),
                           static_cast<std::size_t>(block.size())},
                          out);
            return true;
        },
        fileCharset_);
}

TextPrinter::Result TextPrinter::run(const QString& documentName, const LineSource& more,
                                     std::optional<book::Charset> charset) {
    // pages_ stays 0 when the painter cannot begin, and becomes 1 once a job is under way.
    printer_.setDocName(documentName);
    pages_ = 0;
    QPainter painter;
    if (!painter.begin(&printer_)) return Result::Failed;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    // Clamped to 1 so the division below cannot be by zero.
    const int lineHeight = std::max(1, metrics.height() + metrics.leading());
    linesPerPage_ = painter.device()->height() / lineHeight;
    print::PageLayout layout(linesPerPage_);
    pages_ = 1;

    // With no callback set, the job is never cancelled.
    const auto cancelled = [&] { return keepGoing_ && !keepGoing_(); };
    // Aborting the printer before ending the painter discards the job instead of printing a
    // partial one.
    const auto abort = [&](Result r) {
        printer_.abort();
        painter.end();
        return r;
    };
    std::vector<print::PrintLine> lines;
    int sinceCheck = 0;
    bool failed = false;
    while (more(lines, failed)) {
        for (const print::PrintLine& line : lines) {
            if (line.pageBreak) {
                // A new page is ejected only when the layout reports one; otherwise the break
                // consumes no row.
                if (layout.pageBreak() && !printer_.newPage()) return abort(Result::Failed);
                continue;
            }
            const auto place = layout.placeRow();
            if (place.newPage) {
                // Cancellation is checked before each new page is started, so a cancelled job
                // never ejects an empty page.
                if (cancelled()) return abort(Result::Cancelled);
                if (!printer_.newPage()) return abort(Result::Failed);
            }
            // An empty row still takes a row slot but draws nothing; y is the row's top plus the
            // font ascent, the baseline.
            if (!line.text.empty())
                painter.drawText(0, place.row * lineHeight + metrics.ascent(),
                                 rowText(line.text, charset));
            if (++sinceCheck >= kRowsBetweenChecks) {
                sinceCheck = 0;
                if (cancelled()) return abort(Result::Cancelled);
            }
        }
        lines.clear();
    }
    // A read error is acted on only after the source stops, so the rows already drawn are
    // discarded with the job.
    if (failed) return abort(Result::Failed);
    if (cancelled()) return abort(Result::Cancelled);
    pages_ = layout.pages();
    // The job counts as printed only when the painter ends cleanly and the printer reports no
    // error.
    return painter.end() && printer_.printerState() != QPrinter::Error ? Result::Printed
                                                                       : Result::Failed;
}

}  // namespace orv::session
