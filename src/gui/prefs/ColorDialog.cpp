/*
 * Edits the background and window-text colors of a session entry through a prefs::ColorChoice that
 * holds the working values. The controls only feed that choice, and showSelected copies it back to
 * the channel scroll bars, their number labels and the sample frame. The list picks which color is
 * edited, the bars change a red, green or blue channel, sixteen buttons pick a palette color and
 * Default restores the default. The record is written only in accept, so Cancel leaves it
 * untouched.
 */
#include "gui/prefs/ColorDialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "book/SessionEntry.h"
#include "gui/terminal/ColorScheme.h"
#include "gui/window/Help.h"

namespace orv::gui {

namespace {

using Channel = prefs::ColorChoice::Channel;

// A 16 by 16 pixmap filled with the palette color serves as the button's icon.
QIcon swatch(uint32_t ref) {
    QPixmap p(16, 16);
    p.fill(ColorScheme::fromColorRef(ref));
    return QIcon(p);
}

}  // namespace

ColorDialog::ColorDialog(book::SessionEntry& record, prefs::ColorPair start, QWidget* parent)
    : QDialog(parent), record_(record), choice_(start) {
    setObjectName("Color");
    setWindowTitle("Color");
    auto* layout = new QGridLayout(this);

    layout->addWidget(new QLabel("Select item:", this), 0, 0);
    items_ = new QListWidget(this);
    items_->setObjectName("20");
    items_->addItems({"Background", "Window Text"});
    items_->setCurrentRow(0);
    layout->addWidget(items_, 1, 0, 3, 1);

    const char* names[] = {"Red", "Green", "Blue"};
    const int barIds[] = {101, 102, 103};
    const int valueIds[] = {120, 121, 123};
    for (int c = 0; c < 3; ++c) {
        layout->addWidget(new QLabel(names[c], this), 1 + c, 1);
        auto* bar = new QScrollBar(Qt::Horizontal, this);
        bar->setObjectName(QString::number(barIds[c]));
        bar->setRange(0, 255);
        bar->setSingleStep(1);
        bar->setPageStep(16);
        bar->setTracking(false);  // the released thumb sets the value, dragging does not
        bar->setMinimumWidth(160);
        // Arrow clicks are handled in barAction; the released thumb arrives through valueChanged.
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, c](int action) { barAction(Channel(c), action); });
        connect(bar, &QScrollBar::valueChanged, this, [this, c](int value) {
            // A value equal to the stored channel, such as the one Qt applies after barAction has
            // moved the slider, is ignored.
            if (value == choice_.channel(Channel(c))) return;
            choice_.setChannel(Channel(c), value);  // the thumb released
            showSelected();
        });
        bars_[c] = bar;
        layout->addWidget(bar, 1 + c, 2);
        values_[c] = new QLabel(this);
        values_[c]->setObjectName(QString::number(valueIds[c]));
        values_[c]->setMinimumWidth(30);
        layout->addWidget(values_[c], 1 + c, 3);
    }

    auto* grid = new QGridLayout;
    for (int i = 0; i < 16; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::number(i + 1));
        b->setIcon(swatch(prefs::kPalette[static_cast<std::size_t>(i)]));
        b->setFixedSize(28, 24);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] {
            choice_.choosePalette(i + 1);
            showSelected();
        });
        palette_[i] = b;
        // Two rows of eight: button i sits at row i / 8 and column i % 8, so i = 11 is row 1,
        // column 3 and picks palette color 12, as choosePalette counts from 1.
        grid->addWidget(b, i / 8, i % 8);
    }
    layout->addLayout(grid, 4, 0, 1, 4);

    sample_ = new QFrame(this);
    sample_->setObjectName("110");
    sample_->setFrameShape(QFrame::Box);
    sample_->setMinimumSize(60, 40);
    // Without autofill the frame would not paint its palette's Window color, which showSelected
    // sets to the chosen color.
    sample_->setAutoFillBackground(true);
    layout->addWidget(sample_, 0, 2, 1, 2);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    default_ = buttons->addButton("Default", QDialogButtonBox::ResetRole);
    default_->setObjectName("402");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    buttons->addButton(QDialogButtonBox::Help);
    layout->addWidget(buttons, 5, 0, 1, 4);
    connect(default_, &QPushButton::clicked, this, [this] {
        choice_.chooseDefault();
        showSelected();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &ColorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ColorDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::open(kHelpContext); });

    connect(items_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 comes when the list has no current row and changes nothing; row 0 edits the
        // background, any other row the window text.
        if (row < 0) return;
        choice_.select(row == 0 ? prefs::ColorChoice::Background : prefs::ColorChoice::WindowText);
        showSelected();
    });
    showSelected();
}

void ColorDialog::barAction(Channel c, int action) {
    QScrollBar* bar = bars_[c];
    // The choice, not the bar's own step, decides the new value. Setting the slider position back
    // to the choice's channel afterwards undoes, for page clicks, the page move Qt has already
    // made.
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            choice_.step(c, -1);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            choice_.step(c, +1);
            break;
        case QAbstractSlider::SliderMove:
            return;  // dragging: the value follows only when the thumb is released
        default:
            break;  // page clicks leave the value as it is
    }
    // The slider takes this position as its value once the action is done.
    bar->setSliderPosition(choice_.channel(c));
    showSelected();
}

void ColorDialog::showSelected() {
    for (int c = 0; c < 3; ++c) {
        const int v = choice_.channel(Channel(c));
        {
            // Blocking keeps setValue from re-entering the valueChanged handler.
            const QSignalBlocker block(bars_[c]);
            bars_[c]->setValue(v);
        }
        values_[c]->setText(QString::number(v));
    }
    QPalette pal = sample_->palette();
    pal.setColor(QPalette::Window, ColorScheme::fromColorRef(choice_.color()));
    sample_->setPalette(pal);
    sample_->update();
}

void ColorDialog::accept() {
    // Only here does the edited choice reach the record; reject is not overridden and writes
    // nothing.
    choice_.store(record_);
    QDialog::accept();
}

}  // namespace orv::gui
