#pragma once
// "Default Directory" (dialog resource "DEFDIR"): the download and session log folders of a record
// and the session capture switch. OK creates missing folders; when one cannot be created the dialog
// stays open.

#include <QDialog>
#include <filesystem>

#include "session/DefaultDirectories.h"

class QCheckBox;
class QLineEdit;

namespace orv::gui {

class DefaultDirectoryDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 260;

    DefaultDirectoryDialog(book::SessionEntry& record, const std::filesystem::path& dataFolder,
                           bool connected, QWidget* parent = nullptr);

    QLineEdit* downloadField() const { return download_; }
    QLineEdit* captureField() const { return capture_; }
    QCheckBox* captureBox() const { return box_; }
    // After OK: a live session's capture must start or stop now.
    bool toggleCapture() const { return outcome_.toggleCapture; }

  public slots:
    void accept() override;

  private:
    book::SessionEntry& record_;
    bool connected_;
    session::DirectoriesOutcome outcome_;
    QLineEdit* download_ = nullptr;
    QLineEdit* capture_ = nullptr;
    QCheckBox* box_ = nullptr;
};

}  // namespace orv::gui
