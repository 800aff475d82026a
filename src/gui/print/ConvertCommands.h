#pragma once
// "&Unix-DOS convert" and "D&OS-Unix convert": the chosen files are converted in list order,
// each into a new file beside it; the first refusal stops the batch.

#include <QStringList>

#include "output/LineEndConverter.h"

class QWidget;

namespace orv::gui {

// Asks for the files and converts them, reporting as the batch goes.
void runConversion(QWidget* owner, output::LineEnds direction);
// The batch for files already chosen; returns true when every file was converted.
bool convertBatch(QWidget* owner, const QStringList& files, output::LineEnds direction);

}  // namespace orv::gui
