#pragma once
// The command line of the window program: "--home DIR" anywhere, "--help" and "--version", and
// the host with an optional port ("HOST [PORT]", one trailing "/" removed from the host). Any
// other word that starts with "-" is an unknown option, never a host.

#include <QString>
#include <QStringList>

namespace orv::gui {

struct StartupOptions {
    QString home;          // --home DIR; empty when not given
    QString host;          // empty when none was given
    unsigned port = 0;     // 0 when none was given
    bool connect = false;  // the command line (apart from --home) was not empty
    // Set when the command line is too long to hold an internet address (256 characters or more).
    bool invalidAddress = false;
    bool showHelp = false;     // --help or -h: print the usage and stop
    bool showVersion = false;  // --version: print the version and stop
    QString unknownOption;     // the first unknown option; the program stops with a message

    // Parses the arguments after the program name.
    static StartupOptions parse(const QStringList& arguments);
};

inline constexpr const char* kInvalidAddressText = "Invalid internet address specified";

// The text of --help.
QString usageText();
// "orvanta 1.0.0", the line of --version.
QString versionText();

}  // namespace orv::gui
