#pragma once
// The default entry as the program loads it at start-up: the template with a font for the
// screen, the capture and download folders from the settings, then Default.tel read over it (or
// written when missing or not one record long).

#include <QString>

#include "book/SessionEntry.h"
#include "session/DataFolder.h"
#include "session/Settings.h"

namespace orv::session {

// `screenDpiY` is the screen's vertical resolution, 0 when there is no screen. When Default.tel
// cannot be written, `problem` names the file and the reason; the returned entry is usable.
book::SessionEntry loadStartupDefaultEntry(const DataLocation& location, const Settings& settings,
                                           int screenDpiY, QString* problem = nullptr);

}  // namespace orv::session
