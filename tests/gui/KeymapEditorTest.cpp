// The Keymap Editor, the key definition and keycode dialogs, and installing the shipped map.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include "NextDialog.h"
#include "gui/prefs/KeyDefinitionDialog.h"
#include "gui/prefs/KeyMapInstall.h"
#include "gui/prefs/KeycodeDialog.h"
#include "gui/prefs/KeymapEditor.h"
#include "gui/widgets/MessageBox.h"

namespace {

using namespace orv::gui;
using orv::gui::test::onNextDialog;
using orv::keyboard::KeyMap;
namespace kbdfile = orv::keyboard::kbdfile;

// Records messages instead of showing them.
struct Messages {
    // Installs a handler that appends each request to seen and answers Ok, so code that asks a
    // question goes on as if the user had pressed OK; the handler that was active before is kept
    // in previous.
    Messages() {
        previous = setMessageHandler([this](QWidget*, const MessageRequest& r) {
            seen.push_back(r);
            return QMessageBox::Ok;
        });
    }
    // Puts the earlier handler back, so message boxes after this object is gone reach whatever
    // handled them before it was built.
    ~Messages() { setMessageHandler(previous); }
    std::vector<MessageRequest> seen;
    MessageHandler previous;
};

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content.
QByteArray fileBytes(const std::filesystem::path& p) {
    QFile f(QString::fromStdString(p.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the map built into the resources; an empty array on failure, which the size assertion in
// the first test catches.
QByteArray shippedMap() {
    QFile f(kShippedKeyMapResource);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(InstallKeyMapFile, CopiesTheShippedMapOnlyWhenTheFolderHasNone) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const auto file = kbdfile::pathIn(folder);
    // Every comparison below is against these bytes, so they must have exactly the size kbdfile
    // expects before anything else is checked.
    ASSERT_EQ(shippedMap().size(), qsizetype(kbdfile::kFileSize));

    ASSERT_TRUE(installKeyMapFile(folder));
    EXPECT_EQ(fileBytes(file), shippedMap());

    // The user's own maps are kept.
    KeyMap mine;
    mine.setSlot(KeyMap::Plane::Unshifted, 5, "mine");
    // Type 4's map goes into the same single file that pathIn names, so the file now differs from
    // the shipped bytes and the second install must leave it as it is.
    ASSERT_TRUE(kbdfile::saveUserKeyMap(folder, 4, mine));
    const QByteArray edited = fileBytes(file);
    ASSERT_TRUE(installKeyMapFile(folder));
    EXPECT_EQ(fileBytes(file), edited);

    // A file of the wrong size counts as absent.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "short";
    ASSERT_TRUE(installKeyMapFile(folder));
    EXPECT_EQ(fileBytes(file), shippedMap());
}

class KeymapEditorTest : public ::testing::Test {
  protected:
    // Each test of this fixture starts from the shipped map in a fresh temporary folder; live is
    // the map the editor changes in place.
    void SetUp() override {
        folder = dir.path().toStdString();
        ASSERT_TRUE(installKeyMapFile(folder));
    }
    QTemporaryDir dir;
    std::filesystem::path folder;
    KeyMap live;
};

TEST_F(KeymapEditorTest, DefiningAKeyAndPressingOkWritesTheMapOfTheType) {
    // Type 4 is titled VT100; building the editor loads that type's user map into live, which the
    // next check compares with the file.
    KeymapEditor editor(live, folder, 4);
    EXPECT_EQ(editor.windowTitle(), "Keymap Editor VT100");
    EXPECT_EQ(live, kbdfile::loadKeyMap(folder, 4)) << "opening reads the user map";
    // For this type every check box is shown checked and cannot be changed.
    for (QCheckBox* box : editor.findChildren<QCheckBox*>()) {
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
        EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
    }

    // Queued before the click, because click() runs the modal dialog and returns only after
    // accept(). The field uses caret notation: ESC shows as ^[, so "^[[99z" is stored as
    // "\x1b[99z".
    onNextDialog<KeyDefinitionDialog>([](KeyDefinitionDialog& d) {
        EXPECT_EQ(d.definitionField()->text(), "^[[A");
        // For Up the shifted-plane box stays hidden; key 112 in a later test shows it.
        EXPECT_FALSE(d.shiftedBox()->isVisibleTo(&d));
        d.definitionField()->setText("^[[99z");
        d.accept();
    });
    // Key 38 edits slot 5 of the unshifted plane, the slot read on the next line.
    editor.keyButton(38)->click();  // Up
    EXPECT_EQ(live.slot(KeyMap::Plane::Unshifted, 5), "\x1b[99z") << "the live map changes at once";
    EXPECT_NE(kbdfile::loadKeyMap(folder, 4), live) << "the file only at OK";

    // OK writes live under type 4 only; type 5 still equals its default map.
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(kbdfile::loadKeyMap(folder, 4), live);
    EXPECT_EQ(kbdfile::loadKeyMap(folder, 5), kbdfile::loadDefaultKeyMap(folder, 5))
        << "other types untouched";
}

TEST_F(KeymapEditorTest, DefaultRestoresTheDefaultMapAndCancelWritesNothing) {
    KeyMap mine;
    mine.setSlot(KeyMap::Plane::Unshifted, 5, "mine");
    ASSERT_TRUE(kbdfile::saveUserKeyMap(folder, 9, mine));
    const QByteArray before = fileBytes(kbdfile::pathIn(folder));

    // Type 9 is titled SCO-ANSI, and live starts as the user map just saved, not the default.
    KeymapEditor editor(live, folder, 9);
    EXPECT_EQ(editor.windowTitle(), "Keymap Editor SCO-ANSI");
    EXPECT_EQ(live, mine);
    // Default replaces live with the type's default map at once, yet the reject that follows
    // leaves the file byte for byte as before.
    editor.defaultButton()->click();
    EXPECT_EQ(live, kbdfile::loadDefaultKeyMap(folder, 9));
    editor.reject();
    EXPECT_EQ(fileBytes(kbdfile::pathIn(folder)), before);
}

TEST_F(KeymapEditorTest, WithoutAFileTheEditorCreatesOneOfZeroMaps) {
    // Without a file, opening the editor clears live, stale slot included, and writes kFileSize
    // zero bytes.
    std::filesystem::remove(kbdfile::pathIn(folder));
    live.setSlot(KeyMap::Plane::Unshifted, 0, "stale");
    KeymapEditor editor(live, folder, 4);
    EXPECT_TRUE(live.allZero());
    EXPECT_EQ(fileBytes(kbdfile::pathIn(folder)), QByteArray(int(kbdfile::kFileSize), '\0'));
}

TEST_F(KeymapEditorTest, AFailedWriteIsReportedAndTheEditorStaysOpen) {
    Messages messages;
    KeymapEditor editor(live, folder, 4);
    // The data folder is gone: the file cannot be written.
    std::filesystem::remove_all(folder);
    editor.accept();
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].caption, "Error");
    EXPECT_NE(editor.result(), QDialog::Accepted);
}

TEST(KeyDefinitionDialog, InvalidHexIsRefusedAndNothingIsStored) {
    Messages messages;
    KeyMap map;
    map.setSlot(KeyMap::Plane::Unshifted, 5, "\x1b[A");
    // Key 38 shows slot 5 of the unshifted plane, preloaded with ESC [ A.
    KeyDefinitionDialog d(map, 38);
    // A backslash starts hex digits; "g" is not one, so accept refuses with a beeping error and
    // the slot keeps its value.
    d.definitionField()->setText("\\1g");
    d.accept();
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].text, "Invalid hex string");
    EXPECT_EQ(messages.seen[0].caption, "Error");
    EXPECT_TRUE(messages.seen[0].beep);
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(map.slot(KeyMap::Plane::Unshifted, 5), "\x1b[A");
}

TEST(KeyDefinitionDialog, FunctionKeysEditTheShiftedPlaneToo) {
    KeyMap map;
    map.setSlot(KeyMap::Plane::Unshifted, 31, "\x1bOP");
    map.setSlot(KeyMap::Plane::Shifted, 31, "\x1b[23~");
    // Key 112 uses slot 31 on both planes; checking the shifted box switches the field to that
    // plane's text.
    KeyDefinitionDialog d(map, 112);
    EXPECT_TRUE(d.shiftedBox()->isVisibleTo(&d));
    EXPECT_EQ(d.definitionField()->text(), "^[OP");
    d.shiftedBox()->setChecked(true);
    EXPECT_EQ(d.definitionField()->text(), "^[[23~");
    // "\1b" becomes one byte, ESC, so ESC plus the first 14 characters of "[25~ and more text"
    // fill the 15 bytes: "\x1b[25~ and more ".
    d.definitionField()->setText("\\1b[25~ and more text");  // cut to 15 bytes
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(map.slot(KeyMap::Plane::Shifted, 31), "\x1b[25~ and more ");
    EXPECT_EQ(map.slot(KeyMap::Plane::Unshifted, 31), "\x1bOP");
}

TEST(KeyDefinitionDialog, SlotsAndNamesOfTheMappedKeys) {
    // Keys without a slot give -1; Delete (46) and 108 are such keys.
    EXPECT_EQ(KeyDefinitionDialog::slotOf(KeyDefinitionDialog::kKeypadEnterKey), 8);
    EXPECT_EQ(KeyDefinitionDialog::slotOf(45), 12);
    EXPECT_EQ(KeyDefinitionDialog::slotOf(101), 20);
    EXPECT_EQ(KeyDefinitionDialog::slotOf(123), 42);
    EXPECT_EQ(KeyDefinitionDialog::slotOf(46), -1) << "Delete always sends DEL";
    EXPECT_EQ(KeyDefinitionDialog::slotOf(108), -1);
    EXPECT_EQ(KeyDefinitionDialog::keyName(33), "Page Up");
    EXPECT_EQ(KeyDefinitionDialog::keyName(101), "Num 5");
    EXPECT_EQ(KeyDefinitionDialog::keyName(121), "F10");
}

TEST_F(KeymapEditorTest, CharacterKeysShowTheirCodesAndOtherKeysDoNothing) {
    KeymapEditor editor(live, folder, 4);
    const KeyMap before = live;
    QString unshifted, shifted, control;
    // Each string is taken after one more modifier is checked. The value is the ASCII code in hex:
    // 'c' is 0x63, 'C' 0x43, and with Control the code is ^C, 3.
    onNextDialog<KeycodeDialog>([&](KeycodeDialog& d) {
        unshifted = d.codeText() + " " + d.valueText();
        d.button(KeycodeDialog::Modifier::Shift)->setChecked(true);
        shifted = d.codeText() + " " + d.valueText();
        d.button(KeycodeDialog::Modifier::Control)->setChecked(true);
        control = d.codeText() + " " + d.valueText();
        d.accept();
    });
    editor.keyButton('C')->click();
    EXPECT_EQ(unshifted, "c 63");
    EXPECT_EQ(shifted, "C 43");
    EXPECT_EQ(control, "^C 3");

    // Shift and Del open nothing (a dialog that did open is closed again, so the test ends).
    for (int vk : {16, 46}) {
        // The timer fires at the next turn of the event loop; a modal window found then is
        // recorded and closed, so click() returns instead of waiting.
        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
        editor.keyButton(vk)->click();
        // When nothing opened no modal loop ran, so the pending timer runs here.
        QApplication::processEvents();
        EXPECT_FALSE(opened) << vk;
    }
    // None of these clicks changed the live map.
    EXPECT_EQ(live, before);
}

}  // namespace
