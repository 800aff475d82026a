// The window program: command line, splash, data folder, then the main window.

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSplashScreen>
#include <cstdio>

#include "gui/widgets/MessageBox.h"
#include "gui/window/MainWindow.h"
#include "gui/window/SplashScreen.h"
#include "gui/window/StartupOptions.h"
#include "session/DataFolder.h"

int main(int argc, char** argv) {
    using namespace orv::gui;
    // --help and --version need no display: they are answered before the application starts.
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    if (const StartupOptions early = StartupOptions::parse(raw);
        early.showHelp || early.showVersion) {
        std::fputs(qPrintable(early.showHelp ? usageText() : versionText() + "\n"), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quorix");
    QApplication::setApplicationName("Orvanta");
    QApplication::setDesktopFileName("orvanta");
    QApplication::setWindowIcon(QIcon(":/orvanta/orvanta.png"));

    // Qt's own options (-platform, -display …) have been taken out by now.
    const StartupOptions options = StartupOptions::parse(QApplication::arguments().mid(1));
    if (!options.unknownOption.isEmpty()) {
        std::fprintf(stderr,
                     "orvanta: unknown option %s\nTry 'orvanta --help' for more information.\n",
                     qPrintable(options.unknownOption));
        return 2;
    }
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
