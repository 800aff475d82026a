#include "cli/CliHome.h"

#include <ostream>

namespace orv::cli {

std::optional<session::DataLocation> dataLocationFor(const ParsedOptions& options, std::ostream& err) {
    QString home;
    if (const std::string* dir = options.value("--home")) {
        if (dir->empty()) {
            err << "orvanta-cli: option --home needs a folder\n";
            return std::nullopt;
        }
        home = QString::fromStdString(*dir);
    }
    QString error;
    auto location = session::openDataLocation(home, &error);
    if (!location) err << "orvanta-cli: " << error.toStdString() << "\n";
    return location;
}

}  // namespace orv::cli
