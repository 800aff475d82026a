/*
 * Reads and writes the window rectangle as four settings texts. Numbers go through unsigned 32-bit
 * text, so a negative position survives the round trip.
 */
#include "gui/window/WindowPlacement.h"

#include <cstdint>

#include "session/Settings.h"

namespace orv::gui {

namespace {

// Decimal text as written with "%u": values above the signed range wrap to negative.
int readPlacementValue(const session::Settings& settings, const char* name) {
    bool ok = false;
    const qlonglong v = settings.readText(name, "0").trimmed().toLongLong(&ok);
    // A value outside [INT32_MIN, UINT32_MAX], or one that does not parse, reads as 0. For
    // example, "4294967286" becomes uint32 4294967286, then int32 -10.
    if (!ok || v < INT32_MIN || v > UINT32_MAX) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// A negative int is written wrapped: -10 is stored as "4294967286".
QString unsignedText(int v) { return QString::number(static_cast<uint32_t>(v)); }

}  // namespace

std::optional<QRect> readWindowPlacement(const session::Settings& settings) {
    const int w = readPlacementValue(settings, "telnetw");
    const int h = readPlacementValue(settings, "telneth");
    // A width or height that is 0, missing, or wrapped to a negative value gives no placement.
    if (w <= 0 || h <= 0) return std::nullopt;
    return QRect(readPlacementValue(settings, "telnetx"), readPlacementValue(settings, "telnety"),
                 w, h);
}

void writeWindowPlacement(session::Settings& settings, const QRect& r) {
    settings.writeText("telnetw", unsignedText(r.width()));
    settings.writeText("telneth", unsignedText(r.height()));
    settings.writeText("telnety", unsignedText(r.y()));
    settings.writeText("telnetx", unsignedText(r.x()));
}

}  // namespace orv::gui
