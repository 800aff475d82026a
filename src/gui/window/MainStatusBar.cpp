/*
 * Builds the status bar from four sunken label panels added as permanent widgets, with setters and
 * getters over their texts. The modem-lines panel starts hidden and only setModemLines shows it.
 */
#include "gui/window/MainStatusBar.h"

#include <QLabel>

namespace orv::gui {

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName("statusbar");
    auto part = [this](int stretch) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(1);
        // Permanent widgets stay when a widget's status tip passes through the bar.
        addPermanentWidget(label, stretch);
        return label;
    };
    // Widths of 1/2, 1/3 and 1/6 of the bar.
    help_ = part(3);
    connection_ = part(2);
    clock_ = part(1);
    lines_ = part(1);
    lines_->hide();
    showOffline();
}

void MainStatusBar::setHelp(const QString& text) { help_->setText(text); }
void MainStatusBar::setConnection(const QString& text) { connection_->setText(text); }
void MainStatusBar::setClock(const QString& text) { clock_->setText(text); }
QString MainStatusBar::help() const { return help_->text(); }
QString MainStatusBar::connection() const { return connection_->text(); }
QString MainStatusBar::clock() const { return clock_->text(); }
// Uses isHidden rather than isVisible, so the text still reads back while the whole status bar is
// hidden.
QString MainStatusBar::modemLines() const {
    return lines_->isHidden() ? QString() : lines_->text();
}

void MainStatusBar::setModemLines(const QString& text) {
    lines_->setText(text);
    lines_->setVisible(!text.isEmpty());
}

void MainStatusBar::showOffline() {
    setConnection("Offline");
    setClock("00:00:00");
}

}  // namespace orv::gui
