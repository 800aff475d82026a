#include "gui/prefs/FontDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "gui/terminal/EntryLook.h"
#include "gui/window/Help.h"
#include "prefs/FontChoice.h"

namespace orv::gui {

namespace {

int screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 0;
    return dpi > 0 ? dpi : 96;
}

QString latin1(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The scripts a family offers, as character set names. Bytes 128..255 are mapped through our own
// code page tables (Windows-1252 or CP437), so every family offers both; Qt's font fallback
// supplies glyphs the family lacks.
QStringList scriptsOf(const QString& family) {
    QStringList names{"Ansi", "OEM/DOS"};
    const auto systems = QFontDatabase::writingSystems(family);
    if (systems.contains(QFontDatabase::Symbol)) names << "Symbol";
    if (systems.contains(QFontDatabase::Japanese)) names << "ShiftJIS";
    return names;
}

QList<int> sizesOf(const QString& family) {
    QList<int> sizes;
    if (QFontDatabase::isScalable(family) || QFontDatabase::pointSizes(family).isEmpty()) {
        for (int s : prefs::kStandardSizes) sizes << s;
    } else {
        for (int s : QFontDatabase::pointSizes(family))
            if (sizes.isEmpty() || sizes.last() != s) sizes << s;
    }
    return sizes;
}

}  // namespace

QStringList FontDialog::fixedPitchFamilies() {
    QStringList list;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
            list << family;
    if (list.isEmpty()) list << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    list.sort(Qt::CaseInsensitive);
    list.removeDuplicates();
    return list;
}

FontDialog::FontDialog(book::LogFont& font, int dpi, QWidget* parent)
    : QDialog(parent), font_(font), original_(font), dpi_(dpi > 0 ? dpi : screenDpi()) {
    setObjectName("FONTDLG");
    setWindowTitle("Font");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Available fonts", this), 0, 0);
    families_ = new QListWidget(this);
    families_->setObjectName("120");
    families_->addItems(fixedPitchFamilies());
    layout->addWidget(families_, 1, 0, 4, 1);

    layout->addWidget(new QLabel("Size:", this), 0, 1);
    sizes_ = new QComboBox(this);
    sizes_->setObjectName("112");
    layout->addWidget(sizes_, 1, 1);
    layout->addWidget(new QLabel("Script:", this), 2, 1);
    scripts_ = new QComboBox(this);
    scripts_->setObjectName("111");
    layout->addWidget(scripts_, 3, 1);

    sample_ = new QLabel("AaBbYyZz", this);
    sample_->setObjectName("130");
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setMinimumSize(160, 60);
    layout->addWidget(sample_, 4, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    buttons->addButton(QDialogButtonBox::Help);
    layout->addWidget(buttons, 5, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &FontDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FontDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });

    // The font's own family; when it is not installed, the family the terminal draws it in; else
    // the first.
    const QString face = latin1(book::textOf(font_.face));
    const QString drawn = QFontInfo(fontFromLogFont(font_)).family();
    int row = -1;
    for (const QString& wanted : {face, drawn}) {
        for (int i = 0; i < families_->count() && row < 0; ++i)
            if (families_->item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0) row = i;
    }
    families_->setCurrentRow(std::max(0, row));
    fillSizesAndScripts();
    // Opening changes nothing: the font stays as given until the user picks something.
    sample_->setFont(fontFromLogFont(font_));
    opened_ = shown();

    connect(families_, &QListWidget::currentRowChanged, this, [this] {
        fillSizesAndScripts();
        applySize();
    });
    connect(sizes_, &QComboBox::activated, this, [this] { applySize(); });
    connect(scripts_, &QComboBox::activated, this, [this] { applySize(); });
}

FontDialog::Shown FontDialog::shown() const {
    return {selectedFamily(), sizes_->currentData().toInt(), scripts_->currentText()};
}

QString FontDialog::selectedFamily() const {
    const QListWidgetItem* item = families_->currentItem();
    return item ? item->text() : QString();
}

void FontDialog::fillSizesAndScripts() {
    const QString family = selectedFamily();
    sizes_->clear();
    for (int s : sizesOf(family)) sizes_->addItem(QString::fromStdString(prefs::sizeLabel(s)), s);
    scripts_->clear();
    scripts_->addItems(scriptsOf(family));

    // The size of the font, or one point below it; else the first.
    const int points = prefs::pointsForHeight(font_.height, dpi_);
    int index = sizes_->findData(points);
    if (index < 0) index = sizes_->findData(points - 1);
    sizes_->setCurrentIndex(std::max(0, index));
    // The script the font is shown in stays when the family has it, so the code page does not
    // change by merely opening the dialog.
    scripts_->setCurrentIndex(std::max(0, scripts_->findText(latin1(prefs::scriptOf(font_)))));
}

void FontDialog::applySize() {
    if (sizes_->currentIndex() < 0) return;
    prefs::applySize(font_, selectedFamily().toLatin1().toStdString(),
                     sizes_->currentData().toInt(), scripts_->currentText().toStdString(), dpi_);
    sample_->setFont(fontFromLogFont(font_));
}

void FontDialog::accept() {
    // What the dialog shows is what the font becomes; shown as it opened, the font stays as it was
    // (its face may be one that is not installed, its size one the list rounds).
    if (shown() == opened_) {
        restoreOriginal();
    } else {
        applySize();
        book::setText(font_.face, selectedFamily().toLatin1().toStdString());
    }
    QDialog::accept();
}

void FontDialog::reject() {
    restoreOriginal();
    QDialog::reject();
}

void FontDialog::restoreOriginal() {
    font_.height = original_.height;
    font_.width = original_.width;
    font_.charset = original_.charset;
    font_.face = original_.face;
}

bool showFontDialog(QWidget* owner, book::LogFont& font) {
    FontDialog dialog(font, 0, owner);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace orv::gui
