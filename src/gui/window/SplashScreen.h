#pragma once
// The start-up splash: "Orvanta" and "Version 1.0", shown for one second without holding up
// the start.

class QSplashScreen;

namespace orv::gui {

// Shows the splash and closes it after `milliseconds`; returns it (it deletes itself).
QSplashScreen* showSplash(int milliseconds = 1000);

}  // namespace orv::gui
