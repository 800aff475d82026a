#pragma once
// Runs the Qt event loop until a condition holds or a time limit passes; for tests of code that
// works on the event loop (sockets, timers, real peers).

#include <QCoreApplication>
#include <QElapsedTimer>

namespace orv::test {

// True as soon as cond() holds; false when `ms` passed first. cond() is not called again after it
// returned true (it may consume what it checks).
template <class F>
bool spinUntil(F cond, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (cond()) return true;
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace orv::test
