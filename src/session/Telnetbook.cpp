/*
 * Holds the widget-free logic behind the Telnetbook and its entry editor. The BookMessage
 * factories give each refusal its text, caption, icon and beep. The list, read, delete and save
 * functions work on entry files together with their sidecars. EditorKeep takes a snapshot of part
 * of the record when the editor opens and writes it back on Cancel. saveOnCancel then decides
 * whether the restored record is stored. The port and firewall helpers turn a text field into a
 * bounded number and keep the firewall host in the settings.
 */
#include "session/Telnetbook.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "book/EntryFile.h"
#include "book/EntryFiles.h"
#include "session/EntrySidecar.h"

namespace orv::session {

namespace fs = std::filesystem;

BookMessage BookMessage::disconnectFirst() { return {.text = "You must disconnect first"}; }

BookMessage BookMessage::confirmDelete() {
    return {.text = "Are you sure, you want to delete this entry ?",
            .icon = Icon::Question,
            .beep = true,
            .yesNo = true};
}

BookMessage BookMessage::noName() {
    return {
        .text = "No service name or lllegal service name specified.\n(see help on troubleshooting)",
        .beep = true};
}

BookMessage BookMessage::noAddress() { return {.text = "No address specified"}; }
BookMessage BookMessage::noDevice() { return {.text = "No device specified"}; }
BookMessage BookMessage::badSpeed() {
    return {.text = "The speed must be a number of bits per second"};
}

BookMessage BookMessage::noUserName() {
    return {.text = "Must enter username to login",
            .caption = "Error",
            .icon = Icon::Error,
            .beep = true};
}

// The fixed save-failure text is taken byte for byte as Latin-1; the detail goes on a line of its
// own, and only when there is one.
BookMessage BookMessage::saveFailed(const QString& detail) {
    QString text = QString::fromLatin1(book::kSaveFailedText.data(),
                                       static_cast<int>(book::kSaveFailedText.size()));
    if (!detail.isEmpty()) text += "\n" + detail;
    return {.text = text, .caption = "Error", .beep = true};
}

// Each name shown is the one stored inside its file, not the file name.
std::vector<BookEntry> listEntries(const fs::path& folder) {
    std::vector<BookEntry> entries;
    for (const fs::path& file : book::listEntryFiles(folder)) {
        book::SessionEntry e;
        // An unreadable file is left out; the entries after it are still listed.
        if (book::ReadEntryFile(file, e) == 0)
            entries.push_back({std::string(book::textOf(e.entry_name)), file});
    }
    // Ties on the name are broken by the path, so two files holding the same name keep a fixed
    // order.
    std::sort(entries.begin(), entries.end(), [](const BookEntry& a, const BookEntry& b) {
        return std::tie(a.name, a.file) < std::tie(b.name, b.file);
    });
    return entries;
}

bool readEntry(const fs::path& file, book::SessionEntry& entry, fs::path& entryFile) {
    // An empty path is refused before any read; `entryFile` changes only after a successful read.
    if (file.empty() || readEntryAndSidecar(file, entry) != 0) return false;
    entryFile = file;
    return true;
}

std::string entryAddress(const fs::path& file) {
    book::SessionEntry e;
    if (file.empty() || readEntryAndSidecar(file, e) != 0) return {};
    // A serial entry has no host address, so its device from the extensions stands in for it.
    if (book::transportOf(e) == book::Transport::Serial) return e.ext.serial.device;
    return std::string(book::textOf(e.host_address));
}

bool deleteEntry(const fs::path& file, std::string* error) {
    return deleteEntryAndSidecar(file, error);
}

// The checks run in a fixed order: name, then device for a serial entry, then address. Only the
// first failure sets the message, so an entry with a bad name and no address reports the name.
int ValidateEntry(const book::SessionEntry& entry, BookMessage* message) {
    if (!book::isValidEntryName(book::textOf(entry.entry_name))) {
        if (message) *message = BookMessage::noName();
        return -1;
    }
    if (book::transportOf(entry) == book::Transport::Serial) {
        if (!entry.ext.serial.device.empty()) return 0;
        if (message) *message = BookMessage::noDevice();
        return -1;
    }
    if (book::textOf(entry.host_address).empty()) {
        if (message) *message = BookMessage::noAddress();
        return -1;
    }
    return 0;
}

int SaveEditedEntry(const fs::path& folder, const book::SessionEntry& entry, fs::path& entryFile,
                    BookMessage* message) {
    std::string text, detail;
    // On failure only the detail reaches the message; the fixed text comes from saveFailed.
    if (saveEntryAndSidecar(folder, entry, entryFile, &text, &detail) == 0) return 0;
    if (message) *message = BookMessage::saveFailed(QString::fromStdString(detail));
    return -1;
}

// Keeps the first head_.size() bytes of the serialized record; copy_n needs the image to be at
// least that long.
EditorKeep::EditorKeep(const book::SessionEntry& entry) : port_(entry.port) {
    const auto image = book::serialize(entry);
    std::copy_n(image.begin(), head_.size(), head_.begin());
}

void EditorKeep::restore(book::SessionEntry& entry) const {
    // The current record is serialized, its head overwritten with the kept bytes, and the result
    // read back, so every other field keeps its edited value.
    auto image = book::serialize(entry);
    std::copy(head_.begin(), head_.end(), image.begin());
    // The extensions are kept aside because deserialize would replace them with those of the
    // image.
    const book::EntryExtensions ext =
        entry.ext;  // not in the image: left as the sub-dialogs set it
    entry = book::deserialize(image);
    entry.ext = ext;
    // The port is put back separately, after the deserialize.
    entry.port = port_;
}

bool saveOnCancel(const book::SessionEntry& entry, bool newEntry) {
    // A new entry, or one without a host address, is not saved on Cancel.
    return !newEntry && !book::textOf(entry.host_address).empty();
}

book::SessionEntry newEntryFrom(const book::SessionEntry& reloadedDefault,
                                const book::LogFont& fontInUse) {
    book::SessionEntry e = reloadedDefault;
    // Only the font differs from the reloaded default record.
    e.font = fontInUse;
    return e;
}

int32_t portFromText(const QString& text) {
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    int32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int32_t>(65535, value * 10 + (text[i].unicode() - '0'));
    return value;
}

FirewallHost readFirewallHost(const Settings& settings) {
    // With no stored values, the firewall host is an empty address on port 23.
    return {settings.readText("FirewallAddressTelnet", QString()),
            static_cast<int>(settings.readNumber("FirewallPortTelnet", 23))};
}

bool writeFirewallHost(Settings& settings, const QString& address, const QString& portText,
                       QString* error) {
    const int port = std::max(0, static_cast<int>(portFromText(portText)));
    // The port is written first; if that fails, the short-circuit leaves the address unwritten and
    // the error holds the port's failure.
    return settings.writeText("FirewallPortTelnet", QString::number(port), error) &&
           settings.writeText("FirewallAddressTelnet", address.left(255), error);
}

}  // namespace orv::session
