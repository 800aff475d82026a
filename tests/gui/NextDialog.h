#pragma once
// Acting on a modal dialog that a command is about to open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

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

}  // namespace orv::gui::test
