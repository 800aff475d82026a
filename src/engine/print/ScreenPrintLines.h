#pragma once
// The lines printed from the scrollback: the whole buffer, or the selected characters. Lines are
// UTF-8 text: the screen's characters in UTF-8 mode, the bytes of a single-byte set through its
// code page (so CP437's line drawing prints as lines, not as Latin-1 letters).

#include <vector>

#include "book/Charset.h"
#include "print/PrintLine.h"

namespace orv::term {
class ScreenModel;
}

namespace orv::print {

// Every held line from the oldest, its characters up to its length; an empty line still counts.
std::vector<PrintLine> bufferLines(const term::ScreenModel& model, book::Charset charset);

// From the oldest line, each line with a selected character (an empty line when any of its
// column flags is set) gives a line of just its selected characters in column order. Nothing
// when there is no selection.
std::vector<PrintLine> selectionLines(const term::ScreenModel& model, book::Charset charset);

}  // namespace orv::print
