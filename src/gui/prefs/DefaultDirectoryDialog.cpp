/*
 * Builds two folder fields and a capture check box from the record's current directory settings.
 * On OK it hands the edited values, together with whether a session is connected, to
 * session::DefaultDirectories::apply. The outcome of that call decides whether the dialog closes,
 * and it is kept so toggleCapture can be read afterwards. Cancel uses QDialog::reject unchanged,
 * so apply is never called and the record is not touched.
 */
#include "gui/prefs/DefaultDirectoryDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/window/Help.h"

namespace orv::gui {

DefaultDirectoryDialog::DefaultDirectoryDialog(book::SessionEntry& record,
                                               const std::filesystem::path& dataFolder,
                                               bool connected, QWidget* parent)
    : QDialog(parent), record_(record), connected_(connected) {
    setObjectName("DEFDIR");
    setWindowTitle("Default Directory");
    const session::DirectoriesForm form = session::DefaultDirectories::open(record_, dataFolder);
    auto* layout = new QVBoxLayout(this);
    // Adds a caption with a line edit under it and returns the edit; the numeric id becomes the
    // edit's object name.
    const auto field = [&](const char* label, const std::string& text, int id) {
        layout->addWidget(new QLabel(label, this));
        // The same local 8-bit conversion is used here and, in reverse, in accept, so a path is
        // read and written in one encoding.
        auto* edit = new QLineEdit(QString::fromLocal8Bit(text), this);
        edit->setObjectName(QString::number(id));
        edit->setMaxLength(1027);
        edit->setMinimumWidth(360);
        layout->addWidget(edit);
        return edit;
    };
    download_ = field("Enter default directory for downloads:", form.downloadDir, 101);
    capture_ = field("Enter default directory for session logs:", form.captureDir, 102);
    box_ = new QCheckBox("Session capture", this);
    box_->setObjectName("104");
    box_->setChecked(form.capture);
    layout->addWidget(box_);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    buttons->addButton(QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DefaultDirectoryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DefaultDirectoryDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });
}

void DefaultDirectoryDialog::accept() {
    session::DirectoriesForm form{download_->text().toLocal8Bit().toStdString(),
                                  capture_->text().toLocal8Bit().toStdString(), box_->isChecked()};
    // connected_ is passed so that apply can report in outcome_ whether a live session's capture
    // has to change now.
    outcome_ = session::DefaultDirectories::apply(form, connected_, record_);
    if (!outcome_.accepted) return;  // a folder could not be created: stays open
    QDialog::accept();
}

}  // namespace orv::gui
