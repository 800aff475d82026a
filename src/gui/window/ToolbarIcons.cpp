/*
 * Draws each toolbar picture with QPainter on a transparent 48 × 32 pixmap. toolbarIcon picks the
 * drawing function from a table by index. The helpers arrow, tray and page are shared pieces, so
 * Receive and Send are both a tray with an arrow, one pointing down and one up. All coordinates
 * are in pixels of that 48 × 32 canvas.
 */
#include "gui/window/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace orv::gui {

namespace {

const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 244);
const QColor kBlue(40, 96, 176);
const QColor kGreen(40, 140, 64);
const QColor kRed(192, 40, 40);
const QColor kAmber(214, 160, 40);

// A block arrow pointing down (dir = 1) or up (dir = -1), centred on x, from y0 to y1.
void arrow(QPainter& p, qreal x, qreal y0, qreal y1, const QColor& c) {
    const qreal dir = y1 > y0 ? 1 : -1;
    // The head length is signed, so y1 - head always lies on the shaft side of the tip. For
    // arrow(p, 24, 2, 24) the shaft spans y 2..17, then widens to x 16..32 and narrows to the tip
    // at (24, 24). For arrow(p, 24, 24, 2) the shaft ends at y 9 and the tip is at y 2.
    const qreal head = 7 * dir;
    QPolygonF poly;
    poly << QPointF(x - 3, y0) << QPointF(x + 3, y0) << QPointF(x + 3, y1 - head)
         << QPointF(x + 8, y1 - head) << QPointF(x, y1) << QPointF(x - 8, y1 - head)
         << QPointF(x - 3, y1 - head);
    // A darker outline of the fill colour edges the arrow against light backgrounds.
    p.setPen(QPen(c.darker(130), 1));
    p.setBrush(c);
    p.drawPolygon(poly);
}

void tray(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // An open-topped U from x 11 to 37, which the arrows of Receive and Send point into or out of.
    path.moveTo(11, 20);
    path.lineTo(11, 28);
    path.lineTo(37, 28);
    path.lineTo(37, 20);
    p.drawPath(path);
}

void page(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 160), 1));
    // Ruled lines every 4 pixels, from 5 below the top to 2 above the bottom. The 20-high page at
    // y 3 in drawCopy gets lines at 8, 12, 16 and 20.
    for (qreal y = r.top() + 5; y < r.bottom() - 2; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void drawBook(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(13, 3, 22, 26), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(17, 7, 15, 8));
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(19, 10), QPointF(30, 10));
    p.drawLine(QPointF(19, 12.5), QPointF(27, 12.5));
    p.setPen(QPen(kPaper, 2));
    // A pale strip just inside the left edge marks the book's spine.
    p.drawLine(QPointF(15.5, 4), QPointF(15.5, 28));
}

void drawCopy(QPainter& p) {
    page(p, QRectF(12, 3, 16, 20));
    // The second page is drawn last, so it covers the first, which then seems to lie behind it.
    page(p, QRectF(20, 9, 16, 20));
}

void drawPaste(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kAmber);
    p.drawRoundedRect(QRectF(11, 5, 20, 24), 2, 2);
    p.setBrush(QColor(120, 120, 130));
    p.drawRect(QRectF(16, 3, 10, 4));
    page(p, QRectF(15, 10, 12, 15));
    // The arrow at x 38 goes from y 8 down to y 26, beside the clipboard.
    arrow(p, 38, 8, 26, kGreen);
}

void drawFind(QPainter& p) {
    page(p, QRectF(10, 3, 18, 24));
    p.setPen(QPen(kInk, 2.5));
    // The lens fill has alpha 200, so the page's lines still show through it.
    p.setBrush(QColor(200, 228, 255, 200));
    p.drawEllipse(QPointF(27, 14), 7, 7);
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 19), QPointF(38, 26));
}

void drawReceive(QPainter& p) {
    tray(p);
    arrow(p, 24, 2, 24, kGreen);
}

void drawSend(QPainter& p) {
    tray(p);
    arrow(p, 24, 24, 2, kBlue);
}

void drawShell(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(24, 24, 32));
    p.drawRoundedRect(QRectF(9, 4, 30, 24), 2, 2);
    p.setPen(QPen(QColor(120, 230, 120), 2));
    // A prompt chevron followed by an underscore cursor.
    p.drawLine(QPointF(14, 11), QPointF(19, 15));
    p.drawLine(QPointF(19, 15), QPointF(14, 19));
    p.drawLine(QPointF(22, 21), QPointF(30, 21));
}

void drawDisconnect(QPainter& p) {
    p.setPen(QPen(kInk, 3));
    p.drawLine(QPointF(4, 16), QPointF(14, 16));
    p.drawLine(QPointF(34, 16), QPointF(44, 16));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(14, 10, 7, 12));
    p.drawRect(QRectF(27, 10, 7, 12));
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(21, 13), QPointF(24, 13));
    p.drawLine(QPointF(21, 19), QPointF(24, 19));
    p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Two red crosses, above and below the gap between the plug halves.
    p.drawLine(QPointF(22, 2), QPointF(28, 8));
    p.drawLine(QPointF(28, 2), QPointF(22, 8));
    p.drawLine(QPointF(22, 24), QPointF(28, 30));
    p.drawLine(QPointF(28, 24), QPointF(22, 30));
}

void drawExit(QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(150, 100, 60));
    p.drawRect(QRectF(10, 3, 16, 26));
    p.setBrush(kAmber);
    p.drawEllipse(QPointF(22, 17), 1.5, 1.5);
    p.setPen(QPen(kRed, 3));
    p.drawLine(QPointF(28, 16), QPointF(38, 16));
    p.setBrush(kRed);
    // The pen is off so the arrowhead's tip is not thickened by an outline.
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF() << QPointF(37, 10) << QPointF(44, 16) << QPointF(37, 22));
}

void drawHelp(QPainter& p) {
    p.setPen(QPen(kBlue.darker(130), 1.5));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(24, 16), 13, 13);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(11, 3, 26, 26), Qt::AlignCenter, "?");
}

}  // namespace

QPixmap toolbarIcon(int index) {
    using Draw = void (*)(QPainter&);
    // The order of this table sets each index. The splash uses index 6, drawShell.
    static const Draw draw[] = {drawBook, drawCopy,  drawPaste,      drawFind, drawReceive,
                                drawSend, drawShell, drawDisconnect, drawExit, drawHelp};
    // The bound 10 has to match the number of entries in the table.
    if (index < 0 || index >= 10) return {};
    QPixmap pixmap(kToolbarIconWidth, kToolbarIconHeight);
    // A transparent fill lets the toolbar show through wherever a drawing leaves the pixmap
    // untouched.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw[index](p);
    return pixmap;
}

}  // namespace orv::gui
