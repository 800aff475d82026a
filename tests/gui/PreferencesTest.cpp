// The Settings dialogs driven through their widgets: Terminal Preferences (limits, a type change
// in a live session), the colour dialog's arrows and Default, the font dialog's sizes, Cancel and
// scripts, and Default Directory.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>
#include <functional>

#include "GuiFixture.h"
#include "NextDialog.h"
#include "Peers.h"
#include "book/EntryFile.h"
#include "book/EntryFiles.h"
#include "gui/prefs/ColorDialog.h"
#include "gui/prefs/DefaultDirectoryDialog.h"
#include "gui/prefs/FontDialog.h"
#include "gui/prefs/KeymapEditor.h"
#include "gui/prefs/TerminalPreferencesDialog.h"
#include "gui/terminal/EntryLook.h"
#include "gui/terminal/TerminalView.h"
#include "gui/window/CommandIds.h"
#include "gui/window/MainMenu.h"
#include "session/Session.h"
#include "term/Terminal.h"

using namespace orv;
using namespace orv::gui;
using namespace orv::gui::test;
using Channel = prefs::ColorChoice::Channel;

namespace {

// Clicks the first push button whose text matches exactly, with a real mouse click; a missing
// button is a non-fatal failure, so the test goes on.
void clickButton(QDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Replaces a line edit's text by selecting all and typing, so the dialog gets key events as from a
// user; the ASSERT ends only this helper when the widget is not a QLineEdit.
void setField(QWidget* field, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Selects the size item whose data is the point size, then emits activated by hand, because
// setCurrentIndex does not emit it.
void chooseSize(FontDialog& d, int points) {
    const int i = d.sizes()->findData(points);
    ASSERT_GE(i, 0) << points;
    d.sizes()->setCurrentIndex(i);
    emit d.sizes()->activated(i);
}

}  // namespace

TEST_F(GuiTest, TerminalPreferencesRefusesHeightAndScrollRangeOutsideTheirLimits) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    book::SessionEntry record;
    // The dialog edits a fresh record; control 13 is the height field and 200 the scroll range.
    TerminalPreferencesDialog d(record, w.session(), w.settings(), &w);
    EXPECT_EQ(d.windowTitle(), "Terminal Preferences");
    d.show();

    const struct {
        const char* height;
        const char* scroll;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"23", "1000", "Term height must be in range 24 and 99."},
        {"100", "1000", "Term height must be in range 24 and 99."},
        {"24", "3001", "Scroll range must be in the range 24-3000"},
        {"99", "3000", "Scroll range would take into effect when you restart"},
    };
    // Each case sets both fields, presses OK and expects exactly one information message. The
    // first three are refused; the last is accepted with a note about restarting, and the dialog
    // closes.
    for (const auto& c : cases) {
        messages.clear();
        setField(d.control(13), c.height);
        setField(d.control(200), c.scroll);
        clickButton(d, "OK");
        ASSERT_EQ(messages.size(), 1u) << c.height << " " << c.scroll;
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].caption, "Message");
        EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    }
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    // The height goes into the record, the scroll range into the settings.
    EXPECT_EQ(record.term_height, 99);
    EXPECT_EQ(setting("scroll"), "3000");

    // A refused OK changes nothing: the type chosen before it stays out of the record.
    book::SessionEntry other;
    TerminalPreferencesDialog again(other, w.session(), w.settings(), &w);
    again.show();
    // Control 120 is the type list; choosing VT220 fills the terminal id, control 9, with "vt220".
    auto* types = static_cast<QListWidget*>(again.control(120));
    types->setCurrentRow(5);  // VT220
    EXPECT_EQ(static_cast<QLineEdit*>(again.control(9))->text(), "vt220");
    types->setCurrentRow(8);  // SCO-ANSI
    // For SCO-ANSI control 22 is disabled.
    EXPECT_FALSE(again.control(22)->isEnabled()) << "no colour choice for a colour emulation";
    // Height 100 is refused, so the dialog stays open and the record keeps type 4, its value
    // before.
    setField(again.control(13), "100");
    clickButton(again, "OK");
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(other.terminal_type, 4);
    clickButton(again, "Cancel");
    EXPECT_EQ(other.terminal_type, 4);

    // Scroll Range text that is not a number keeps the last number.
    TerminalPreferencesDialog third(other, w.session(), w.settings(), &w);
    // The trailing X makes the text no number; the form keeps 2000.
    setField(third.control(200), "2000");
    QTest::keyClick(third.control(200), Qt::Key_X);
    EXPECT_EQ(third.form().scrollRange, 2000u);
}

// The "Character set" list names the sets as the user knows them and opens on the entry's own.
TEST_F(GuiTest, TerminalPreferencesChoosesTheCharacterSet) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    book::SessionEntry record;
    // Charset 255 selects the OEM/DOS (CP437) item.
    record.font.charset = 255;  // OEM/DOS script: CP437 without a setting of its own
    TerminalPreferencesDialog d(record, w.session(), w.settings(), &w);
    d.show();
    auto* sets = static_cast<QComboBox*>(d.control(TerminalPreferencesDialog::kCharsetId));
    ASSERT_NE(sets, nullptr);
    QStringList names;
    for (int i = 0; i < sets->count(); ++i) names << sets->itemText(i);
    EXPECT_EQ(names, QStringList({"UTF-8", "OEM/DOS (CP437)", "Windows-1252", "ISO-8859-1",
                                  "ISO-8859-15", "KOI8-R"}));
    EXPECT_EQ(sets->currentText(), "OEM/DOS (CP437)");
    sets->setCurrentIndex(sets->findText("KOI8-R"));
    clickButton(d, "OK");
    // KOI8-R is stored in ext.charset.
    EXPECT_EQ(record.ext.charset, book::Charset::Koi8R);
}

TEST_F(GuiTest, CancelKeepsTheTypeAndTheKeyMapOfTheTypeAtOpening) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    // Reloads so keyMap() holds the current type's map from the file at opening.
    w.session().reloadKeyMap();
    const keyboard::KeyMap atOpening = w.session().keyMap();
    // A type whose shipped map differs from VT100's.
    int other = 1;
    while (other <= 10 && keyboard::kbdfile::loadKeyMap(location_.folderPath(), other) == atOpening)
        ++other;
    ASSERT_LE(other, 10);
    const keyboard::KeyMap otherMap = keyboard::kbdfile::loadKeyMap(location_.folderPath(), other);

    onNextDialog<TerminalPreferencesDialog>([&](TerminalPreferencesDialog& d) {
        // Row other-1, since rows count from 0 and types from 1.
        static_cast<QListWidget*>(d.control(120))->setCurrentRow(other - 1);
        // "Keyboard.." edits the chosen type's map in the live map.
        onNextDialog<KeymapEditor>([&](KeymapEditor& editor) {
            EXPECT_EQ(w.session().keyMap(), otherMap);
            editor.reject();
        });
        clickButton(d, "Keyboard..");
        // Cancel brings back type 4 and the map of the type at opening.
        clickButton(d, "Cancel");
    });
    w.command(cmd::TerminalPrefs);
    EXPECT_EQ(w.workingEntry().terminal_type, 4);
    EXPECT_EQ(w.session().keyMap(), atOpening);
}

TEST_F(GuiTest, TypeChangeInALiveSessionResetsTheTerminalAndIsSavedAtDisconnect) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    MainWindow& w = startConnected(peer.port());
    ASSERT_TRUE(w.session().online());
    term::Terminal& t = w.session().terminal();
    // State that a terminal reset clears, to detect the reset that a type change posts.
    t.modes().g0LineDrawing = true;  // cleared by Reset Term
    t.screen().marginTop = 5;

    onNextDialog<TerminalPreferencesDialog>([](TerminalPreferencesDialog& d) {
        // Row 1 is type 2, VT100 (Ansi Color); control 19 is the 132-column button.
        static_cast<QListWidget*>(d.control(120))->setCurrentRow(1);  // VT100(Ansi Color)
        static_cast<QRadioButton*>(d.control(19))->setChecked(true);  // 132 columns
        clickButton(d, "OK");
    });
    w.command(cmd::TerminalPrefs);
    EXPECT_EQ(w.workingEntry().terminal_type, 2);
    // The width applies at once; the reset comes later through the event loop, hence the wait.
    EXPECT_EQ(t.screen().columns(), 132) << "the width applies at once";
    EXPECT_FALSE(w.menu().action(cmd::Color)->isEnabled()) << "grayed for a colour emulation";
    // The type change also sets the entry's text colour to 0xBFBFBF.
    EXPECT_EQ(w.workingEntry().text_color, 0xBFBFBFu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.modes().g0LineDrawing; }, 2000))
        << "Reset Term posted";
    EXPECT_EQ(t.screen().marginTop, 1);

    const std::string name(book::textOf(w.workingEntry().entry_name));
    // Disconnecting saves the entry; the file read back holds type 2, terminal id ANSI and wide
    // columns.
    w.session().disconnect();
    const auto file = book::findEntryFile(location_.folderPath(), name);
    ASSERT_TRUE(file) << name;
    book::SessionEntry saved;
    ASSERT_EQ(book::ReadEntryFile(*file, saved), 0);
    EXPECT_EQ(saved.terminal_type, 2);
    EXPECT_EQ(book::textOf(saved.terminal_id), "ANSI");
    EXPECT_EQ(saved.wide_columns, 1);
}

TEST(ColorDialog, ArrowsWrapAroundAndDefaultStoresTheBuiltInPair) {
    book::SessionEntry record;
    // With default_colors 0 the record's own colours apply: black background, green text.
    record.default_colors = 0;
    record.background_color = 0x000000;
    record.text_color = 0x00FF00;
    ColorDialog d(record, prefs::startPair(record));
    d.show();
    QScrollBar* red = d.bar(Channel::Red);

    // A real click on the left arrow of "Red" at 0.
    QStyleOptionSlider opt;
    opt.initFrom(red);
    opt.orientation = Qt::Horizontal;
    opt.minimum = red->minimum();
    opt.maximum = red->maximum();
    opt.sliderPosition = opt.sliderValue = red->value();
    opt.singleStep = red->singleStep();
    opt.pageStep = red->pageStep();
    opt.subControls = QStyle::SC_All;
    const QRect left =
        red->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, red);
    ASSERT_FALSE(left.isEmpty());
    // The left arrow at 0 wraps to 255; the pair keeps red in its low byte, so 255 shows as FF
    // there and 100 later as 0x64.
    QTest::mouseClick(red, Qt::LeftButton, {}, left.center());
    EXPECT_EQ(red->value(), 255);
    EXPECT_EQ(d.value(Channel::Red)->text(), "255");
    EXPECT_EQ(d.choice().pair().background, 0x020000FFu);

    // One step above 255 wraps to 0; page steps are ignored.
    red->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(red->value(), 0) << "one above 255 is 0";
    red->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(red->value(), 0) << "page clicks change nothing";
    // Dragging the thumb changes nothing until it is released.
    red->setSliderDown(true);
    red->setSliderPosition(100);
    EXPECT_EQ(d.choice().channel(Channel::Red), 0);
    red->setSliderDown(false);
    EXPECT_EQ(d.choice().pair().background, 0x02000064u);
    EXPECT_EQ(d.value(Channel::Red)->text(), "100");

    // "Window Text" shows its own colour; a palette button after Default clears the default.
    d.itemList()->setCurrentRow(1);
    EXPECT_EQ(d.value(Channel::Green)->text(), "255");
    // Default loads the built-in pair: red shows 192 (0xC0), and OK stores text 0xC0C0C0, a black
    // background and default_colors 1.
    QTest::mouseClick(d.defaultButton(), Qt::LeftButton);
    EXPECT_EQ(d.value(Channel::Red)->text(), "192");
    EXPECT_TRUE(d.choice().defaultChosen());
    clickButton(d, "OK");
    EXPECT_EQ(record.default_colors, 1);
    EXPECT_EQ(record.text_color, 0xC0C0C0u);
    EXPECT_EQ(record.background_color, 0x000000u);

    ColorDialog again(record, prefs::startPair(record));
    again.itemList()->setCurrentRow(1);
    // A palette button after Default clears default_colors; button 10 gives text 0x0000FF.
    QTest::mouseClick(again.paletteButton(10), Qt::LeftButton);
    again.accept();
    EXPECT_EQ(record.default_colors, 0);
    EXPECT_EQ(record.text_color, 0x0000FFu);

    // Cancel leaves the record alone.
    const book::SessionEntry before = record;
    // A change followed by Cancel leaves the record equal to its copy.
    ColorDialog cancelled(record, prefs::startPair(record));
    cancelled.bar(Channel::Blue)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    cancelled.reject();
    EXPECT_EQ(record, before);
}

TEST_F(GuiTest, ColorCommandAppliesTheChosenColoursToTheView) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    onNextDialog<ColorDialog>([](ColorDialog& d) {
        // Background 0x7F0000 shows as blue 0x7F in the view, since the low byte holds red.
        QTest::mouseClick(d.paletteButton(5), Qt::LeftButton);  // background 0x7F0000 (blue)
        d.accept();
    });
    w.command(cmd::Color);
    EXPECT_EQ(w.workingEntry().background_color, 0x7F0000u);
    EXPECT_EQ(w.view()->viewport()->palette().color(QPalette::Window), QColor(0, 0, 0x7F));
}

TEST(FontDialog, SizeSetsTheLogFontHeightAndCancelRestoresExactly) {
    book::LogFont font;
    // At 96 dpi a height of -12 is 9 points (12*72/96), shown as " 9".
    font.height = -12;
    font.width = 8;
    font.weight = 700;
    font.charset = 0;
    book::setText(font.face, "No Such Face");
    const book::LogFont original = font;

    FontDialog d(font, 96);
    EXPECT_EQ(d.windowTitle(), "Font");
    ASSERT_GT(d.families()->count(), 0);
    EXPECT_EQ(d.sizes()->currentText(), " 9") << "the font's own size";
    // 10 points is 10*96/72 = 13.33 pixels, stored as -13; the width goes to 0 and the face to the
    // family selected in the list.
    chooseSize(d, 10);
    EXPECT_EQ(font.height, -13);
    EXPECT_EQ(font.width, 0);
    EXPECT_EQ(QString::fromLatin1(book::textOf(font.face).data()),
              d.families()->currentItem()->text());
    // Choosing OEM/DOS and then a size sets charset 255.
    d.scripts()->setCurrentText("OEM/DOS");
    chooseSize(d, 20);
    EXPECT_EQ(font.charset, 255);
    // Picks another family when there is one, for a further change to undo.
    if (d.families()->count() > 1) d.families()->setCurrentRow(d.families()->count() - 1);
    chooseSize(d, 26);
    // Reject gives back every field exactly as before.
    d.reject();
    EXPECT_EQ(font, original);
}

TEST(FontDialog, Cp437IsReachableThroughTheScriptList) {
    book::LogFont font;
    font.charset = 0;
    book::setText(font.face, "Courier New");
    FontDialog d(font, 96);
    ASSERT_GE(d.scripts()->findText("OEM/DOS"), 0);
    // Charset 0 maps to Windows-1252; OEM/DOS is on offer, but OK without choosing it keeps
    // charset 0.
    EXPECT_EQ(codePageOf(font), term::CodePage::Windows1252);
    chooseSize(d, 12);
    d.accept();
    EXPECT_EQ(font.charset, 0);
    EXPECT_EQ(codePageOf(font), term::CodePage::Windows1252);
}

TEST(FontDialog, OkTakesExactlyWhatTheDialogShows) {
    // A script chosen alone is applied.
    book::LogFont font;
    font.height = -12;
    font.charset = 0;
    book::setText(font.face, "Courier New");
    FontDialog scriptOnly(font, 96);
    const int oem = scriptOnly.scripts()->findText("OEM/DOS");
    ASSERT_GE(oem, 0);
    // activated is emitted by hand, as in chooseSize; OK then stores charset 255 and keeps height
    // -12, the 9 points shown.
    scriptOnly.scripts()->setCurrentIndex(oem);
    emit scriptOnly.scripts()->activated(oem);
    scriptOnly.accept();
    EXPECT_EQ(font.charset, 255);
    EXPECT_EQ(font.height, -12) << "the size shown, 9 points";
    EXPECT_EQ(codePageOf(font), term::CodePage::Cp437);

    // OK with nothing changed changes nothing, also for a face that is not installed (the face
    // "Terminal" is rarely installed here) and a height between two listed sizes.
    const struct {
        const char* face;
        int32_t height;
        uint8_t charset;
    } cases[] = {{"Terminal", -12, 1}, {"No Such Face", -15, 0}, {"Courier New", -13, 255}};
    for (const auto& c : cases) {
        book::LogFont f;
        f.height = c.height;
        f.charset = c.charset;
        book::setText(f.face, c.face);
        const book::LogFont original = f;
        FontDialog unchanged(f, 96);
        unchanged.accept();
        EXPECT_EQ(f, original) << c.face;
    }
}

TEST_F(GuiTest, DefaultDirectoryCreatesTheFoldersAndKeepsTheCaptureSwitch) {
    setSetting("Bookbox", "0");
    MainWindow& w = start();
    // Neither a nor b exists yet; OK creates both.
    const QString target = dir_.filePath("a/b");
    onNextDialog<DefaultDirectoryDialog>([target](DefaultDirectoryDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Default Directory");
        setField(d.downloadField(), target);
        d.captureBox()->setChecked(true);
        clickButton(d, "OK");
    });
    w.command(cmd::DefaultDir);
    EXPECT_TRUE(QDir(target).exists());
    EXPECT_EQ(QString::fromStdString(std::string(book::textOf(w.workingEntry().download_dir))),
              target);
    EXPECT_EQ(w.workingEntry().capture_enabled, 1);
}

TEST_F(GuiTest, CaptureSwitchedOnInDefaultDirectoryStartsInALiveSession) {
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    ASSERT_TRUE(peer.ok()) << peer.error();
    MainWindow& w = startConnected(peer.port());
    ASSERT_TRUE(w.session().online());
    ASSERT_FALSE(w.session().captureOn());
    // The folder is created at OK, and in a live session capture starts asynchronously, hence the
    // wait.
    const QString logs = dir_.filePath("logs");
    onNextDialog<DefaultDirectoryDialog>([logs](DefaultDirectoryDialog& d) {
        setField(d.captureField(), logs);
        d.captureBox()->setChecked(true);
        clickButton(d, "OK");
    });
    w.command(cmd::DefaultDir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().captureOn(); }, 2000));
    EXPECT_TRUE(w.menu().action(cmd::CaptureSession)->isChecked());
    EXPECT_TRUE(QDir(logs).exists());
    w.session().disconnect();
}
