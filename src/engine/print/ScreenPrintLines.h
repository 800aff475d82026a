#pragma once
// The lines printed from the scrollback: the whole buffer, or the selected characters.

#include <vector>

#include "print/PrintLine.h"

namespace orv::term {
class ScreenModel;
}

namespace orv::print {

// Every held line from the oldest, its characters up to its length; an empty line still counts.
std::vector<PrintLine> bufferLines(const term::ScreenModel& model);

// From the oldest line, each line with a selected character (an empty line when any of its
// column flags is set) gives a line of just its selected characters in column order. Nothing
// when there is no selection.
std::vector<PrintLine> selectionLines(const term::ScreenModel& model);

}  // namespace orv::print
