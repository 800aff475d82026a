#include "gui/MainWindow.h"

namespace orv::gui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Orvanta");
    resize(800, 600);
}

}  // namespace orv::gui
