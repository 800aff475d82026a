#pragma once
// The text of a line as the line watchers read it (a script's WAITSTRING, orvanta-cli's
// --expect): the cells' bytes, or in UTF-8 mode, when the line holds characters of the code
// store, those characters as UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

#include "term/ScreenModel.h"

namespace orv::term {

// Cells 0..end−1 of the line in `slot`; `buffer` holds the text when it had to be made. When
// `first` is given, the column it names becomes the offset where that column's text starts.
std::string_view watchedText(const ScreenModel& screen, int slot, int end, std::string& buffer,
                             std::size_t* first = nullptr);

}  // namespace orv::term
