/*
 * Checks how the data folder and settings file are chosen and opened. A home folder passed in wins
 * over ORVANTA_HOME, which wins over a folder under XDG_DATA_HOME, while ORVANTA_SETTINGS replaces
 * the settings file both with and without a home folder passed in. A second test checks that
 * opening creates missing folders and reports an error that names the folder and a reason when a
 * path runs through a plain file. EnvironmentGuard puts every variable the tests touch back as it
 * was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "EnvironmentGuard.h"
#include "session/DataFolder.h"

using orv::session::DataLocation;
using orv::session::openDataLocation;
using orv::session::resolveDataLocation;

TEST(DataFolder, ChoosesHomeOptionThenEnvironmentThenPerUserFolder) {
    QTemporaryDir tmp;
    orv::testing::EnvironmentGuard env;
    // ORVANTA_SETTINGS is cleared first because, when set, it replaces the settings file whichever
    // folder wins, as the end of this test shows.
    env.unset("ORVANTA_SETTINGS");
    env.set("ORVANTA_HOME", (tmp.path() + "/from-env").toUtf8());
    env.set("XDG_DATA_HOME", (tmp.path() + "/xdg").toUtf8());

    DataLocation l = resolveDataLocation(tmp.path() + "/from-option");
    EXPECT_EQ(l.dataFolder, tmp.path() + "/from-option");
    EXPECT_EQ(l.settingsFile, tmp.path() + "/from-option/Orvanta.conf");

    l = resolveDataLocation();
    EXPECT_EQ(l.dataFolder, tmp.path() + "/from-env");
    EXPECT_EQ(l.settingsFile, tmp.path() + "/from-env/Orvanta.conf");

    env.unset("ORVANTA_HOME");
    l = resolveDataLocation();
    EXPECT_EQ(l.dataFolder, tmp.path() + "/xdg/Quorix/Orvanta");
    // Only the per-user folder fallback leaves settingsFile empty, so the settings go to the
    // platform's own store and not to a file in the folder.
    EXPECT_TRUE(l.settingsFile.isEmpty()) << "the platform's settings store";

    env.set("ORVANTA_SETTINGS", (tmp.path() + "/other.conf").toUtf8());
    EXPECT_EQ(resolveDataLocation().settingsFile, tmp.path() + "/other.conf");
    EXPECT_EQ(resolveDataLocation(tmp.path() + "/h").settingsFile, tmp.path() + "/other.conf");
}

TEST(DataFolder, CreatedWhenMissingWithAClearErrorWhenItCannotBe) {
    QTemporaryDir tmp;
    orv::testing::EnvironmentGuard env;
    env.unset("ORVANTA_SETTINGS");
    QString error;
    auto l = openDataLocation(tmp.path() + "/a/b", &error);
    ASSERT_TRUE(l) << error.toStdString();
    EXPECT_TRUE(QDir(tmp.path() + "/a/b").exists());
    EXPECT_TRUE(openDataLocation(tmp.path() + "/a/b", &error)) << "an existing folder is fine";

    QFile file(tmp.path() + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A path that is a file and a path beneath a file must both fail, since neither can become a
    // folder. The error must hold the path and then a colon before its reason.
    for (const QString& bad : {tmp.path() + "/plain", tmp.path() + "/plain/sub"}) {
        error.clear();
        EXPECT_FALSE(openDataLocation(bad, &error));
        EXPECT_TRUE(error.contains(bad)) << error.toStdString();
        EXPECT_TRUE(error.contains(':')) << "a reason follows the folder: " << error.toStdString();
    }
}
