#pragma once
// The program's file chooser: Qt's own file dialog (never the platform's, so it behaves the same
// everywhere and can be driven headless) with the caller's title, file types and must-exist rule.
// It remembers the folder of the last chosen file instead of changing the process's directory,
// and returns the chosen file as an absolute path.

#include <QFileDialog>
#include <QList>
#include <QString>

class QLineEdit;

namespace orv::gui {

struct FileFilter {
    QString description;  // "Text files (*.txt)", "(*.*)"
    QString pattern;      // "*.txt", several separated by ';'
};

struct FileRequest {
    QWidget* owner = nullptr;
    QString title;
    QList<FileFilter> filters;  // the first is selected
    bool mustExist = false;     // opening a file (upload, print); off when saving a download
};

inline constexpr const char* kCheckPathMessage = "Check your path and directory";
inline constexpr const char* kFileMissingMessage = "File does not exits, Check path";

class FileChooser : public QFileDialog {
    Q_OBJECT
  public:
    explicit FileChooser(const FileRequest& request);

    // Qt name filters for the request's file types ("*.*" means every file, as on Windows).
    static QStringList nameFiltersFor(const QList<FileFilter>& filters);
    // The folder the chooser opens in: the folder of the last chosen file, else the current one.
    static QString lastFolder();
    static void setLastFolder(const QString& folder);

    // The chosen file after the dialog was accepted.
    QString chosenPath() const { return chosen_; }
    // The file-name field.
    QLineEdit* nameField() const;

  public slots:
    // Wildcards in the field list the files they match; a plain name is checked (the file must
    // exist when the request says so, its folder must exist always) and chosen.
    void accept() override;

  private:
    void refuse(const char* message, bool restorePattern);

    bool mustExist_;
    QString pattern_;  // the pattern last listed, put back into the field after an error
    QString chosen_;
};

// Runs the chooser modally. Returns 1 and the absolute path of the chosen file, or 0 when
// cancelled.
int ShowFileDialog(const FileRequest& request, QString* path);

}  // namespace orv::gui
