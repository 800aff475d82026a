#pragma once
// "&Unix-DOS convert" and "D&OS-Unix convert": the chosen files are converted in list order,
// each into a new file beside it; the first refusal stops the batch. A file that takes more than
// one slice converts a slice at a time from the event loop behind a progress window, so the main
// window keeps painting and showing host data; its Cancel stops the batch with nothing left of the
// file's output.

#include <QStringList>

#include "output/LineEndConverter.h"

class QWidget;

namespace orv::gui {

// How much of a file converts between two turns of the event loop.
inline constexpr quint64 kConversionSlice = 256 * 1024;

// Asks for the files and converts them, reporting as the batch goes.
void runConversion(QWidget* owner, output::LineEnds direction);
// The batch for files already chosen; returns true when every file was converted.
bool convertBatch(QWidget* owner, const QStringList& files, output::LineEnds direction);

}  // namespace orv::gui
