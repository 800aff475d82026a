/*
 * Paints a 320 × 140 splash picture in code and shows it in a QSplashScreen: a frame, the program
 * icon, the title and the version text. A timer closes it later, and the close deletes it, so the
 * caller never frees it.
 */
#include "gui/window/SplashScreen.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

#include "gui/window/ToolbarIcons.h"

namespace orv::gui {

QSplashScreen* showSplash(int milliseconds) {
    QPixmap picture(320, 140);
    picture.fill(QColor(236, 236, 232));
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 90, 100), 2));
        // The rectangle is inset by one pixel so the 2-pixel pen stays inside the picture.
        p.drawRect(picture.rect().adjusted(1, 1, -1, -1));
        // The program's icon, else the shell pictogram of the toolbar.
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull())
            p.drawPixmap(26, 38, icon.pixmap(48, 48));
        else
            p.drawPixmap(24, 38, toolbarIcon(6));
        QFont title = p.font();
        title.setBold(true);
        title.setPointSize(14);
        p.setFont(title);
        p.setPen(QColor(20, 20, 30));
        p.drawText(QRect(90, 30, 220, 36), Qt::AlignLeft | Qt::AlignVCenter, "Orvanta");
        QFont version = p.font();
        version.setBold(false);
        version.setPointSize(10);
        p.setFont(version);
        p.drawText(QRect(90, 70, 220, 30), Qt::AlignLeft | Qt::AlignVCenter, "Version 1.0");
    }
    auto* splash = new QSplashScreen(picture);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    // The splash is the timer's context: if the splash is gone before the delay ends, the close is
    // not called.
    QTimer::singleShot(milliseconds, splash, &QSplashScreen::close);
    return splash;
}

}  // namespace orv::gui
