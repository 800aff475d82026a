#pragma once
// Messages of orvanta-cli on standard error. They echo entry names, hosts, option values, paths
// and texts read from files, which may hold control characters: an ESC printed as it is would
// reach the user's terminal as a command. Every message goes through printError, which shows such
// bytes as escapes.

#include <iosfwd>
#include <string>
#include <string_view>

namespace orv::cli {

// The text with CR, LF and TAB as \r, \n and \t, other control characters (C0, DEL and the C1
// range U+0080..U+009F) and every byte that is not part of valid UTF-8 as \xHH. Printable text,
// UTF-8 included, is kept.
std::string escaped(std::string_view text);

// Writes "orvanta-cli: ", the escaped message and a line end.
void printError(std::ostream& err, std::string_view message);

}  // namespace orv::cli
