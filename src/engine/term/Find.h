#pragma once
// Search of the ring (scrollback and screen) for a text, ignoring case, from the oldest line.
// "Find" starts again at the oldest line; "Find Next" continues after the last hit; a search that
// finds nothing reports a miss (the view beeps) and the next one starts at the oldest line.
// The model is only read: showing the hit is the caller's (see FindHit).

#include <optional>
#include <string_view>

#include "term/ScreenModel.h"

namespace orv::term {

struct FindHit {
    int heldIndex = 0;  // line of the hit, 0 = the oldest line held
    int slot = 0;       // its ring slot
    int column = 0;     // character offset of the match in the line
    int viewPosition =
        0;            // scroll position that shows it: pass to scrollView(ViewScroll::Thumb, ...)
    int viewRow = 0;  // screen row of the hit once that position is shown (caret row)
};

enum class FindStatus {
    Found,
    NotFound,  // beep; the next search starts at the oldest line
    Ignored,   // empty text: nothing happens
};

struct FindResult {
    FindStatus status = FindStatus::Ignored;
    FindHit hit;  // valid when status is Found
};

class Find {
  public:
    static constexpr std::size_t kMaxText = 255;  // the dialog's edit limit; longer text is cut

    // "Find": search from the oldest line.
    FindResult find(const ScreenModel& model, std::string_view text);
    // "Find Next": continue with the line after the last hit.
    FindResult findNext(const ScreenModel& model, std::string_view text);

    int nextIndex() const { return next_; }

  private:
    FindResult search(const ScreenModel& model, std::string_view text, int from);
    int next_ = 0;
};

// Makes the hit's window of rows the view (the caret is the view's to place).
void revealHit(ScreenModel& model, const FindHit& hit);

}  // namespace orv::term
