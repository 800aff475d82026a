#pragma once
// The main window's title: "NAME – Orvanta" while connected, "Orvanta" otherwise.

#include <string>
#include <string_view>

namespace orv::book {

inline constexpr std::string_view kProgramTitle = "Orvanta";

// NAME is the entry's name, unless the entry has none or only the name made from the host for a
// host typed without an entry (the first 8 characters with "." as "_"): then the host.
std::string windowTitle(bool online, std::string_view entryName, std::string_view host);

}  // namespace orv::book
