#pragma once
// The command line of the window program: "--home DIR" anywhere, and the host with an optional
// port ("HOST [PORT]", one trailing "/" removed from the host).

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

    // Parses the arguments after the program name.
    static StartupOptions parse(const QStringList& arguments);
};

inline constexpr const char* kInvalidAddressText = "Invalid internet address specified";

}  // namespace orv::gui
