#include <QApplication>

#include "gui/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quorix");
    QApplication::setApplicationName("Orvanta");
    orv::gui::MainWindow window;
    window.show();
    return app.exec();
}
