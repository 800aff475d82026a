#pragma once
// Places printed rows on pages. With L lines per page (the page height divided by the line
// height) a page holds rows 0 to L, that is L + 1 rows; the row after row L starts the next page.
// A page break ends the current page; the next row goes to row 0 of a new page.

namespace orv::print {

class PageLayout {
  public:
    explicit PageLayout(int linesPerPage);

    struct Place {
        bool newPage;  // a page must be started before this row (never for the very first row)
        int row;       // the row on its page, 0 .. L
    };
    Place placeRow();
    // Returns true when a page must be started at once: a break right after a break leaves an
    // empty page between them. A break at the end of the document adds no empty page.
    bool pageBreak();

    int lastRow() const { return lastRow_; }
    int pages() const { return pages_; }  // pages started so far

  private:
    int lastRow_;
    int row_ = 0;  // the next row's number on the current page
    int pages_ = 1;
    bool breakPending_ = false;
};

}  // namespace orv::print
