/*
 * Checks where loadStartupDefaultEntry takes the capture and download folders: for a data folder
 * without Default.tel, from the settings when set and else from the data folder itself; it writes
 * Default.tel there, and later calls take the folders from that file.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "session/StartupEntry.h"

using namespace orv;

TEST(StartupEntry, FoldersComeFromTheSettingsElseTheDataFolder) {
    QTemporaryDir tmp;
    session::DataLocation location{tmp.path(), tmp.path() + "/Orvanta.conf"};
    session::Settings settings(location);

    // No settings and no Default.tel: both folders are the data folder. The third argument, 120
    // here and 0 below, goes with a font height of -15 and -12.
    book::SessionEntry fresh = session::loadStartupDefaultEntry(location, settings, 120);
    EXPECT_EQ(book::textOf(fresh.capture_dir), tmp.path().toStdString());
    EXPECT_EQ(book::textOf(fresh.download_dir), tmp.path().toStdString());
    EXPECT_EQ(fresh.font.height, -15);
    // Default.tel is written into the data folder at 2442 bytes.
    EXPECT_EQ(QFileInfo(tmp.path() + "/Default.tel").size(), 2442);

    // Default.tel, once written, holds the folders; a new data folder takes them from the settings.
    QTemporaryDir other;
    session::DataLocation second{other.path(), location.settingsFile};
    ASSERT_TRUE(settings.writeText("SESSION", "/logs"));
    // "download" in lower case still sets DOWNLOAD, as setting names match without regard to case.
    ASSERT_TRUE(settings.writeText("download", "/downloads"));
    QString problem;
    book::SessionEntry entry = session::loadStartupDefaultEntry(second, settings, 0, &problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(book::textOf(entry.capture_dir), "/logs");
    EXPECT_EQ(book::textOf(entry.download_dir), "/downloads");
    EXPECT_EQ(entry.font.height, -12);
    // The first data folder's Default.tel keeps its folder, though the settings now name /logs.
    EXPECT_EQ(book::textOf(session::loadStartupDefaultEntry(location, settings, 0).capture_dir),
              tmp.path().toStdString());
}
