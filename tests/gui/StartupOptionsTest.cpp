#include <gtest/gtest.h>

#include "gui/window/StartupOptions.h"

using orv::gui::StartupOptions;

TEST(StartupOptions, CommandLineForms) {
    const struct {
        QStringList args;
        QString host;
        unsigned port;
        bool connect;
        QString home;
    } cases[] = {
        {{}, "", 0, false, ""},
        {{"10.1.2.34", "2323"}, "10.1.2.34", 2323, true, ""},
        {{"10.0.0.1/"}, "10.0.0.1", 0, true, ""},   // one trailing slash removed
        {{"host//"}, "host/", 0, true, ""},         // only one
        {{"host", "telnet"}, "host", 0, true, ""},  // a word that is no number is no port
        {{"host", "70000"}, "host", 0, true, ""},   // nor is a number beyond the port range
        {{"--home", "/tmp/h", "host", "23"}, "host", 23, true, "/tmp/h"},
        {{"--home", "/tmp/h"}, "", 0, false, "/tmp/h"},  // --home alone asks for no connection
        {{" "}, "", 0, true, ""},                        // not empty: the flag is set all the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto o = StartupOptions::parse(c.args);
        EXPECT_EQ(o.host, c.host);
        EXPECT_EQ(o.port, c.port);
        EXPECT_EQ(o.connect, c.connect);
        EXPECT_EQ(o.home, c.home);
        EXPECT_FALSE(o.invalidAddress);
    }
}

TEST(StartupOptions, CommandLineOf256CharactersIsRefused) {
    const QString longest(255, 'a');
    EXPECT_FALSE(StartupOptions::parse({longest}).invalidAddress);
    EXPECT_EQ(StartupOptions::parse({longest}).host, longest);
    EXPECT_TRUE(StartupOptions::parse({QString(256, 'a')}).invalidAddress);
    // The whole line counts, port included; --home does not.
    EXPECT_TRUE(StartupOptions::parse({QString(250, 'a'), "23456"}).invalidAddress);
    EXPECT_FALSE(StartupOptions::parse({"--home", QString(300, 'h'), "host"}).invalidAddress);
}

TEST(StartupOptions, HelpVersionAndUnknownOptionsAreNeverHosts) {
    const struct {
        QStringList args;
        bool help;
        bool version;
        QString unknown;
        QString host;
    } cases[] = {
        {{"--help"}, true, false, "", ""},
        {{"-h"}, true, false, "", ""},
        {{"--version"}, false, true, "", ""},
        {{"--bogus", "host"}, false, false, "--bogus", "host"},
        {{"host", "-x"}, false, false, "-x", "host"},
        {{"-"}, false, false, "", "-"},               // a lone dash is a word like any other
        {{"host", "-23"}, false, false, "", "host"},  // a number is not an option
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto o = StartupOptions::parse(c.args);
        EXPECT_EQ(o.showHelp, c.help);
        EXPECT_EQ(o.showVersion, c.version);
        EXPECT_EQ(o.unknownOption, c.unknown);
        EXPECT_EQ(o.host, c.host);
    }
    EXPECT_TRUE(orv::gui::usageText().contains("--help"));
    EXPECT_TRUE(orv::gui::versionText().startsWith("orvanta 1."));
}
