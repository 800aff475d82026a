#pragma once
// Acting on a modal dialog that a command is about to open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace orv::gui::test {

// Runs action on the modal dialog of type D once it is shown; fails the test when another
// (or none) is.
template <typename D>
void onNextDialog(std::function<void(D&)> action) {
    QTimer::singleShot(0, [action] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        action(*d);
    });
}

// Runs action on the modal dialog of type D as soon as it is shown, which may take a few turns of
// the event loop (a file dialog reads its folder first); fails the test after a few seconds.
template <typename D>
void whenShown(std::function<void(D&)> action) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        ASSERT_NE(d, nullptr);
        action(*d);
    });
    timer->start(10);
}

}  // namespace orv::gui::test
