/*
 * Makes sure the data folder holds a key map file of the expected size, copying the one built into
 * the program's resources when it does not.
 */
#include "gui/prefs/KeyMapInstall.h"

#include <QFile>
#include <QSaveFile>
#include <system_error>

#include "keyboard/KeyMap.h"

namespace orv::gui {

bool installKeyMapFile(const std::filesystem::path& dataFolder) {
    const std::filesystem::path target = keyboard::kbdfile::pathIn(dataFolder);
    std::error_code ec;
    // An error from either check leaves the condition false, so the file is written again.
    if (std::filesystem::is_regular_file(target, ec) &&
        std::filesystem::file_size(target, ec) == keyboard::kbdfile::kFileSize)
        return true;

    QFile shipped(kShippedKeyMapResource);
    if (!shipped.open(QIODevice::ReadOnly)) return false;
    const QByteArray image = shipped.readAll();
    // A resource of the wrong size is never copied.
    if (static_cast<std::size_t>(image.size()) != keyboard::kbdfile::kFileSize) return false;

    // Written beside the target and renamed into place: never a half-written map file.
    QSaveFile out(QString::fromStdU16String(target.u16string()));
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(image) != image.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace orv::gui
