#pragma once
// Draws printed lines on a printer: plain text rows in a fixed-pitch font, L + 1 rows a page
// where L is the page height divided by the line height (font height plus leading), a new page
// after row L and at every page break. Text files stream in blocks.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "book/Charset.h"
#include "print/PrintLine.h"

class QPrinter;

namespace orv::session {

class TextPrinter {
  public:
    enum class Result { Printed, Cancelled, Failed };

    explicit TextPrinter(QPrinter& printer) : printer_(printer) {}

    // Called between pages and every few hundred rows; returning false cancels the job.
    void setKeepGoing(std::function<bool()> keepGoing) { keepGoing_ = std::move(keepGoing); }

    // The character set of the files printed (a session's log and host print jobs are in the
    // entry's set). Unset: UTF-8 where a row is well-formed, else byte for byte.
    void setFileCharset(std::optional<book::Charset> charset) { fileCharset_ = charset; }

    // Lines of UTF-8 text (the screen's lines).
    Result printLines(const QString& documentName, const std::vector<print::PrintLine>& lines);
    // A text file by the file rules; `error` tells why it could not be read.
    Result printFile(const QString& documentName, const QString& path, QString* error = nullptr);

    int linesPerPage() const { return linesPerPage_; }  // L of the last job
    int pages() const { return pages_; }

  private:
    // `more` appends the next lines and returns false at the end (setting `failed` on an error).
    using LineSource = std::function<bool(std::vector<print::PrintLine>&, bool& failed)>;
    Result run(const QString& documentName, const LineSource& more,
               std::optional<book::Charset> charset);

    QPrinter& printer_;
    std::function<bool()> keepGoing_;
    int linesPerPage_ = 0;
    int pages_ = 0;
    std::optional<book::Charset> fileCharset_;
};

}  // namespace orv::session
