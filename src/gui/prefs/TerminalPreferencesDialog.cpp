/*
 * Builds the Terminal Preferences dialog over a PrefsForm that TerminalPreferences::open fills
 * from the record and a snapshot of the live session, then keeps the form and the controls in
 * step. The type list and the scroll-range field write into the form as they change; the other
 * controls are read back only by readControls when OK is pressed. accept first asks for a refusal,
 * then applies the form to the record (and to the live terminal when online), stores a changed
 * scroll setting and reloads the key map; reject only reloads the key map. Keyboard.., Color.. and
 * Font.. open their own dialogs, the last two emitting lookChanged when they change the record.
 */
#include "gui/prefs/TerminalPreferencesDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "book/TerminalTypes.h"
#include "gui/prefs/ColorDialog.h"
#include "gui/prefs/FontDialog.h"
#include "gui/prefs/KeymapEditor.h"
#include "gui/widgets/MessageBox.h"
#include "gui/window/Help.h"
#include "prefs/ColorChoice.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "term/Terminal.h"

namespace orv::gui {

namespace {

using session::TerminalPreferences;

// The check boxes: dialog id, text, and the form's flag.
struct CheckRow {
    // Also the control's object name and its key in controls_, so readControls finds the box again
    // through control(id).
    int id;
    const char* text;
    // A pointer to member, so one table both sets each box from the form and writes it back as
    // form_.*flag.
    bool session::PrefsForm::*flag;
};
// Boxes are placed two per row in this order: entry n goes to row n/2, column n%2, so the ninth,
// Strip high bit (n = 8), sits alone in row 4, column 0.
constexpr CheckRow kChecks[] = {
    {12, "Display controls", &session::PrefsForm::displayControls},
    {17, "Local Echo", &session::PrefsForm::localEcho},
    {15, "CR->CR/LF (Inbound)", &session::PrefsForm::crInbound},
    {16, "CR->CR/LF (Outbound)", &session::PrefsForm::crOutbound},
    {21, "Autowrap", &session::PrefsForm::autowrap},
    {10, "Backspace <-> Delete", &session::PrefsForm::backspaceIsDelete},
    {11, "Scroll Lock", &session::PrefsForm::scrollLock},
    {24, "Keypad Application", &session::PrefsForm::keypadApplication},
    {103, "Strip high bit", &session::PrefsForm::stripHighBit},
};

// An information box captioned "Message", used for refusals and for the outcome message of accept.
void info(QWidget* parent, const char* text) {
    showMessage(parent, {.text = text, .caption = "Message", .icon = QMessageBox::Information});
}

}  // namespace

TerminalPreferencesDialog::TerminalPreferencesDialog(book::SessionEntry& record,
                                                     session::Session& session,
                                                     session::Settings& settings, QWidget* parent)
    : QDialog(parent), record_(record), session_(session), settings_(settings) {
    setObjectName("TELNETTERM");
    setWindowTitle("Terminal Preferences");
    // The context captures the live session now (online or not, screen rows, scroll ring size,
    // keypad application mode); open, refusal and apply all receive it.
    context_.connected = session_.online();
    context_.currentRows = session_.terminal().screen().rows();
    context_.scrollback = session_.terminal().screen().ringSize();
    context_.liveKeypad = session_.terminal().modes().keypadApplication;
    form_ = TerminalPreferences::open(record_, context_);
    typeAtOpening_ = form_.type;
    // Controls are built after the form so each one starts from the form's values.
    buildControls();
}

void TerminalPreferencesDialog::buildControls() {
    auto* layout = new QGridLayout(this);
    // Tags each widget with its dialog id as object name and records the pair for control(id); it
    // returns the widget so the call can nest inside addWidget.
    const auto remember = [this](int id, QWidget* w) {
        w->setObjectName(QString::number(id));
        controls_.append({id, w});
        return w;
    };

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Terminals", this));
    types_ = new QListWidget(this);
    // Types are numbered 1..10 while list rows start at 0, so type t sits at row t-1; typeChosen
    // adds the 1 back.
    for (int t = 1; t <= 10; ++t) types_->addItem(book::terminalTypeName(t));
    types_->setCurrentRow(form_.type - 1);
    remember(120, types_);
    left->addWidget(types_);
    left->addWidget(new QLabel("Terminal ID", this));
    id_ = new QLineEdit(QString::fromStdString(form_.terminalId), this);
    id_->setMaxLength(15);
    left->addWidget(remember(9, id_));
    layout->addLayout(left, 0, 0, 3, 1);

    auto* widthBox = new QGroupBox("Terminal width", this);
    auto* widthLayout = new QHBoxLayout(widthBox);
    width_ = new QButtonGroup(this);
    auto* w80 = new QRadioButton("80", widthBox);
    auto* w132 = new QRadioButton("132", widthBox);
    // The button ids equal the dialog ids, so readControls tests checkedId() == 19 for 132
    // columns.
    width_->addButton(w80, 18);
    width_->addButton(w132, 19);
    widthLayout->addWidget(remember(18, w80));
    widthLayout->addWidget(remember(19, w132));
    (form_.wideColumns ? w132 : w80)->setChecked(true);
    layout->addWidget(widthBox, 0, 1);

    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel("Terminal Height", this), 0, 0);
    // Height is kept as text and read back only on OK, whereas the scroll range reaches the form
    // as it is typed.
    height_ = new QLineEdit(QString::fromStdString(form_.termHeight), this);
    numbers->addWidget(remember(13, height_), 0, 1);
    numbers->addWidget(new QLabel("Scroll Range", this), 1, 0);
    scroll_ = new QLineEdit(QString::number(form_.scrollRange), this);
    // textEdited fires for user edits only, so the text set at construction is not parsed, and
    // each keystroke afterwards is.
    connect(scroll_, &QLineEdit::textEdited, this, &TerminalPreferencesDialog::scrollRangeEdited);
    numbers->addWidget(remember(200, scroll_), 1, 1);
    numbers->addWidget(new QLabel("Character set", this), 2, 0);
    charset_ = new QComboBox(this);
    for (book::Charset c : book::kCharsets) {
        const std::string_view title = book::charsetTitle(c);
        charset_->addItem(QString::fromLatin1(title.data(), static_cast<int>(title.size())));
    }
    // The charset's integer value is used as the row index; readControls maps the row back through
    // kCharsets[index].
    charset_->setCurrentIndex(static_cast<int>(form_.charset));
    numbers->addWidget(remember(kCharsetId, charset_), 2, 1);
    layout->addLayout(numbers, 1, 1);

    auto* checks = new QGridLayout;
    int n = 0;
    for (const CheckRow& c : kChecks) {
        auto* box = new QCheckBox(c.text, this);
        box->setChecked(form_.*c.flag);
        checks->addWidget(remember(c.id, box), n / 2, n % 2);
        ++n;
    }
    layout->addLayout(checks, 2, 1);

    auto* resizeBox = new QGroupBox("Resize when window size changes:", this);
    auto* resizeLayout = new QHBoxLayout(resizeBox);
    resize_ = new QButtonGroup(this);
    const char* modes[] = {"None", "Term", "Font"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(modes[i], resizeBox);
        // Ids 100..102 stand for resize modes 0..2 (None, Term, Font); readControls subtracts 100
        // again.
        resize_->addButton(r, 100 + i);
        resizeLayout->addWidget(remember(100 + i, r));
        r->setChecked(form_.resizeMode == i);
    }
    layout->addWidget(resizeBox, 3, 0, 1, 2);

    auto* side = new QHBoxLayout;
    auto* keyboard = new QPushButton("Keyboard..", this);
    color_ = new QPushButton("Color..", this);
    auto* font = new QPushButton("Font..", this);
    side->addWidget(remember(20, keyboard));
    side->addWidget(remember(22, color_));
    side->addWidget(remember(23, font));
    // Colour is offered only for types colorButtonEnabled accepts; typeChosen re-evaluates this
    // for each newly chosen type.
    color_->setEnabled(TerminalPreferences::colorButtonEnabled(form_.type));
    layout->addLayout(side, 4, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    buttons->addButton(QDialogButtonBox::Help);
    layout->addWidget(buttons, 5, 0, 1, 2);

    // Connected only after every control holds the form's values, so setting the initial row above
    // does not run typeChosen.
    connect(types_, &QListWidget::currentRowChanged, this, &TerminalPreferencesDialog::typeChosen);
    connect(keyboard, &QPushButton::clicked, this, &TerminalPreferencesDialog::openKeyboard);
    connect(color_, &QPushButton::clicked, this, &TerminalPreferencesDialog::openColor);
    connect(font, &QPushButton::clicked, this, &TerminalPreferencesDialog::openFont);
    connect(buttons, &QDialogButtonBox::accepted, this, &TerminalPreferencesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TerminalPreferencesDialog::reject);
    // Help opens its context without closing the dialog.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });
}

// Linear search over the remembered pairs; the first widget with the id wins, and null comes back
// when none has it.
QWidget* TerminalPreferencesDialog::control(int id) const {
    for (const auto& [cid, w] : controls_)
        if (cid == id) return w;
    return nullptr;
}

void TerminalPreferencesDialog::typeChosen(int row) {
    // currentRowChanged reports -1 when the list has no current row; the form is then left as it
    // is.
    if (row < 0) return;
    // chooseType changes the form for the new type; only the ID field and the Color button are
    // refreshed from it, and the other controls keep what the user set.
    TerminalPreferences::chooseType(form_, row + 1);
    id_->setText(QString::fromStdString(form_.terminalId));
    color_->setEnabled(TerminalPreferences::colorButtonEnabled(form_.type));
}

void TerminalPreferencesDialog::scrollRangeEdited(const QString& text) {
    // An accepted value replaces form_.scrollRange at once; after a rejected one the field keeps
    // the typed text, but OK uses the last accepted number, since readControls never reads this
    // field.
    if (const auto value = TerminalPreferences::parseScrollRange(text.toStdString()))
        form_.scrollRange = *value;
    else
        QApplication::beep();  // the last number stays
}

// Copies every control back except the type list and the scroll range, which already wrote into
// the form.
void TerminalPreferencesDialog::readControls() {
    form_.terminalId = id_->text().toStdString();
    form_.termHeight = height_->text().toStdString();
    form_.wideColumns = width_->checkedId() == 19;
    for (const CheckRow& c : kChecks)
        form_.*c.flag = static_cast<QCheckBox*>(control(c.id))->isChecked();
    // checkedId() is -1 when no button is checked (a resizeMode outside 0..2 at opening); -1 - 100
    // = -101 clamps to mode 0.
    form_.resizeMode = std::max(0, resize_->checkedId() - 100);
    // currentIndex is -1 with nothing selected; clamped to 0 that picks the first charset.
    form_.charset =
        book::kCharsets[static_cast<std::size_t>(std::max(0, charset_->currentIndex()))];
}

void TerminalPreferencesDialog::openKeyboard() {
    // Uses form_.type, the type selected in the list now, which may differ from the record's until
    // OK; accept and reject both call reloadKeyMap afterwards.
    KeymapEditor editor(session_.keyMap(), session_.dataFolder(), form_.type, this);
    editor.exec();
}

void TerminalPreferencesDialog::openColor() {
    // The colour dialog edits the record directly, starting from prefs::startPair(record_); only
    // an accepted dialog emits lookChanged.
    ColorDialog dialog(record_, prefs::startPair(record_), this);
    if (dialog.exec() == QDialog::Accepted) emit lookChanged();
}

void TerminalPreferencesDialog::openFont() {
    // Edited on a copy so a cancelled font dialog leaves record_.font untouched.
    book::LogFont font = record_.font;
    if (!showFontDialog(this, font)) return;
    record_.font = font;
    emit lookChanged();
}

void TerminalPreferencesDialog::accept() {
    readControls();
    // refusal checks the fully read form against the context taken at opening.
    if (const auto refused = TerminalPreferences::refusal(form_, context_)) {
        info(this, refused->c_str());
        return;  // stays open, nothing changed
    }
    // Online state is read again because the session may have connected or dropped while the
    // dialog was open; apply gets the terminal only when online.
    context_.connected = session_.online();
    outcome_ = TerminalPreferences::apply(form_, context_, record_,
                                          context_.connected ? &session_.terminal() : nullptr);
    if (!outcome_.message.empty()) info(this, outcome_.message.c_str());
    // A scroll setting is written as text under "scroll"; a write error is shown as a warning but
    // the dialog still closes.
    if (outcome_.scrollSetting) {
        QString error;
        if (!settings_.writeText("scroll", QString::number(*outcome_.scrollSetting), &error))
            showMessage(this, {.text = error, .caption = "Message", .icon = QMessageBox::Warning});
    }
    // Called on OK as on Cancel, after apply, so any change Keyboard.. made to the live map is
    // replaced by a fresh load.
    session_.reloadKeyMap();
    QDialog::accept();
}

void TerminalPreferencesDialog::reject() {
    session_.reloadKeyMap();  // the type at opening: the record's type is unchanged
    QDialog::reject();
}

}  // namespace orv::gui
