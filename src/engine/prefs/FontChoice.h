#pragma once
// The font dialog's rules on a LOGFONTA: character set names of the "Script:" list, the standard
// sizes of scalable fonts, and point sizes to and from the font height at a screen resolution.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv::book {
struct LogFont;
}

namespace orv::prefs {

inline constexpr uint8_t kAnsiCharset = 0;
inline constexpr uint8_t kDefaultCharset = 1;
inline constexpr uint8_t kSymbolCharset = 2;
inline constexpr uint8_t kShiftJisCharset = 128;
inline constexpr uint8_t kOemCharset = 255;  // shown as CP437

// Point sizes offered for a scalable font.
inline constexpr std::array<int, 12> kStandardSizes = {8,  9,  10, 11, 12, 14,
                                                       16, 18, 20, 22, 24, 26};

// "Ansi", "Default", "Symbol", "ShiftJIS", "OEM/DOS"; any other set is "Unknown".
std::string_view charsetName(uint8_t charset);
// The set of a name; a name not in the table gives 1 (Default).
uint8_t charsetOf(std::string_view name);
// The script a font is shown in: "OEM/DOS" for the OEM set and for the face "Terminal" (both are
// drawn as CP437), else the name of its set.
std::string_view scriptOf(const book::LogFont& font);

// height = -(points x dpi) / 72, truncated toward zero.
int32_t heightForPoints(int points, int dpi);
// The point size of a font height, rounded to the nearest point (0 for height 0).
int pointsForHeight(int32_t height, int dpi);
// A size as the list shows it ("%2d").
std::string sizeLabel(int points);

// Applying a size: height from the points, width 0, the face and the set of the script name.
void applySize(book::LogFont& font, std::string_view face, int points, std::string_view script,
               int dpi);

}  // namespace orv::prefs
