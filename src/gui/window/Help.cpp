/*
 * Maps help context numbers to pages in the first help folder that has an index.html. The pages
 * open in the shared help window, or through an opener that can replace it.
 */
#include "gui/window/Help.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "gui/window/HelpWindow.h"

namespace orv::gui {

namespace {

struct ContextPage {
    int context;
    const char* page;
};

// Which page explains which dialog.
constexpr ContextPage kPages[] = {
    {150, "transfer.html"},    {350, "transfer.html"},    {410, "transfer.html"},
    {450, "transfer.html"},    {480, "transfer.html"},    {170, "preferences.html"},
    {180, "preferences.html"}, {240, "preferences.html"}, {260, "preferences.html"},
    {250, "keymap.html"},      {370, "keymap.html"},      {440, "keymap.html"},
    {500, "telnetbook.html"},  {510, "telnetbook.html"},  {520, "telnetbook.html"},
    {540, "telnetbook.html"},
};

// Empty until setOpener installs one; an empty opener means the help window.
Help::Opener& opener() {
    static Help::Opener o;
    return o;
}

// An empty candidate, such as an unset environment variable, is skipped.
bool hasIndex(const QString& dir) {
    return !dir.isEmpty() && QFileInfo::exists(dir + "/index.html");
}

}  // namespace

QString Help::folder() {
    QStringList candidates;
    candidates << qEnvironmentVariable("ORVANTA_HELP_DIR");
    // applicationDirPath needs a running application object.
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        candidates << app + "/../share/orvanta/help" << app + "/help";
    }
#ifdef ORVANTA_SOURCE_HELP_DIR
    candidates << QStringLiteral(ORVANTA_SOURCE_HELP_DIR);
#endif
    for (const QString& dir : candidates)
        if (hasIndex(dir)) return QDir(dir).absolutePath();
    return {};
}

QUrl Help::url(int context) {
    const QString dir = folder();
    if (dir.isEmpty()) return {};
    for (const ContextPage& p : kPages) {
        if (p.context != context) continue;
        QUrl u = QUrl::fromLocalFile(dir + "/" + p.page);
        // Example: context 410 gives transfer.html#context-410. An unknown number, or kContents,
        // gets index.html with no anchor.
        u.setFragment(QString("context-%1").arg(context));
        return u;
    }
    return QUrl::fromLocalFile(dir + "/index.html");
}

bool Help::open(int context) {
    const QUrl u = url(context);
    if (u.isEmpty()) return false;
    if (opener()) return opener()(u);
    HelpWindow* window = HelpWindow::instance();
    // Null when no modal dialog runs, which leaves the window top-level; otherwise the window
    // becomes a child window of that dialog.
    window->attachTo(QApplication::activeModalWidget());
    window->showPage(u);
    return true;
}

Help::Opener Help::setOpener(Opener o) {
    Opener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

}  // namespace orv::gui
