/*
 * Numbers rows on pages: placeRow opens a new page past row lastRow or after a pending break, and
 * a second pageBreak while one is pending opens a page at once.
 */
#include "print/PageLayout.h"

#include <algorithm>

namespace orv::print {

PageLayout::PageLayout(int linesPerPage) : lastRow_(std::max(0, linesPerPage)) {}

PageLayout::Place PageLayout::placeRow() {
    bool newPage = false;
    if (breakPending_ || row_ > lastRow_) {
        newPage = true;
        breakPending_ = false;
        row_ = 0;
        ++pages_;
    }
    return {newPage, row_++};
}

bool PageLayout::pageBreak() {
    if (!breakPending_) {
        breakPending_ = true;
        return false;
    }
    ++pages_;
    row_ = 0;
    return true;
}

}  // namespace orv::print
