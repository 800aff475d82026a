#pragma once
// The help pages: HTML files installed with the program, opened in Orvanta's own help window at
// the anchor of a dialog's help context number ("context-250" for the Keymap Editor), or at the
// contents page. The help window offers the desktop's browser as a choice.

#include <QString>
#include <QUrl>
#include <functional>

namespace orv::gui {

class Help {
  public:
    static constexpr int kContents = 0;

    // The folder holding the pages: $ORVANTA_HELP_DIR, else share/orvanta/help beside the
    // installed program, else help/ next to the program, else the source tree's pages (running
    // from a build folder). Empty when none has an index.html.
    static QString folder();
    // The page of a context number with its anchor; kContents or an unknown number gives the
    // contents page. Empty when there are no pages.
    static QUrl url(int context);
    // Opens the page in the help window. Returns false when there are no pages.
    static bool open(int context);
    static bool openContents() { return open(kContents); }

    // Replaces how a page is opened (tests); an empty opener restores the help window.
    using Opener = std::function<bool(const QUrl&)>;
    static Opener setOpener(Opener opener);
};

}  // namespace orv::gui
