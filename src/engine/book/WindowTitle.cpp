/*
 * Builds the title from the connection state, the entry name and the host; offline, or with both
 * name and host empty, it is the bare program title.
 */
#include "book/WindowTitle.h"

#include "book/EntryFiles.h"

namespace orv::book {

std::string windowTitle(bool online, std::string_view entryName, std::string_view host) {
    if (!online) return std::string(kProgramTitle);
    std::string_view name = entryName;
    if (name.empty() || (!host.empty() && name == EntryNameFromHost(host))) name = host;
    if (name.empty()) return std::string(kProgramTitle);
    return std::string(name) + " \u2013 " + std::string(kProgramTitle);
}

}  // namespace orv::book
