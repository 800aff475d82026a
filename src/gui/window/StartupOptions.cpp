#include "gui/window/StartupOptions.h"

#include <QRegularExpression>

namespace orv::gui {

namespace {
constexpr int kMaxCommandLine = 255;  // characters; a longer command line is refused
}

StartupOptions StartupOptions::parse(const QStringList& arguments) {
    StartupOptions o;
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--home" && i + 1 < arguments.size()) {
            o.home = arguments[++i];
        } else if (a.startsWith("--home=")) {
            o.home = a.mid(7);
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
