#pragma once
// One printed line: its text (bytes as received or read) or a page break.

#include <string>

namespace orv::print {

struct PrintLine {
    std::string text;
    bool pageBreak = false;  // an empty line ended by FF: the next row starts a new page

    bool operator==(const PrintLine&) const = default;
};

}  // namespace orv::print
