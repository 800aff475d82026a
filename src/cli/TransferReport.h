#pragma once
// What orvanta-cli shows of a file transfer on standard error: on a terminal one line that is
// rewritten as the transfer goes (file, bytes, percentage, rate, time left); otherwise a line per
// finished file. Both end with the transfer window's final status and error texts.

#include <QString>
#include <iosfwd>
#include <string>

#include "session/TransferFields.h"

namespace orv::cli {

class TransferReport {
  public:
    TransferReport(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}

    // The window's fields changed; `file` is the name of the file being transferred.
    void update(const session::TransferFields& fields, const QString& file);
    // One file of the batch is complete.
    void fileDone(const QString& file, quint64 bytes, const session::TransferFields& fields);
    // The transfer has ended: the final line ("Done", "Transfer cancelled: user cancelled").
    void finished(const session::TransferFields& fields);

    // "NAME  1234 bytes  42 %  5678 B/s  00:00:03 left"
    static std::string progressLine(const session::TransferFields& fields, const QString& file);
    // The window's Status, and its Error when that says something ("None" does not).
    static std::string finalLine(const session::TransferFields& fields);

  private:
    void clearLine();

    std::ostream& err_;
    bool terminal_;
    bool line_shown_ = false;
};

}  // namespace orv::cli
