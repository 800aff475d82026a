#pragma once
// Where Orvanta keeps its files: the data folder and the settings file. Everything that reads or
// writes Default.tel, entry files, telnet.kbd or pxtel.txt takes its folder from here.

#include <QString>
#include <filesystem>
#include <optional>

namespace orv::session {

struct DataLocation {
    QString dataFolder;    // holds Default.tel, the entry files, telnet.kbd, pxtel.txt
    QString settingsFile;  // empty: QSettings' platform default for Quorix/Orvanta

    std::filesystem::path folderPath() const;
};

// The data folder is `homeOption` (from --home) when not empty, else $ORVANTA_HOME when set, else
// the per-user application data folder of Quorix/Orvanta. The settings file is $ORVANTA_SETTINGS
// when set; otherwise Orvanta.conf inside an explicitly given data folder, else the platform's
// default settings store.
DataLocation resolveDataLocation(const QString& homeOption = {});

// Creates the data folder when it is missing. Returns false with a message naming the folder and
// the reason when it cannot be created or is not a folder.
bool ensureDataFolder(const DataLocation& location, QString* error);

// resolveDataLocation followed by ensureDataFolder.
std::optional<DataLocation> openDataLocation(const QString& homeOption, QString* error);

}  // namespace orv::session
