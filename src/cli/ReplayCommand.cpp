#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "book/TerminalRows.h"
#include "cli/CliCommands.h"
#include "cli/CliHome.h"
#include "cli/CliMessage.h"
#include "cli/CliOptions.h"
#include "net/HostOutput.h"
#include "net/TelnetDataOutput.h"
#include "session/Settings.h"
#include "term/ReceivePipeline.h"
#include "term/ScreenDump.h"
#include "term/Terminal.h"

namespace orv::cli {

namespace {

constexpr size_t kBatch = 1023;  // the receive pump's largest batch
// The file is read in blocks of whole batches, so that the batches fed are the same however the
// reads fall: 64 batches, just under 64 KiB.
constexpr size_t kBlock = 64 * kBatch;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != stdin) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openInput(const std::string& path) {
    if (path == "-") return File(stdin);
    return File(std::fopen(path.c_str(), "rb"));
}

// Fills buf as far as the input goes; fewer bytes only at its end. False on a read error.
bool readBlock(std::FILE* f, std::vector<uint8_t>& buf, size_t& got) {
    got = 0;
    while (got < buf.size()) {
        const size_t n = std::fread(buf.data() + got, 1, buf.size() - got, f);
        got += n;
        if (n == 0) return !std::ferror(f);
    }
    return true;
}

// Feeds the whole input to the terminal in receive-pump batches as it is read.
bool replayInput(std::FILE* f, term::ReceivePipeline& pipeline) {
    std::vector<uint8_t> block(kBlock);
    for (;;) {
        size_t got = 0;
        const bool ok = readBlock(f, block, got);
        const std::span<const uint8_t> bytes(block.data(), got);
        for (size_t at = 0; at < bytes.size(); at += kBatch)
            pipeline.receive(bytes.subspan(at, std::min(kBatch, bytes.size() - at)), 0);
        if (!ok) return false;
        if (got < block.size()) return true;
    }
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
        printError(err, std::string(name) + " " + *text + ": expected a number " +
                            std::to_string(lo) + ".." + std::to_string(hi));
        return false;
    }
    value = v;
    return true;
}

// The working entry: the data folder's default entry, then the named entry, when either option
// is given; the template's values otherwise. Also the "scroll" setting of that folder.
bool loadEntry(const ParsedOptions& o, book::SessionEntry& entry, int& scrollback,
               std::ostream& err) {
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
    auto options =
        parseOptions(args,
                     {"--replay", "--home", "--entry", "--term", "--columns", "--rows",
                      "--scrollback", "--replies", "--charset"},
                     {"--rlogin", "--dump-screen", "--dump-attributes", "--dump-history"}, err);
    if (!options) return kExitUsage;
    const std::string* input = options->value("--replay");
    if (!input) {
        printError(err, "--replay needs a file (or - for standard input)");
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
        printError(err, "--columns " + std::to_string(columns) + ": expected 80 or 132");
        return kExitUsage;
    }
    if (!loadEntry(*options, entry, scrollback, err)) return kExitUsage;
    if (!numberOption(*options, "--scrollback", 24, 3000, scrollback, err)) return kExitUsage;
    if (type) entry.terminal_type = static_cast<int16_t>(type);
    if (columns) entry.wide_columns = columns == 132 ? 1 : 0;
    if (rows) entry.term_height = static_cast<int16_t>(rows);
    if (options->flags.count("--rlogin")) entry.login_protocol = 1;
    if (const std::string* charset = options->value("--charset")) {
        entry.ext.charset = book::charsetFromKey(*charset);
        if (!entry.ext.charset) {
            printError(err, "--charset: " + charsetRefusal(*charset));
            return kExitUsage;
        }
    }

    const File file = openInput(*input);
    // The road a session's bytes take: the same pipeline, the same encoding of the answers.
    net::RecordingHostOutput replies;
    net::TelnetDataOutput answers(replies);
    answers.setTelnet(entry.login_protocol == 0);
    term::Terminal terminal(entry, answers, scrollback, &replies);
    terminal.setNetworkSession(true);
    term::ReceivePipeline pipeline(entry, terminal, answers);
    if (!file || !replayInput(file.get(), pipeline)) {
        printError(err, "--replay: cannot read " + *input);
        return kExitUsage;
    }

    if (const std::string* repliesPath = options->value("--replies")) {
        std::ofstream f(*repliesPath, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(replies.all.data()),
                static_cast<std::streamsize>(replies.all.size()));
        if (!f) {
            printError(err, "--replies: cannot write " + *repliesPath);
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
