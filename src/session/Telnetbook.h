#pragma once
// The rules of the Telnetbook and its entry editor, free of widgets: which entries are listed,
// when an entry may be saved and with which message it is refused, what Cancel in the editor puts
// back, how a new entry is made from the default record, and the firewall host in the settings.

#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "book/SessionEntry.h"
#include "session/Settings.h"

namespace orv::session {

// A message the Telnetbook shows; the front end maps it to its message box.
struct BookMessage {
    enum class Icon { Information, Question, Error };
    QString text;
    QString caption = "Message";
    Icon icon = Icon::Information;
    bool beep = false;
    bool yesNo = false;

    static BookMessage disconnectFirst();
    static BookMessage confirmDelete();
    static BookMessage noName();
    static BookMessage noAddress();
    static BookMessage noDevice();
    static BookMessage badSpeed();
    static BookMessage noUserName();
    static BookMessage saveFailed(const QString& detail);
};

// One line of the Telnetbook: the entry name stored inside the file, and the file. Two files may
// hold the same name (a copy of Default.tel); each line still stands for its own file.
struct BookEntry {
    std::string name;
    std::filesystem::path file;
    bool operator==(const BookEntry&) const = default;
};

// The entries of `folder` (files of the wrong size left out, unreadable files skipped), sorted by
// name, then by file.
std::vector<BookEntry> listEntries(const std::filesystem::path& folder);

// Reads the entry in `file` into `entry` and makes `file` the one it is saved to (`entryFile`).
// False, with both unchanged, when the file cannot be read.
bool readEntry(const std::filesystem::path& file, book::SessionEntry& entry,
               std::filesystem::path& entryFile);

// The host address stored in the entry file (a serial entry's device), empty when it cannot be
// read.
std::string entryAddress(const std::filesystem::path& file);

// Removes an entry file. False (with the reason in `error`) when it cannot be removed.
bool deleteEntry(const std::filesystem::path& file, std::string* error = nullptr);

// Checks the working record before it is saved: 0, or -1 with the refusal in `message`. A name
// that is empty or cannot be a file name (path separator, starting with ".") is refused alike. A
// serial entry needs a device in place of an address.
int ValidateEntry(const book::SessionEntry& entry, BookMessage* message);

// Saves the edited entry to `entryFile`, the file it was read from; a new entry (`entryFile`
// empty) goes to name + ".TEL" in the data folder and `entryFile` becomes that file. 0, or -1 with
// the failure message.
int SaveEditedEntry(const std::filesystem::path& folder, const book::SessionEntry& entry,
                    std::filesystem::path& entryFile, BookMessage* message);

// What the entry editor keeps when it opens and puts back on Cancel: the record's first 164 bytes
// (host, name and the reserved fields after them) and the port. Everything else, as changed by
// the sub-dialogs meanwhile, stays.
class EditorKeep {
  public:
    explicit EditorKeep(const book::SessionEntry& entry);
    void restore(book::SessionEntry& entry) const;

  private:
    std::array<uint8_t, 164> head_{};
    int32_t port_ = 0;
};

// Cancel in the editor of an existing entry with an address saves it, so that changes made in the
// sub-dialogs stay stored.
bool saveOnCancel(const book::SessionEntry& entry, bool newEntry);

// A new entry: the default record as just reloaded from Default.tel, with the font now in use.
book::SessionEntry newEntryFrom(const book::SessionEntry& reloadedDefault,
                                const book::LogFont& fontInUse);

// A port typed into a field: its leading decimal digits (blanks before them allowed), 0 when
// there are none, saturated at 65535.
int32_t portFromText(const QString& text);

// The program-wide firewall host ("FirewallAddressTelnet", "FirewallPortTelnet").
struct FirewallHost {
    QString address;
    int port = 23;
};
FirewallHost readFirewallHost(const Settings& settings);
// Writes the address (at most 255 characters) and the port field's number ("%d", 0 when not a
// positive number). False when the settings cannot be written.
bool writeFirewallHost(Settings& settings, const QString& address, const QString& portText,
                       QString* error = nullptr);

}  // namespace orv::session
