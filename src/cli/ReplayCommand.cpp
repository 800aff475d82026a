#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <span>
#include <vector>

#include "book/TerminalRows.h"
#include "cli/CliCommands.h"
#include "cli/CliHome.h"
#include "cli/CliOptions.h"
#include "net/HostOutput.h"
#include "session/Settings.h"
#include "term/ScreenDump.h"
#include "term/Terminal.h"

namespace orv::cli {

namespace {

constexpr size_t kBatch = 1023;  // the receive pump's largest batch

bool readAll(const std::string& path, std::vector<uint8_t>& bytes) {
    if (path == "-") {
        std::cin >> std::noskipws;
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The option's whole text as a number within lo..hi.
bool numberOption(const ParsedOptions& o, const char* name, int lo, int hi, int& value,
                  std::ostream& err) {
    const std::string* text = o.value(name);
    if (!text) return true;
    int v = 0;
    const char* end = text->data() + text->size();
    auto [p, ec] = std::from_chars(text->data(), end, v);
    if (ec != std::errc() || p != end || v < lo || v > hi) {
        err << "orvanta-cli: " << name << " " << *text << ": expected a number " << lo << ".." << hi
            << "\n";
        return false;
    }
    value = v;
    return true;
}

// The working entry: the data folder's default entry, then the named entry, when either option
// is given; the template's values otherwise. Also the "scroll" setting of that folder.
bool loadEntry(const ParsedOptions& o, book::SessionEntry& entry, int& scrollback, std::ostream& err) {
    const std::string* name = o.value("--entry");
    if (!name && !o.value("--home")) return true;
    auto location = dataLocationFor(o, err);
    if (!location) return false;
    scrollback = session::Settings(*location).scrollbackLines();
    auto loaded = loadEntryFor(*location, name, "--entry", err);
    if (!loaded) return false;
    entry = *loaded;
    return true;
}

}  // namespace

// --replay FILE: the bytes of FILE ("-" = standard input) as received data of a Telnet session
// just established, then dumps of the screen, its attributes, the history, and the replies.
int replayMain(const Args& args, std::ostream& out, std::ostream& err) {
    auto options = parseOptions(
        args, {"--replay", "--home", "--entry", "--term", "--columns", "--rows", "--scrollback", "--replies"},
        {"--rlogin", "--dump-screen", "--dump-attributes", "--dump-history"}, err);
    if (!options) return kExitUsage;
    const std::string* input = options->value("--replay");
    if (!input) {
        err << "orvanta-cli: --replay needs a file (or - for standard input)\n";
        return kExitUsage;
    }

    book::SessionEntry entry;
    int scrollback = 1000;
    int type = 0, columns = 0, rows = 0;
    if (!numberOption(*options, "--term", 1, 10, type, err) ||
        !numberOption(*options, "--columns", 80, 132, columns, err) ||
        !numberOption(*options, "--rows", book::kMinTerminalRows, book::kMaxTerminalRows, rows,
                      err))
        return kExitUsage;
    if (columns != 0 && columns != 80 && columns != 132) {
        err << "orvanta-cli: --columns " << columns << ": expected 80 or 132\n";
        return kExitUsage;
    }
    if (!loadEntry(*options, entry, scrollback, err)) return kExitUsage;
    if (!numberOption(*options, "--scrollback", 24, 3000, scrollback, err)) return kExitUsage;
    if (type) entry.terminal_type = static_cast<int16_t>(type);
    if (columns) entry.wide_columns = columns == 132 ? 1 : 0;
    if (rows) entry.term_height = static_cast<int16_t>(rows);
    if (options->flags.count("--rlogin")) entry.login_protocol = 1;

    std::vector<uint8_t> bytes;
    if (!readAll(*input, bytes)) {
        err << "orvanta-cli: --replay: cannot read " << *input << "\n";
        return kExitUsage;
    }

    net::RecordingHostOutput replies;
    term::Terminal terminal(entry, replies, scrollback);
    terminal.setNetworkSession(true);
    const std::span<const uint8_t> all(bytes);
    for (size_t at = 0; at < all.size(); at += kBatch)
        terminal.feed(all.subspan(at, std::min(kBatch, all.size() - at)));

    if (const std::string* repliesPath = options->value("--replies")) {
        std::ofstream f(*repliesPath, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(replies.all.data()), static_cast<std::streamsize>(replies.all.size()));
        if (!f) {
            err << "orvanta-cli: --replies: cannot write " << *repliesPath << "\n";
            return kExitUsage;
        }
    }
    const bool screen = options->flags.count("--dump-screen") > 0;
    const bool attributes = options->flags.count("--dump-attributes") > 0;
    const bool history = options->flags.count("--dump-history") > 0;
    if (screen || (!attributes && !history)) out << term::dumpScreen(terminal.screen());
    if (attributes) out << term::dumpAttributes(terminal.screen());
    if (history) out << term::dumpHistory(terminal.screen());
    out.flush();
    return kExitOk;
}

}  // namespace orv::cli
