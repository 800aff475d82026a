/*
 * Turns an entry's LOGFONT fields into a QFont and a code page, and can reset an entry to palette
 * colours.
 */
#include "gui/terminal/EntryLook.h"

#include <QFontDatabase>
#include <algorithm>

#include "book/SessionEntry.h"
#include "gui/terminal/ColorScheme.h"

namespace orv::gui {

namespace {

// The LOGFONT charset value for the OEM set.
constexpr uint8_t kOemCharset = 255;

QString faceOf(const book::LogFont& font) {
    return QString::fromLatin1(book::textOf(font.face).data(),
                               static_cast<qsizetype>(book::textOf(font.face).size()));
}

}  // namespace

QFont fontFromLogFont(const book::LogFont& lf) {
    const QString face = faceOf(lf);
    // The system fixed font is kept when the face is empty or no installed family matches it; the
    // first case-insensitive match wins.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!face.isEmpty()) {
        const QStringList families = QFontDatabase::families();
        for (const QString& family : families)
            if (family.compare(face, Qt::CaseInsensitive) == 0) {
                font = QFont(family);
                break;
            }
    }
    // The typewriter hint, fixed pitch and no kerning keep every character within one cell width.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setKerning(false);
    // A negative height is the character height, a positive one the cell height (which includes
    // the internal leading); 0 keeps the family's default size.
    if (lf.height < 0)
        font.setPixelSize(std::clamp(-lf.height, 4, 200));
    else if (lf.height > 0)
        font.setPixelSize(std::clamp(lf.height * 5 / 6, 4, 200));
    // A weight under 600 leaves the base font's weight as it is.
    if (lf.weight >= 600) font.setWeight(QFont::Bold);
    font.setItalic(lf.italic != 0);
    font.setUnderline(lf.underline != 0);
    font.setStrikeOut(lf.strikeout != 0);
    return font;
}

term::CodePage codePageOf(const book::LogFont& font) {
    if (font.charset == kOemCharset || faceOf(font).compare("Terminal", Qt::CaseInsensitive) == 0)
        return term::CodePage::Cp437;
    return term::CodePage::Windows1252;
}

void forceAnsiColors(book::SessionEntry& entry) {
    // Clearing default_colors makes forEntry use text_color and background_color instead of the
    // built-in pair.
    entry.default_colors = 0;
    entry.background_color = ColorScheme::paletteRef(0);
    entry.text_color = ColorScheme::paletteRef(7);
}

}  // namespace orv::gui
