#pragma once
// The main window's remembered place: "telnetx", "telnety", "telnetw", "telneth". Numbers are
// written as unsigned 32-bit text, so a window partly left of or above the screen is stored as
// its wrapped value and read back as the negative position it was.

#include <QRect>
#include <optional>

namespace orv::session {
class Settings;
}

namespace orv::gui {

// The stored placement, or nothing when the width or the height is 0 or missing (the system
// places the window then).
std::optional<QRect> readWindowPlacement(const session::Settings& settings);
void writeWindowPlacement(session::Settings& settings, const QRect& placement);

}  // namespace orv::gui
