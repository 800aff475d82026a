/*
 * Reads the six view flags from the settings, where any non-zero number counts as on and a missing
 * entry as 1, and writes back only the flags that changed, as "1" or "0".
 */
#include "gui/prefs/ViewOptions.h"

#include "session/Settings.h"

namespace orv::gui {

ViewOptions ViewOptions::read(const session::Settings& s) {
    ViewOptions v;
    v.discBox = s.readNumber("DiscBox", 1) != 0;
    v.toolbar = s.readNumber("Toolbar", 1) != 0;
    v.bookBox = s.readNumber("BookBox", 1) != 0;
    v.statusbar = s.readNumber("Statusbar", 1) != 0;
    v.warnClose = s.readNumber("WarnClose", 1) != 0;
    v.altMeta = s.readNumber("AltMeta", 1) != 0;
    return v;
}

QStringList ViewOptions::writeChanged(session::Settings& s, const ViewOptions& inUse,
                                      const ViewOptions& chosen) {
    // The table fixes the write order, which differs from the field order; each entry pairs a
    // settings key with the flag it holds.
    const struct {
        const char* name;
        bool ViewOptions::*flag;
    } order[] = {{"WarnClose", &ViewOptions::warnClose}, {"Statusbar", &ViewOptions::statusbar},
                 {"Toolbar", &ViewOptions::toolbar},     {"BookBox", &ViewOptions::bookBox},
                 {"DiscBox", &ViewOptions::discBox},     {"AltMeta", &ViewOptions::altMeta}};
    QStringList written;
    for (const auto& o : order) {
        // Unchanged flags are skipped, so equal inUse and chosen write nothing and return an empty
        // list.
        if (inUse.*o.flag == chosen.*o.flag) continue;
        s.writeText(o.name, chosen.*o.flag ? "1" : "0");  // write errors are ignored
        written << o.name;
    }
    return written;
}

}  // namespace orv::gui
