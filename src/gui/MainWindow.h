/*
 * Declares the application's main window, a QMainWindow with an optional parent.
 */
#pragma once
#include <QMainWindow>

namespace orv::gui {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace orv::gui
