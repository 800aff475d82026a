#include <QCoreApplication>
#include <iostream>

#include "cli/CliCommands.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    orv::cli::Args args(argv + 1, argv + argc);
    return orv::cli::runCli(args, std::cout, std::cerr);
}
