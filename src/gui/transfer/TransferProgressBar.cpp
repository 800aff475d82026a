/*
 * Draws a framed bar filled in blue across the share of its contents width given by the last known
 * percentage.
 */
#include "gui/transfer/TransferProgressBar.h"

#include <QPainter>
#include <QStyleOptionFrame>
#include <algorithm>

namespace orv::gui {

TransferProgressBar::TransferProgressBar(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TransferProgressBar::setProgress(int percent, bool known) {
    percent = std::clamp(percent, 0, 100);
    // Clamping first makes 150 and 100 equal, so repeats cause no repaint.
    if (percent == percent_ && known == known_) return;
    percent_ = percent;
    known_ = known;
    update();
}

int TransferProgressBar::fillWidth() const {
    if (!known_ || percent_ <= 0) return 0;
    // Multiplying before dividing keeps precision: width 200 at 37% gives 7400 / 100 = 74 pixels.
    return contentsRect().width() * percent_ / 100;
}

void TransferProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    // The -1 adjustment keeps the pen's right and bottom edges inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = contentsRect();
    if (const int w = fillWidth(); w > 0)
        p.fillRect(QRect(inner.left(), inner.top(), w, inner.height()), QColor(0, 0, 255));
}

}  // namespace orv::gui
