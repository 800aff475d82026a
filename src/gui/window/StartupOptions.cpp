#include "gui/window/StartupOptions.h"

#include <QRegularExpression>

#include "orvanta/Version.h"

namespace orv::gui {

namespace {
constexpr int kMaxCommandLine = 255;  // characters; a longer command line is refused

bool isNumber(const QString& a) {
    bool ok = false;
    a.toLongLong(&ok);
    return ok;
}

}  // namespace

QString usageText() {
    return QStringLiteral(
        "Usage: orvanta [--home DIR] [HOST [PORT]]\n"
        "\n"
        "A Telnet/Rlogin terminal client. With HOST, connects to it at start (PORT or the\n"
        "port of the host's Telnetbook entry); without, opens the Telnetbook.\n"
        "\n"
        "Options:\n"
        "  --home DIR   keep the Telnetbook, key map and settings in DIR\n"
        "  --help       show this text and exit\n"
        "  --version    show the version and exit\n");
}

QString versionText() { return QString("orvanta %1").arg(kVersion); }

StartupOptions StartupOptions::parse(const QStringList& arguments) {
    StartupOptions o;
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--home" && i + 1 < arguments.size()) {
            o.home = arguments[++i];
        } else if (a.startsWith("--home=")) {
            o.home = a.mid(7);
        } else if (a == "--help" || a == "-h" || a == "-?") {
            o.showHelp = true;
        } else if (a == "--version") {
            o.showVersion = true;
        } else if (a.size() > 1 && a.startsWith('-') && !isNumber(a)) {
            // A host never starts with "-": an option we do not know is refused, not dialled.
            if (o.unknownOption.isEmpty()) o.unknownOption = a;
        } else {
            rest << a;
        }
    }
    const QString line = rest.join(' ');
    if (line.isEmpty()) return o;
    if (line.size() > kMaxCommandLine) {
        o.invalidAddress = true;
        return o;
    }
    o.connect = true;

    // "%s %u": the first word is the host; an unsigned number right after it is the port.
    const QStringList words = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    if (words.isEmpty()) return o;
    o.host = words[0];
    if (words.size() > 1) {
        static const QRegularExpression number("^\\+?(\\d+)");
        const auto m = number.match(words[1]);
        if (m.hasMatch()) {
            bool ok = false;
            const qulonglong value = m.captured(1).toULongLong(&ok);
            // A port that does not fit is no port at all.
            o.port = ok && value <= 65535 ? static_cast<unsigned>(value) : 0;
        }
    }
    if (o.host.endsWith('/')) o.host.chop(1);
    return o;
}

}  // namespace orv::gui
