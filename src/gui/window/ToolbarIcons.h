#pragma once
// The ten 48 × 32 toolbar pictures, drawn in code: Telnetbook, Copy, Paste, Find, Receive, Send,
// Shell, Disconnect, Exit, Help.

#include <QPixmap>

namespace orv::gui {

inline constexpr int kToolbarIconWidth = 48;
inline constexpr int kToolbarIconHeight = 32;

// The picture of toolbar button `index` (0..9); an empty picture for other indices.
QPixmap toolbarIcon(int index);

}  // namespace orv::gui
