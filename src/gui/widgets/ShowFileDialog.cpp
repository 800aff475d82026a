/*
 * Wraps Qt's non-native QFileDialog so that accept() here judges the typed name. A wildcard
 * relists a folder with that pattern, a folder is entered, and a plain name is checked and turned
 * into an absolute path. pattern_ holds the pattern last listed so errors can put it back, and the
 * folder of each chosen file is kept in a process-wide static that the next chooser opens in.
 */
#include "gui/widgets/ShowFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

#include "gui/widgets/MessageBox.h"

namespace orv::gui {

namespace {

QString& rememberedFolder() {
    static QString folder;
    return folder;
}

// "*.txt;*.doc" -> "*.txt *.doc"; "*.*" matches every name, also those without a dot.
QString qtPatterns(const QString& pattern) {
    // Example: " *.txt ; *.*" gives "*.txt *"; an empty or all-blank pattern gives "*".
    QStringList out;
    for (QString p : pattern.split(';', Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p == "*.*") p = "*";
        if (!p.isEmpty()) out << p;
    }
    return out.isEmpty() ? QString("*") : out.join(' ');
}

bool hasWildcard(const QString& text) { return text.contains('*') || text.contains('?'); }

}  // namespace

FileChooser::FileChooser(const FileRequest& request)
    : QFileDialog(request.owner), mustExist_(request.mustExist) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setFileMode(QFileDialog::AnyFile);
    // AnyFile with AcceptOpen lets a name that does not exist yet through to accept(), where
    // must-exist is checked.
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(request.title);
    setDirectory(lastFolder());
    const QStringList filters = nameFiltersFor(request.filters);
    setNameFilters(filters);
    if (!request.filters.isEmpty()) {
        selectNameFilter(filters.first());
        pattern_ = request.filters.first().pattern;
    }
    if (QLineEdit* field = nameField()) field->setText(pattern_);
    // Choosing a file type puts its pattern into the field.
    connect(this, &QFileDialog::filterSelected, this, [this, request](const QString& filter) {
        // The list is rebuilt in the same order to map the chosen filter text back to its
        // FileFilter; a filter added by accept() is not in it and is ignored.
        const int i = nameFiltersFor(request.filters).indexOf(filter);
        if (i < 0) return;
        pattern_ = request.filters[i].pattern;
        if (QLineEdit* field = nameField()) field->setText(pattern_);
    });
}

QStringList FileChooser::nameFiltersFor(const QList<FileFilter>& filters) {
    static const QRegularExpression trailingPattern(R"(\s*\([^()]*\)\s*$)");
    QStringList out;
    for (const FileFilter& f : filters) {
        QString description = f.description;
        // Example: description "Text files (*.txt)" with pattern "*.txt;*.doc" gives "Text files
        // (*.txt *.doc)"; description "(*.*)" with "*.*" gives "(*)".
        description.remove(trailingPattern);
        out << (description.isEmpty() ? QString() : description + ' ') + '(' +
                   qtPatterns(f.pattern) + ')';
    }
    if (out.isEmpty()) out << "(*)";
    return out;
}

QString FileChooser::lastFolder() {
    const QString& f = rememberedFolder();
    // A remembered folder that has since been removed falls back to the current directory.
    return !f.isEmpty() && QDir(f).exists() ? f : QDir::currentPath();
}

void FileChooser::setLastFolder(const QString& folder) { rememberedFolder() = folder; }

QLineEdit* FileChooser::nameField() const { return findChild<QLineEdit*>("fileNameEdit"); }

void FileChooser::refuse(const char* message, bool restorePattern) {
    MessageRequest r;
    r.text = message;
    r.caption = "Message";
    r.icon = QMessageBox::Warning;
    r.beep = true;
    // Goes through showMessage, so tests can answer the warning.
    showMessage(this, r);
    if (restorePattern)
        if (QLineEdit* field = nameField()) field->setText(pattern_);
}

void FileChooser::accept() {
    QLineEdit* field = nameField();
    const QString text = field ? field->text().trimmed() : QString();
    // An empty field leaves the dialog open. Past this line field is non-null, since a missing
    // field gives empty text.
    if (text.isEmpty()) return;
    // Relative text is resolved against the folder shown; absolute text stays as typed.
    const QFileInfo typed(QDir(directory().absolutePath()), text);

    if (hasWildcard(text)) {
        const QString folder = typed.absolutePath();
        if (!QDir(folder).exists()) {
            refuse(kCheckPathMessage, true);
            return;
        }
        setDirectory(folder);
        const QString pattern = typed.fileName();
        QStringList filters = nameFilters();
        const QString filter = '(' + qtPatterns(pattern) + ')';
        if (!filters.contains(filter)) filters.prepend(filter);
        setNameFilters(filters);
        selectNameFilter(filter);
        pattern_ = pattern;
        field->setText(pattern);
        return;
    }
    if (typed.isDir()) {
        setDirectory(typed.absoluteFilePath());
        field->setText(pattern_);
        return;
    }
    // Both of these errors restore the pattern; a missing folder below keeps the typed name so it
    // can be corrected.
    if (mustExist_ && !typed.exists()) {
        refuse(kFileMissingMessage, true);
        return;
    }
    if (!typed.dir().exists()) {
        refuse(kCheckPathMessage, false);
        return;
    }
    chosen_ = typed.absoluteFilePath();
    setLastFolder(typed.absolutePath());
    // Calls QDialog::accept() directly, so QFileDialog's own accept handling is skipped.
    QDialog::accept();
}

int ShowFileDialog(const FileRequest& request, QString* path) {
    FileChooser chooser(request);
    // Cancel or an empty chosen path gives 0 and leaves *path unchanged; path may be null.
    if (chooser.exec() != QDialog::Accepted || chooser.chosenPath().isEmpty()) return 0;
    if (path) *path = chooser.chosenPath();
    return 1;
}

}  // namespace orv::gui
