#pragma once
// What the transfer window ("XFRDLG") shows, as the runner keeps it. The window and the CLI
// display it; neither computes anything of a transfer themselves.

#include <QString>

namespace orv::session {

struct TransferFields {
    QString title;        // "File Receiving" or "Sending"
    QString remaining;    // "Remaining time:" HH:MM:SS
    QString protocol;     // "Protocol:"
    QString fileName;     // "Filename:" without folder
    QString fileSize;     // "Filesize:" decimal, "Unknown", or "%lu appx."
    QString byteCount;    // "Byte Count:"
    QString elapsed;      // "Elapsed time:"
    QString rate;         // "Char/Sec:"
    QString status;       // "Status:"
    QString error;        // "Error:"
    QString totalErrors;  // "Total Errors:"
    QString percentText;  // "42 %" or "?"
    int percent = 0;      // the bar, 0..100; no bar while the size is unknown
    bool sizeKnown = false;
    bool ended = false;  // Cancel has become OK
    bool operator==(const TransferFields&) const = default;
};

}  // namespace orv::session
