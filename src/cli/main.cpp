#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <iostream>
#include <memory>

#include "cli/CliCommands.h"

int main(int argc, char** argv) {
    orv::cli::Args args(argv + 1, argv + argc);
    // Printing draws text, which needs the GUI part of Qt; the command line has no display, so it
    // draws off screen unless told otherwise.
    std::unique_ptr<QCoreApplication> app;
    if (std::find(args.begin(), args.end(), "--print-file") != args.end()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return orv::cli::runCli(args, std::cout, std::cerr);
}
