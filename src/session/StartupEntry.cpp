/*
 * Builds the start-up default entry: a template from the screen's vertical resolution and the
 * SESSION and DOWNLOAD settings, the record loaded from the data folder over it, then the
 * extension settings read from the sidecar.
 */
#include "session/StartupEntry.h"

#include "book/DefaultEntry.h"
#include "book/EntryFiles.h"
#include "session/EntrySidecar.h"

namespace orv::session {

book::SessionEntry loadStartupDefaultEntry(const DataLocation& location, const Settings& settings,
                                           int screenDpiY, QString* problem) {
    book::StartupSettings startup;
    startup.screenDpiY = screenDpiY;
    startup.sessionDir = settings.readText("SESSION").toStdString();
    startup.downloadDir = settings.readText("DOWNLOAD").toStdString();
    const auto folder = location.folderPath();
    book::SessionEntry entry = book::startupDefaults(folder, startup);
    std::string why;
    // A failed load is reported only when the caller passed `problem`; the entry built so far is
    // still returned.
    if (book::LoadDefaultEntry(folder, entry, &why) != 0 && problem)
        *problem = QString::fromStdString(why);
    // Default.ini: the extension settings new entries start with.
    entry.ext =
        readSidecar(book::findEntryFile(folder, "Default").value_or(folder / "Default.tel"));
    return entry;
}

}  // namespace orv::session
