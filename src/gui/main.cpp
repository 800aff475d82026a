// The window program: command line, splash, data folder, then the main window.

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSplashScreen>

#include "gui/widgets/MessageBox.h"
#include "gui/window/MainWindow.h"
#include "gui/window/SplashScreen.h"
#include "gui/window/StartupOptions.h"
#include "session/DataFolder.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quorix");
    QApplication::setApplicationName("Orvanta");
    QApplication::setDesktopFileName("orvanta");
    QApplication::setWindowIcon(QIcon(":/orvanta/orvanta.png"));
    using namespace orv::gui;

    const StartupOptions options = StartupOptions::parse(QApplication::arguments().mid(1));
    if (options.invalidAddress) {
        showMessage(
            nullptr,
            {.text = kInvalidAddressText, .caption = "Error", .icon = QMessageBox::Critical});
        return 0;
    }
    QPointer<QSplashScreen> splash;
    if (qEnvironmentVariable("ORVANTA_NO_SPLASH") != "1") splash = showSplash(1000);

    QString error;
    const auto location = orv::session::openDataLocation(options.home, &error);
    if (!location) {
        showMessage(nullptr, {.text = error, .caption = "Error", .icon = QMessageBox::Critical});
        return 0;
    }
    MainWindow window(options, *location);
    window.show();
    if (splash) splash->raise();  // the splash stays in front for its second
    return app.exec();
}
