#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "gui/MainWindow.h"

TEST(MainWindow, OpensTitledOrvantaAndClosesCleanly) {
    QPointer<orv::gui::MainWindow> window = new orv::gui::MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), "Orvanta");
    EXPECT_TRUE(window->isVisible());

    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the window is destroyed after closing";
}
