// The file chooser: title and file types, wildcards, and the checks before a name is chosen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShowFileDialog.h"

namespace {

using namespace orv::gui;

// Every message box is answered by a handler that records its text in seen and checks its caption;
// TearDown puts the previous handler back. Each test gets a temporary folder holding notes.txt and
// a folder named "sub dir", and the last folder is set there so a new chooser opens in it.
class FileChooserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous = setMessageHandler([this](QWidget*, const MessageRequest& r) {
            seen.push_back(r.text);
            EXPECT_EQ(r.caption, "Message");
            return QMessageBox::Ok;
        });
        QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
        QDir(dir.path()).mkdir("sub dir");
        FileChooser::setLastFolder(dir.path());
    }
    void TearDown() override { setMessageHandler(previous); }

    // mustExist separates opening, where the named file must already be there, from saving, where
    // a new name is allowed; both requests carry the same title and two filters.
    FileRequest request(bool mustExist) {
        FileRequest r;
        r.title = "Upload";
        r.filters = {{"Text files (*.txt)", "*.txt"}, {"(*.*)", "*.*"}};
        r.mustExist = mustExist;
        return r;
    }

    QTemporaryDir dir;
    std::vector<QString> seen;
    MessageHandler previous;
};

TEST_F(FileChooserTest, ShowsTheTitleAndFileTypesOfTheRequest) {
    FileChooser chooser(request(true));
    EXPECT_EQ(chooser.windowTitle(), "Upload");
    // The "*.*" pattern is shown as "(*)"; the first filter is selected and its pattern is put
    // into the name field.
    EXPECT_EQ(chooser.nameFilters(), QStringList({"Text files (*.txt)", "(*)"}))
        << "*.* is every file";
    EXPECT_EQ(chooser.selectedNameFilter(), "Text files (*.txt)");
    EXPECT_EQ(chooser.nameField()->text(), "*.txt");
    EXPECT_EQ(chooser.directory().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(chooser.testOption(QFileDialog::DontUseNativeDialog));
    // Several patterns separated by ';' are joined with spaces inside parentheses after the
    // filter's label.
    EXPECT_EQ(FileChooser::nameFiltersFor({{"Pictures", "*.png;*.jpg"}}),
              QStringList({"Pictures (*.png *.jpg)"}));
}

TEST_F(FileChooserTest, AMissingFileIsRefusedOnlyWhenItMustExist) {
    FileChooser opening(request(true));
    opening.nameField()->setText("missing.txt");
    // With mustExist, a name that does not exist shows one message, leaves the dialog not accepted
    // and puts the selected filter's pattern back into the field.
    opening.accept();
    EXPECT_EQ(seen, std::vector<QString>{"File does not exits, Check path"});
    EXPECT_NE(opening.result(), QDialog::Accepted);
    EXPECT_EQ(opening.nameField()->text(), "*.txt") << "the pattern is put back";

    FileChooser saving(request(false));
    saving.nameField()->setText("missing.txt");
    // Without mustExist the same name is accepted and resolved against the chooser's folder; seen
    // still holds only the message from the opening case.
    saving.accept();
    EXPECT_EQ(saving.result(), QDialog::Accepted);
    EXPECT_EQ(saving.chosenPath(), QDir(dir.path()).absoluteFilePath("missing.txt"));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(FileChooserTest, WildcardsListAndBadFoldersAreRefused) {
    FileChooser chooser(request(true));
    // A wildcard with a folder part is not a choice: the chooser moves into that folder and makes
    // the wildcard the selected filter, with no message shown.
    chooser.nameField()->setText("sub dir/*.log");
    chooser.accept();
    EXPECT_NE(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.directory().absolutePath(), QDir(dir.filePath("sub dir")).absolutePath());
    EXPECT_EQ(chooser.selectedNameFilter(), "(*.log)");
    EXPECT_TRUE(seen.empty());

    // A wildcard under a folder that does not exist is refused with a message, and the field gets
    // back the pattern in use, which is "*.log" from the step before.
    chooser.nameField()->setText(dir.filePath("no such dir") + "/*.txt");
    chooser.accept();
    EXPECT_EQ(seen, std::vector<QString>{"Check your path and directory"});
    EXPECT_EQ(chooser.nameField()->text(), "*.log");

    FileChooser saving(request(false));
    // When saving, a missing folder in the name is still refused, although a missing file on its
    // own would be allowed.
    saving.nameField()->setText("no such dir/file.txt");
    saving.accept();
    EXPECT_EQ(seen.back(), "Check your path and directory");
    EXPECT_NE(saving.result(), QDialog::Accepted);
}

TEST_F(FileChooserTest, TheChosenFilesFolderIsWhereTheNextChooserOpens) {
    QFile(dir.filePath("sub dir/data.bin")).open(QIODevice::WriteOnly);
    FileChooser chooser(request(true));
    chooser.nameField()->setText("sub dir/data.bin");
    chooser.accept();
    ASSERT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.chosenPath(), QDir(dir.filePath("sub dir")).absoluteFilePath("data.bin"));
    // Accepting a file stores its folder as the last folder, so the next chooser opens in "sub
    // dir" rather than in the test folder.
    EXPECT_EQ(FileChooser(request(true)).directory().absolutePath(),
              QDir(dir.filePath("sub dir")).absolutePath());
}

}  // namespace
