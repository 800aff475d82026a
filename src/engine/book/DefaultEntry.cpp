/*
 * Builds the start-up default record from the screen resolution and folder settings, then makes a
 * caller's record match Default.tel, creating the file from that record when it cannot be read.
 */
#include "book/DefaultEntry.h"

#include "book/EntryFile.h"
#include "book/EntryFiles.h"

namespace orv::book {

namespace fs = std::filesystem;

SessionEntry startupDefaults(const fs::path& dataFolder, const StartupSettings& settings) {
    SessionEntry e;
    // A zero or negative resolution means there is no screen, so 96 is used.
    const int dpi = settings.screenDpiY > 0 ? settings.screenDpiY : 96;
    e.font = LogFont{};
    // 9 points at 96 dpi gives -(864)/72 = -12; at 120 dpi it gives -15.
    e.font.height = -(dpi * 9) / 72;
    setText(e.font.face, "Terminal");
    setText(e.capture_dir, settings.sessionDir.value_or(dataFolder.string()));
    setText(e.download_dir, settings.downloadDir.value_or(dataFolder.string()));
    return e;
}

int LoadDefaultEntry(const fs::path& dataFolder, SessionEntry& defaults, std::string* problem) {
    setText(defaults.entry_name, "Default");
    setText(defaults.host_address, "Default.com");
    const auto existing = findEntryFile(dataFolder, "Default");
    const fs::path file = existing.value_or(dataFolder / "Default.tel");
    // A failed read leaves `defaults` untouched, so a missing or bad file is rewritten with the
    // name, host and caller's values.
    if (existing && ReadEntryFile(*existing, defaults) == 0) return 0;
    return writeEntryFile(file, defaults, problem);
}

}  // namespace orv::book
