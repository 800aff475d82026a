/*
 * Presents an on-screen keyboard for one terminal type and routes each key click to a sub-dialog.
 * Character keys open the read-only KeycodeDialog, keys that have a map slot open
 * KeyDefinitionDialog on map_, and the rest do nothing. The constructor loads map_ with
 * openForEditing for the folder and type, Default reloads it with loadDefaultKeyMap, and OK writes
 * it with saveUserKeyMap, staying open when that fails. The rows are tables of labels, codes and
 * widths that addKeyRow lays onto one shared grid.
 */
#include "gui/prefs/KeymapEditor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "book/TerminalTypes.h"
#include "gui/prefs/KeyDefinitionDialog.h"
#include "gui/prefs/KeycodeDialog.h"
#include "gui/widgets/MessageBox.h"
#include "gui/window/Help.h"
#include "term/Terminal.h"

namespace orv::gui {

// One key of the on-screen keyboard: its label, its virtual-key code (0 is a gap) and its width
// in quarter key widths.
struct OnScreenKey {
    const char* label;
    int vk;
    // Measured in quarter key widths: 4 is a normal key, and a gap entry of width 2 leaves half a
    // key blank.
    int width = 4;
};

namespace {

constexpr int kUnit = 9;  // pixels per quarter key

// A gap entry (code 0) places no button but advances the column by its width; the 4-wide gap after
// Esc puts F1 at column 8.
constexpr OnScreenKey kRow0[] = {{"Esc", 27},  {"", 0, 4}, {"F1", 112}, {"F2", 113},  {"F3", 114},
                                 {"F4", 115},  {"", 0, 2}, {"F5", 116}, {"F6", 117},  {"F7", 118},
                                 {"F8", 119},  {"", 0, 2}, {"F9", 120}, {"F10", 121}, {"F11", 122},
                                 {"F12", 123}, {"", 0, 2}, {"Prt", 44}, {"Scr", 145}, {"PS", 19}};
constexpr OnScreenKey kRow1[] = {
    {"`", 192}, {"1", 49},      {"2", 50},  {"3", 51},   {"4", 52},    {"5", 53},
    {"6", 54},  {"7", 55},      {"8", 56},  {"9", 57},   {"0", 48},    {"-", 189},
    {"=", 187}, {"Bksp", 8, 8}, {"", 0, 2}, {"Ins", 45}, {"Home", 36}, {"PgUp", 33},
    {"", 0, 2}, {"Num", 144},   {"/", 111}, {"*", 106},  {"-", 109}};
constexpr OnScreenKey kRow2[] = {
    {"Tab", 9, 6}, {"Q", 81},      {"W", 87},  {"E", 69},   {"R", 82},   {"T", 84},
    {"Y", 89},     {"U", 85},      {"I", 73},  {"O", 79},   {"P", 80},   {"[", 219},
    {"]", 221},    {"\\", 220, 6}, {"", 0, 2}, {"Del", 46}, {"End", 35}, {"PgDn", 34},
    {"", 0, 2},    {"7", 103},     {"8", 104}, {"9", 105},  {"+", 107}};
constexpr OnScreenKey kRow3[] = {
    {"Caps", 20, 7},  {"A", 65},   {"S", 83},  {"D", 68},  {"F", 70},  {"G", 71},
    {"H", 72},        {"J", 74},   {"K", 75},  {"L", 76},  {";", 186}, {"'", 222},
    {"Enter", 13, 9}, {"", 0, 16}, {"4", 100}, {"5", 101}, {"6", 102}};
constexpr OnScreenKey kRow4[] = {{"Shift", 16, 9},
                                 {"Z", 90},
                                 {"X", 88},
                                 {"C", 67},
                                 {"V", 86},
                                 {"B", 66},
                                 {"N", 78},
                                 {"M", 77},
                                 {",", 188},
                                 {".", 190},
                                 {"/", 191},
                                 {"Shift", 16, 11},
                                 {"", 0, 6},
                                 {"Up", 38},
                                 {"", 0, 6},
                                 {"1", 97},
                                 {"2", 98},
                                 {"3", 99},
                                 {"Etr", KeyDefinitionDialog::kKeypadEnterKey}};
constexpr OnScreenKey kRow5[] = {{"Ctrl", 17, 6}, {"Alt", 18, 6},   {"Space", 32, 32},
                                 {"Alt", 18, 6},  {"Ctrl", 17, 10}, {"", 0, 2},
                                 {"Left", 37},    {"Down", 40},     {"Right", 39},
                                 {"", 0, 2},      {"0", 96, 8},     {".", 110}};

// The name of the dynamic property in which each key button keeps its code; keyButton reads it
// back.
constexpr const char* kVirtualKey = "virtualKey";

}  // namespace

KeymapEditor::KeymapEditor(keyboard::KeyMap& liveMap, std::filesystem::path dataFolder,
                           int terminalType, QWidget* parent)
    : QDialog(parent), map_(liveMap), folder_(std::move(dataFolder)), type_(terminalType) {
    setWindowTitle(QString("Keymap Editor ") + book::terminalTypeName(type_));
    // From here on map_ holds the opened map for this terminal type; the Default button and accept
    // use the same folder and type.
    map_ = keyboard::kbdfile::openForEditing(folder_, type_);

    auto* layout = new QVBoxLayout(this);
    // The keys sit on a grid of quarter key widths, so that the blocks line up across rows.
    auto* keyboardLayout = new QGridLayout;
    keyboardLayout->setHorizontalSpacing(0);
    keyboardLayout->setVerticalSpacing(2);
    addKeyRow(keyboardLayout, 0, kRow0, std::size(kRow0));
    // Grid row 1 holds no keys; its minimum height leaves a gap between the function key row and
    // the main block.
    keyboardLayout->setRowMinimumHeight(1, 6);
    addKeyRow(keyboardLayout, 2, kRow1, std::size(kRow1));
    addKeyRow(keyboardLayout, 3, kRow2, std::size(kRow2));
    addKeyRow(keyboardLayout, 4, kRow3, std::size(kRow3));
    addKeyRow(keyboardLayout, 5, kRow4, std::size(kRow4));
    addKeyRow(keyboardLayout, 6, kRow5, std::size(kRow5));
    layout->addLayout(keyboardLayout);

    auto* modes = new QHBoxLayout;
    // Both boxes are checked and disabled: they show a fixed state and change nothing.
    for (const char* text : {"NumLock", "Application mode"}) {
        auto* box = new QCheckBox(text, this);
        box->setChecked(true);
        box->setEnabled(false);
        modes->addWidget(box);
    }
    modes->addStretch();
    layout->addLayout(modes);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    default_ = buttons->addButton("Default", QDialogButtonBox::ResetRole);
    buttons->addButton(QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &KeymapEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KeymapEditor::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });
    // Default replaces the whole of map_, discarding definitions edited since the dialog opened.
    connect(default_, &QAbstractButton::clicked, this,
            [this] { map_ = keyboard::kbdfile::loadDefaultKeyMap(folder_, type_); });
    layout->addWidget(buttons);
}

// The column advances by each entry's width, whether the entry is a key or a gap. A key spans that
// many columns and is fixed at width*kUnit-2 pixels, for example 34 for a normal key and 286 for
// Space (width 32). Because horizontal spacing is 0, those 2 pixels are the space between keys.
void KeymapEditor::addKeyRow(QGridLayout* grid, int row, const OnScreenKey* keys, int count) {
    int column = 0;
    for (int i = 0; i < count; ++i) {
        const OnScreenKey& k = keys[i];
        if (k.vk != 0) {
            auto* b = new QPushButton(k.label, this);
            b->setProperty(kVirtualKey, k.vk);
            // Without this, pressing Enter in the dialog would click whichever key button has
            // focus.
            b->setAutoDefault(false);
            b->setFixedWidth(k.width * kUnit - 2);
            const int vk = k.vk;
            connect(b, &QPushButton::clicked, this, [this, vk] { keyClicked(vk); });
            grid->addWidget(b, row, column, 1, k.width, Qt::AlignLeft);
        }
        column += k.width;
    }
    // Every column used gets kUnit as its minimum width, so columns covered only by gaps keep
    // their width instead of collapsing.
    for (int c = 0; c < column; ++c) grid->setColumnMinimumWidth(c, kUnit);
}

// Searches every push button for the stored code. Shift (16), Ctrl (17) and Alt (18) each appear
// twice, and the first match found is returned; null is returned when no key has the code.
QAbstractButton* KeymapEditor::keyButton(int virtualKey) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property(kVirtualKey).toInt() == virtualKey) return b;
    return nullptr;
}

void KeymapEditor::keyClicked(int vk) {
    // Character keys are tested first; the two sets of codes do not overlap, so no key can open
    // both dialogs.
    if (KeycodeDialog::isCharacterKey(vk)) {
        KeycodeDialog dialog(vk, this);
        dialog.exec();
    } else if (KeyDefinitionDialog::slotOf(vk) >= 0) {
        KeyDefinitionDialog dialog(map_, vk, this);
        dialog.exec();
    }
    // Shift, Ctrl, Alt, Caps, Prt, Scr, PS, Del and Num do nothing.
}

void KeymapEditor::accept() {
    // The path named in the warning is the one pathIn gives for the same folder.
    if (!keyboard::kbdfile::saveUserKeyMap(folder_, type_, map_)) {
        // The definitions stay in the live map; the user may fix the folder and try again.
        MessageRequest r;
        r.text =
            QString("The key map could not be written to %1")
                .arg(QString::fromStdU16String(keyboard::kbdfile::pathIn(folder_).u16string()));
        r.caption = "Error";
        r.icon = QMessageBox::Warning;
        showMessage(this, r);
        return;
    }
    QDialog::accept();
}

}  // namespace orv::gui
