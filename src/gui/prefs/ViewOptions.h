#pragma once
// The view options kept in the settings: disconnect notice, toolbar, Telnetbook at start,
// status bar, the warning before closing while online, and Alt as Meta (ESC with the key).

#include <QStringList>

namespace orv::session {
class Settings;
}

namespace orv::gui {

struct ViewOptions {
    bool discBox = true;
    bool toolbar = true;
    bool bookBox = true;
    bool statusbar = true;
    bool warnClose = true;
    bool altMeta = true;  // "AltMeta": Alt+key sends ESC and the key's character

    bool operator==(const ViewOptions&) const = default;

    // The values in use (default 1 each).
    static ViewOptions read(const session::Settings& settings);
    // Writes the values of `chosen` that differ from `inUse`, as "0" or "1", in the order
    // WarnClose, Statusbar, Toolbar, BookBox, DiscBox, AltMeta. Returns the names written.
    static QStringList writeChanged(session::Settings& settings, const ViewOptions& inUse,
                                    const ViewOptions& chosen);
};

}  // namespace orv::gui
