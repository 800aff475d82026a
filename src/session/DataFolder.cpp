/*
 * Decides where the program keeps its files and makes sure that folder exists. resolveDataLocation
 * picks the data folder and the settings file from an option, environment variables or the
 * platform's per-user location. ensureDataFolder checks or creates that folder, and
 * openDataLocation runs the two in that order.
 */
#include "session/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <system_error>

namespace orv::session {

namespace fs = std::filesystem;

std::filesystem::path DataLocation::folderPath() const {
    return fs::path(dataFolder.toStdString());
}

DataLocation resolveDataLocation(const QString& homeOption) {
    DataLocation location;
    QString home = homeOption;
    if (home.isEmpty()) home = qEnvironmentVariable("ORVANTA_HOME");
    if (!home.isEmpty()) {
        // A relative folder becomes absolute against the current directory and is cleaned; for
        // example "a/../b" from "/tmp" gives "/tmp/b".
        location.dataFolder = QDir::cleanPath(QDir(home).absolutePath());
        location.settingsFile = location.dataFolder + "/Orvanta.conf";
    } else {
        // The per-user folder is named after the product, whichever executable asks.
        QCoreApplication::setOrganizationName("Quorix");
        QCoreApplication::setApplicationName("Orvanta");
        location.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    const QString settings = qEnvironmentVariable("ORVANTA_SETTINGS");
    if (!settings.isEmpty()) location.settingsFile = QDir(settings).absolutePath();
    return location;
}

bool ensureDataFolder(const DataLocation& location, QString* error) {
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QString("Cannot use the data folder %1: %2").arg(location.dataFolder, reason);
        return false;
    };
    if (location.dataFolder.isEmpty()) return fail("no folder could be determined");
    const fs::path folder = location.folderPath();
    std::error_code ec;
    // An existing folder is accepted unchanged. Each call resets ec, so an error here just falls
    // through to the next check.
    if (fs::is_directory(folder, ec)) return true;
    if (fs::exists(folder, ec)) return fail("it exists and is not a folder");
    // Creates every missing parent as well as the folder itself.
    fs::create_directories(folder, ec);
    if (ec) return fail(QString::fromStdString(ec.message()));
    return true;
}

std::optional<DataLocation> openDataLocation(const QString& homeOption, QString* error) {
    DataLocation location = resolveDataLocation(homeOption);
    if (!ensureDataFolder(location, error)) return std::nullopt;
    return location;
}

}  // namespace orv::session
