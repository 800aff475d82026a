/*
 * Keeps per-entry settings that the fixed record cannot hold in an INI file beside the entry file.
 * Every read, save and delete of an entry is paired with the same operation on that file. A value
 * is written only when it differs from the default of a freshly constructed settings struct, or,
 * for the charset, from the font's default; otherwise it is removed. An all-default entry
 * therefore leaves no file. The whole-entry functions run the record operation first and touch the
 * INI file only after it succeeded.
 */
#include "session/EntrySidecar.h"

#include <QSettings>
#include <system_error>

#include "book/EntryFile.h"

namespace orv::session {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCharsetKey = "Terminal/Charset";
constexpr const char* kTransportKey = "Connection/Transport";
constexpr const char* kSshUserKey = "SSH/User";
constexpr const char* kSshIdentityKey = "SSH/Identity";
constexpr const char* kSerialDeviceKey = "Serial/Device";
constexpr const char* kSerialSpeedKey = "Serial/Speed";
constexpr const char* kSerialFramingKey = "Serial/Framing";
constexpr const char* kSerialFlowKey = "Serial/Flow";

QString qPath(const fs::path& p) { return QString::fromStdString(p.string()); }
QString qText(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Sets the key when the value differs from its default, removes it otherwise.
void put(QSettings& ini, const char* key, const QVariant& value, bool isDefault) {
    // Removing a default value is what lets the file shrink back to nothing.
    if (isDefault)
        ini.remove(key);
    else
        ini.setValue(key, value);
}

void readCarriers(QSettings& ini, book::EntryExtensions& ext) {
    // A missing key yields an empty string, which is passed to transportFromKey as is.
    ext.transport = book::transportFromKey(ini.value(kTransportKey).toString().toStdString());
    ext.ssh.user = ini.value(kSshUserKey).toString().toStdString();
    ext.ssh.identity = ini.value(kSshIdentityKey).toString().toStdString();
    ext.serial.device = ini.value(kSerialDeviceKey).toString().toStdString();
    bool ok = false;
    // The speed is taken only when it parses as a positive integer; otherwise the struct's default
    // stays.
    const int speed = ini.value(kSerialSpeedKey).toInt(&ok);
    if (ok && speed > 0) ext.serial.speed = speed;
    book::parseFraming(ini.value(kSerialFramingKey).toString().toStdString(), ext.serial);
    // An unrecognised flow key keeps the default flow.
    if (auto flow = book::flowFromKey(ini.value(kSerialFlowKey).toString().toStdString()))
        ext.serial.flow = *flow;
}

void writeCarriers(QSettings& ini, const book::EntryExtensions& ext) {
    // Default-constructed settings serve as the reference for "unchanged".
    const book::SshSettings ssh;
    const book::SerialSettings serial;
    // The transport is stored only for Ssh or Serial; no transport, or any other value, removes
    // the key.
    put(ini, kTransportKey, ext.transport ? qText(book::transportKey(*ext.transport)) : QString(),
        !ext.transport ||
            (*ext.transport != book::Transport::Ssh && *ext.transport != book::Transport::Serial));
    put(ini, kSshUserKey, qText(ext.ssh.user), ext.ssh.user == ssh.user);
    put(ini, kSshIdentityKey, qText(ext.ssh.identity), ext.ssh.identity == ssh.identity);
    put(ini, kSerialDeviceKey, qText(ext.serial.device), ext.serial.device == serial.device);
    put(ini, kSerialSpeedKey, ext.serial.speed, ext.serial.speed == serial.speed);
    put(ini, kSerialFramingKey, qText(book::framingText(ext.serial)),
        book::framingText(ext.serial) == book::framingText(serial));
    put(ini, kSerialFlowKey, qText(book::flowKey(ext.serial.flow)), ext.serial.flow == serial.flow);
}

}  // namespace

fs::path sidecarPath(const fs::path& entryFile) {
    // For example, "dir/Work.tel" gives "dir/Work.ini".
    return fs::path(entryFile).replace_extension(".ini");
}

book::EntryExtensions readSidecar(const fs::path& entryFile) {
    book::EntryExtensions ext;
    const fs::path file = sidecarPath(entryFile);
    std::error_code ec;
    // A missing sidecar, or a path that is not a regular file, gives an all-unset result without
    // opening it.
    if (!fs::is_regular_file(file, ec)) return ext;
    QSettings ini(qPath(file), QSettings::IniFormat);
    const QString charset = ini.value(kCharsetKey).toString();
    if (!charset.isEmpty()) ext.charset = book::charsetFromKey(charset.toStdString());
    readCarriers(ini, ext);
    return ext;
}

bool writeSidecar(const fs::path& entryFile, const book::SessionEntry& entry, std::string* error) {
    const fs::path file = sidecarPath(entryFile);
    bool empty = false;
    {
        // Values of this program's own keys are set or removed; keys it does not know stay.
        QSettings ini(qPath(file), QSettings::IniFormat);
        const auto& charset = entry.ext.charset;
        // Stored only when a charset is set and differs from the one the entry's font implies.
        if (charset && *charset != book::defaultCharset(entry.font))
            ini.setValue(kCharsetKey, QString::fromLatin1(book::charsetKey(*charset).data(),
                                                          book::charsetKey(*charset).size()));
        else
            ini.remove(kCharsetKey);
        writeCarriers(ini, entry.ext);
        // allKeys also counts keys this program does not know, so a file holding only foreign keys
        // is kept.
        empty = ini.allKeys().isEmpty();
        if (!empty) {
            // Written out now so that status() reports whether the write succeeded.
            ini.sync();
            if (ini.status() != QSettings::NoError) {
                if (error) *error = file.string() + ": cannot write";
                return false;
            }
        }
    }
    std::error_code ec;
    // Runs after the QSettings scope ends, so its final write-back cannot recreate the file after
    // removal.
    if (empty && fs::exists(file, ec) && !fs::remove(file, ec)) {
        if (error) *error = file.string() + ": cannot remove: " + ec.message();
        return false;
    }
    return true;
}

int readEntryAndSidecar(const fs::path& file, book::SessionEntry& entry, std::string* error) {
    // The sidecar is read only when the record was read; a missing sidecar still returns 0.
    if (book::ReadEntryFile(file, entry, error) != 0) return -1;
    entry.ext = readSidecar(file);
    return 0;
}

int saveEntryAndSidecar(const fs::path& dataFolder, const book::SessionEntry& entry, fs::path& file,
                        std::string* message, std::string* detail) {
    if (book::SaveWorkingEntry(dataFolder, entry, file, message, detail) != 0) return -1;
    std::string reason;
    // The record file is already saved here. A sidecar failure is reported with the generic
    // save-failed message and the sidecar's reason as detail.
    if (writeSidecar(file, entry, &reason)) return 0;
    if (message) *message = std::string(book::kSaveFailedText);
    if (detail) *detail = reason;
    return -1;
}

bool deleteEntryAndSidecar(const fs::path& file, std::string* error) {
    std::error_code ec;
    if (!fs::remove(file, ec)) {
        if (error)
            *error = "cannot delete " + file.string() + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    // The sidecar's removal result is ignored; it may not exist at all.
    fs::remove(sidecarPath(file), ec);
    return true;
}

}  // namespace orv::session
