// orvanta-cli [--home DIR] [--entry NAME] [--telnet|--rlogin|--ssh] [--user NAME] [--term N]
//             [--serial DEVICE [--speed N] [--framing 8N1] [--flow none|rtscts|xonxoff]]
//             [--charset SET] [--columns 80|132] [--rows N] [--firewall HOST:PORT] [--password-file
//             F]
//             [--capture[=append|overwrite]] [--protocol NAME] [--download-dir DIR]
//             [--identity FILE] [--known-hosts FILE] [--accept-new-host-key]
//             [HOST [PORT]] [STEP...]
// STEP: --expect TEXT, --type TEXT, --script FILE, --sleep MS, --send FILE[,FILE...],
//       --receive [FILE] (FILE for xmodem, xmodem-crc, xmodem-1k and ascii), --dump-screen, ...
#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "book/EntryFiles.h"
#include "book/TerminalRows.h"
#include "book/TerminalTypes.h"
#include "cli/CliCommands.h"
#include "cli/CliHome.h"
#include "cli/CliMessage.h"
#include "cli/OnlineRun.h"
#include "cli/SerialOptions.h"
#include "script/QuotedArgument.h"
#include "session/Settings.h"
#include "session/TransferEngines.h"
#include "term/Terminal.h"
#include "term/Utf8Text.h"

namespace orv::cli {

namespace {

// Holds what the command line asked for; a field left empty keeps the entry's own value, and the
// steps keep their command-line order.
struct OnlineOptions {
    std::string home;
    std::optional<std::string> entryName;
    // 0 for --telnet and --ssh, 1 for --rlogin; the last of the three given wins, and ssh tells
    // the first two apart.
    std::optional<int> protocol;
    std::optional<std::string> user;
    std::optional<int> term, columns, rows;
    std::optional<std::string> firewallHost;
    // Read only when firewallHost is set, and --firewall always sets both together.
    int firewallPort = 23;
    std::optional<std::string> password;
    std::optional<std::string> host;
    std::optional<int> port;
    // Each step carries the --timeout in force where it stands on the command line.
    std::vector<OnlineStep> steps;
    std::optional<bool> captureOverwrite;  // --capture: true with "=overwrite"
    std::optional<int> connectTimeout;     // the first --timeout also limits the connection
    std::optional<xfer::TransferProtocol> transferProtocol;  // --protocol, for every transfer
    std::optional<std::string> downloadDir;
    std::optional<book::Charset> charset;
    SerialOptions serial;
    bool ssh = false;  // --ssh
    std::optional<std::string> identity, knownHosts;
    bool acceptNewHostKey = false;
};

// One step of the command line; the files of --send and --receive are added by the caller.
OnlineStep makeStep(OnlineStep::Kind kind, std::string text, int timeout, std::string display,
                    int sleepMs = 0) {
    // The timeout is stored even for steps that never wait, so every step has the same shape.
    OnlineStep step;
    step.kind = kind;
    step.text = std::move(text);
    step.timeoutSeconds = timeout;
    step.sleepMs = sleepMs;
    step.display = std::move(display);
    return step;
}

// Accepts only a string that is wholly a decimal number: "12x" stops at the "x" and "" fails at
// once, so both give nothing instead of a partial value.
std::optional<long> number(const std::string& text) {
    long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

// The script language's caret escapes, without variables.
std::optional<std::string> decodeTyped(const std::string& text) {
    // Builds a one-line TYPE command around the text so the script's own quoted-argument decoder
    // turns the escapes into bytes.
    return script::decodeQuotedArgument("TYPE \"" + text + "\"");
}

// One pass over the arguments: later values overwrite earlier ones, steps are appended in order,
// and `timeout` (10 seconds until a --timeout) is stamped on each step made after it. On the first
// error it prints "OPTION: reason" and returns false.
bool parse(const Args& args, OnlineOptions& o, std::ostream& err) {
    int timeout = 10;
    auto bad = [&](const std::string& option, const std::string& why) {
        printError(err, option + ": " + why);
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument as this option's value by advancing i, so the loop skips it.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        // Serial options are tried first; a name taken there never reaches the checks below.
        if (const Taken t = takeSerialOption(args, i, o.serial, err); t != Taken::No) {
            if (t == Taken::Bad) return false;
            continue;
        }
        std::string v;
        auto needsValue = [&] { return bad(a, "needs a value"); };
        // Reads the next argument as a number in [lo, hi]; for example "--term 11" fails with
        // "\"11\" is not a number from 1 to 10".
        auto ranged = [&](long lo, long hi, std::optional<int>& target) {
            if (!value(v)) return needsValue();
            auto n = number(v);
            if (!n || *n < lo || *n > hi)
                return bad(a, "\"" + v + "\" is not a number from " + std::to_string(lo) + " to " +
                                  std::to_string(hi));
            target = static_cast<int>(*n);
            return true;
        };
        if (a == "--home") {
            if (!value(o.home)) return needsValue();
        } else if (a == "--entry") {
            if (!value(v)) return needsValue();
            o.entryName = v;
        } else if (a == "--telnet") {
            // Only the option kinds are recorded here; whether they change the entry is decided in
            // onlineMain.
            o.protocol = 0;
            o.ssh = false;
        } else if (a == "--rlogin") {
            o.protocol = 1;
            o.ssh = false;
        } else if (a == "--ssh") {
            o.protocol = 0;
            o.ssh = true;
        } else if (a == "--identity" || a == "--known-hosts") {
            if (!value(v)) return needsValue();
            if (v.empty()) return bad(a, "the file name is empty");
            // The path is made absolute now, so it names the same file whatever the working
            // directory is later.
            std::error_code ec;
            (a == "--identity" ? o.identity : o.knownHosts) =
                std::filesystem::absolute(v, ec).string();
        } else if (a == "--accept-new-host-key") {
            o.acceptNewHostKey = true;
        } else if (a == "--user") {
            if (!value(v)) return needsValue();
            // A name of 32 or more characters is refused.
            if (v.size() > 31) return bad(a, "a user name has at most 31 characters");
            o.user = v;
        } else if (a == "--term") {
            if (!ranged(1, 10, o.term)) return false;
        } else if (a == "--charset") {
            if (!value(v)) return needsValue();
            o.charset = book::charsetFromKey(v);
            if (!o.charset) return bad(a, charsetRefusal(v));
        } else if (a == "--columns") {
            if (!value(v)) return needsValue();
            if (v != "80" && v != "132") return bad(a, "\"" + v + "\" is not 80 or 132");
            // Only the exact strings "80" and "132" pass the check above.
            o.columns = v == "132" ? 132 : 80;
        } else if (a == "--rows") {
            if (!ranged(book::kMinTerminalRows, book::kMaxTerminalRows, o.rows)) return false;
        } else if (a == "--firewall") {
            if (!value(v)) return needsValue();
            // The last colon separates the port, so "[::1]:2323" splits at index 5: the host
            // "[::1]" loses its brackets to become "::1" and the port is 2323. A leading colon
            // (":23") has no host and is refused.
            const auto colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0)
                return bad(a, "\"" + v + "\" is not HOST:PORT");
            std::string host = v.substr(0, colon);
            if (host.size() > 2 && host.front() == '[' && host.back() == ']')
                host = host.substr(1, host.size() - 2);
            auto port = number(v.substr(colon + 1));
            if (!port || *port < 1 || *port > 65535)
                return bad(a, "\"" + v + "\" has no port from 1 to 65535");
            o.firewallHost = host;
            o.firewallPort = static_cast<int>(*port);
        } else if (a == "--password-file") {
            if (!value(v)) return needsValue();
            // Only the first line is used, without a trailing "\r"; an empty file gives an empty
            // password, which still counts as given, so standard input is never asked.
            std::ifstream f(v);
            if (!f) return bad(a, "cannot read " + v);
            std::string line;
            std::getline(f, line);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            o.password = line;
        } else if (a == "--timeout") {
            if (!value(v)) return needsValue();
            auto n = number(v);
            if (!n || *n < 0 || *n > 86400)
                return bad(a, "\"" + v + "\" is not a number of seconds");
            timeout = static_cast<int>(*n);
            // Only the first --timeout also limits the connection: in "--expect a --timeout 5
            // --expect b" the first expect waits 10 s, the second 5 s, and the connection 5 s.
            if (!o.connectTimeout) o.connectTimeout = timeout;
        } else if (a == "--expect") {
            if (!value(v)) return needsValue();
            // An empty text would match at once, so it is refused.
            if (v.empty()) return bad(a, "the text is empty");
            o.steps.push_back(makeStep(OnlineStep::Expect, v, timeout, "--expect '" + v + "'"));
        } else if (a == "--type") {
            if (!value(v)) return needsValue();
            // Decoding here makes a bad escape a usage error before any connection is made.
            auto bytes = decodeTyped(v);
            if (!bytes) return bad(a, "cannot decode \"" + v + "\"");
            o.steps.push_back(makeStep(OnlineStep::Type, *bytes, timeout, "--type '" + v + "'"));
        } else if (a == "--script") {
            if (!value(v)) return needsValue();
            // Only that the file can be opened is checked; its contents are read when the step
            // runs.
            if (!std::ifstream(v)) return bad(a, "cannot read " + v);
            o.steps.push_back(makeStep(OnlineStep::Script, v, timeout, "--script " + v));
        } else if (a == "--sleep") {
            if (!value(v)) return needsValue();
            auto n = number(v);
            // At most 86,400,000 ms, one day.
            if (!n || *n < 0 || *n > 86'400'000)
                return bad(a, "\"" + v + "\" is not a number of milliseconds");
            o.steps.push_back(
                makeStep(OnlineStep::Sleep, {}, timeout, "--sleep " + v, static_cast<int>(*n)));
        } else if (a == "--capture" || a == "--capture=append") {
            o.captureOverwrite = false;
        } else if (a == "--capture=overwrite") {
            o.captureOverwrite = true;
        } else if (a.starts_with("--capture=")) {
            return bad(a, "\"" + a.substr(10) + "\" is not append or overwrite");
        } else if (a == "--send") {
            if (!value(v)) return needsValue();
            OnlineStep step = makeStep(OnlineStep::Send, {}, timeout, "--send " + v);
            // Splits the comma list: "a.txt,b.txt" gives two files. An empty piece, as in "a,,b"
            // or a trailing comma, and anything that is not a readable regular file is refused.
            std::string::size_type from = 0;
            for (;;) {
                std::string::size_type comma = v.find(',', from);
                std::string file =
                    v.substr(from, comma == std::string::npos ? comma : comma - from);
                std::error_code ec;
                if (file.empty() || !std::filesystem::is_regular_file(file, ec) ||
                    !std::ifstream(file))
                    return bad(a, "cannot read \"" + file + "\"");
                // Stored as absolute paths, like --identity.
                step.files.push_back(std::filesystem::absolute(file, ec).string());
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
            o.steps.push_back(std::move(step));
        } else if (a == "--receive") {
            // FILE: the file a protocol without names (XMODEM, ASCII) writes. Steps follow the
            // HOST, so a plain argument after the HOST (or --entry, --serial) is this step's FILE.
            OnlineStep step = makeStep(OnlineStep::Receive, {}, timeout, "--receive");
            // A following plain argument is taken as the FILE only once a HOST, --entry or
            // --serial is known; before that it is left to become the HOST. So "host --receive
            // out.bin" receives into out.bin, while "--receive host" leaves the step without a
            // file.
            if ((o.host || o.entryName || o.serial.device) && i + 1 < args.size() &&
                !args[i + 1].empty() && args[i + 1][0] != '-') {
                std::string file = args[++i];
                std::error_code ec;
                // A folder is refused, but a path that does not exist yet is accepted as the file
                // to create.
                if (std::filesystem::is_directory(file, ec))
                    return bad(a, "\"" + file + "\" is a folder, not a file");
                step.files.push_back(std::filesystem::absolute(file, ec).string());
                step.display = "--receive " + file;
            }
            o.steps.push_back(std::move(step));
        } else if (a == "--protocol") {
            if (!value(v)) return needsValue();
            auto p = xfer::protocolFromCliName(v);
            if (!p)
                return bad(a, "\"" + v +
                                  "\" is not zmodem, xmodem, xmodem-crc, xmodem-1k, ymodem, "
                                  "ymodem-g, kermit or ascii");
            o.transferProtocol = *p;
        } else if (a == "--download-dir") {
            if (!value(v)) return needsValue();
            if (v.empty()) return bad(a, "the folder is empty");
            o.downloadDir = v;
        } else if (a == "--dump-screen") {
            o.steps.push_back(makeStep(OnlineStep::DumpScreen, {}, timeout, "--dump-screen"));
        } else if (a == "--disconnect") {
            o.steps.push_back(makeStep(OnlineStep::Disconnect, {}, timeout, "--disconnect"));
        } else if (a.size() > 1 && a[0] == '-') {
            return bad(a, "unknown option");
        } else if (!o.host) {
            o.host = a;
        } else if (!o.port) {
            auto n = number(a);
            // 0 is accepted here as a PORT.
            if (!n || *n < 0 || *n > 65535)
                return bad("PORT", "\"" + a + "\" is not a port number");
            o.port = static_cast<int>(*n);
        } else {
            return bad(a, "unexpected argument");
        }
    }
    return true;
}

// Empty when the current user id has no password-database entry.
std::string localUserName() {
    if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
    return {};
}

}  // namespace

// Parses the options, checks that there is exactly one kind of target, loads or creates the entry,
// applies the run-only overrides, checks the transfer steps, and hands everything to an OnlineRun
// whose exit code is returned.
int onlineMain(const Args& args, std::ostream& out, std::ostream& err) {
    OnlineOptions o;
    if (!parse(args, o, err)) return kExitUsage;
    // Without a HOST, a serial device or an entry there is nothing to connect to.
    if (!o.entryName && !o.host && !o.serial.device) {
        printError(err,
                   "give a HOST, --serial DEVICE or --entry NAME (or --version, --show-entry, "
                   "--replay)");
        return kExitUsage;
    }
    if (o.host && o.serial.device) {
        printError(err, "HOST: a serial line has no host: give HOST or --serial DEVICE");
        return kExitUsage;
    }
    if (o.host) {
        // One trailing "/" is ignored; a host name has at most 255 characters.
        if (!o.host->empty() && o.host->back() == '/') o.host->pop_back();
        if (o.host->empty() || o.host->size() > 255) {
            printError(err, "HOST: \"" + *o.host + "\" is not a host name");
            return kExitUsage;
        }
    }

    // Builds a ParsedOptions holding only --home so the shared data-location lookup can be reused.
    ParsedOptions homeOption;
    if (!o.home.empty()) homeOption.values["--home"] = o.home;
    auto location = dataLocationFor(homeOption, err);
    if (!location) return kExitUsage;
    session::Settings settings(*location);
    std::optional<book::SessionEntry> loaded;
    std::filesystem::path entryFile;  // the entry's file, saved back there; none: a new entry
    if (o.entryName) {
        loaded = loadEntryFor(*location, &*o.entryName, "--entry", err, &entryFile);
    } else {
        // The entry of a command-line host: its first 8 characters with "." as "_", when it exists.
        const std::string name = book::EntryNameFromHost(
            o.host ? *o.host : std::filesystem::path(*o.serial.device).filename().string());
        // Only an existing, validly named entry file is loaded; otherwise no name is passed, and
        // the derived name is still set on whatever entry comes back.
        const bool exists =
            book::isValidEntryName(name) && book::findEntryFile(location->folderPath(), name);
        loaded = loadEntryFor(*location, exists ? &name : nullptr, "HOST", err, &entryFile);
        if (loaded) book::setText(loaded->entry_name, name);
    }
    if (!loaded) return kExitUsage;
    // A copy, so the overrides below never touch the loaded value.
    book::SessionEntry entry = *loaded;
    if (o.host) {
        book::setText(entry.host_address, *o.host);
        if (o.port) entry.port = *o.port;
    }
    // The line options are checked against the entry as changed by the serial options.
    applySerialOptions(o.serial, entry);
    if (o.serial.lineOptions() && book::transportOf(entry) != book::Transport::Serial) {
        printError(err,
                   "--speed, --framing and --flow apply to serial lines: give --serial DEVICE "
                   "or a serial --entry");
        return kExitUsage;
    }

    // Options for this run only: applied now, never saved.
    const book::SessionEntry asLoaded = entry;
    // The protocol changes only when it differs from the entry's. For example, a telnet entry on
    // port 2323 run with --ssh and no PORT gets port 0.
    if (o.protocol && (*o.protocol != entry.login_protocol ||
                       o.ssh != (book::transportOf(entry) == book::Transport::Ssh))) {
        entry.login_protocol = *o.protocol;
        entry.ext.transport = o.ssh ? std::optional(book::Transport::Ssh) : std::nullopt;
        // The entry's port belongs to its own protocol: the other one goes to its service port.
        if (!o.port) entry.port = 0;
    }
    const bool ssh = book::transportOf(entry) == book::Transport::Ssh;
    // Goes to the SSH user or to rlogin_user, according to the transport after the override above.
    if (o.user) {
        if (ssh)
            entry.ext.ssh.user = *o.user;
        else
            book::setText(entry.rlogin_user, *o.user);
    }
    if (o.identity) entry.ext.ssh.identity = *o.identity;
    if (o.term) {
        entry.terminal_type = static_cast<int16_t>(*o.term);
        book::setText(entry.terminal_id, book::defaultTerminalId(*o.term));
    }
    if (o.columns) entry.wide_columns = *o.columns == 132 ? 1 : 0;
    if (o.rows) entry.term_height = static_cast<int16_t>(*o.rows);
    if (o.firewallHost) entry.use_firewall = 1;
    if (o.captureOverwrite) entry.capture_enabled = 1;
    if (o.charset) entry.ext.charset = o.charset;
    // Typed and expected text arrives in UTF-8; a single-byte set has each character as its
    // own byte.
    if (const book::Charset charset = book::entryCharset(entry); charset != book::Charset::Utf8)
        for (OnlineStep& step : o.steps)
            if (step.kind == OnlineStep::Type || step.kind == OnlineStep::Expect)
                step.text = term::toCodePage(step.text, term::codePageOf(charset));

    session::SessionConfig config;
    config.dataFolder = location->folderPath();
    config.entryFile = entryFile;
    config.scrollback = settings.scrollbackLines();
    // Without --firewall, both the address and the port come from the settings, so the default
    // firewallPort is never used.
    config.firewallAddress = o.firewallHost ? QString::fromStdString(*o.firewallHost)
                                            : settings.readText("FirewallAddressTelnet");
    config.firewallPort = o.firewallHost
                              ? o.firewallPort
                              : static_cast<int>(settings.readNumber("FirewallPortTelnet"));
    config.localUser = QString::fromStdString(localUserName());
    // An existing log is appended to unless --capture=overwrite asks otherwise (also when the
    // entry itself has capture on): there is nobody to ask.
    config.overwriteLog = o.captureOverwrite.value_or(false);
    // Each address may take as long as the first --timeout says (0 leaves the limit to the
    // system), else as long as in the window.
    if (o.connectTimeout) config.connectTimeoutMs = *o.connectTimeout * 1000;
    if (o.knownHosts) config.sshKnownHosts = QString::fromStdString(*o.knownHosts);
    // Captures copies of the options and the snapshot; it restores exactly the fields that an
    // option overrode. --user restores both rlogin_user and the SSH settings, because either may
    // have been changed.
    config.beforeSave = [asLoaded, o](book::SessionEntry& e) {
        if (o.protocol) {
            e.login_protocol = asLoaded.login_protocol;
            e.ext.transport = asLoaded.ext.transport;
            if (!o.port) e.port = asLoaded.port;
        }
        if (o.user) e.rlogin_user = asLoaded.rlogin_user;
        if (o.user || o.identity) e.ext.ssh = asLoaded.ext.ssh;
        if (o.term) {
            e.terminal_type = asLoaded.terminal_type;
            e.terminal_id = asLoaded.terminal_id;
        }
        if (o.columns) e.wide_columns = asLoaded.wide_columns;
        if (o.rows) e.term_height = asLoaded.term_height;
        if (o.firewallHost) e.use_firewall = asLoaded.use_firewall;
        if (o.captureOverwrite) e.capture_enabled = asLoaded.capture_enabled;
        if (o.charset) e.ext.charset = asLoaded.ext.charset;
    };

    // Transfers: the protocol given, else the entry's; the download folder given, else the
    // entry's, else the one of the data folder's settings.
    const auto entryProtocol = xfer::protocolFromNumber(entry.transfer_protocol);
    for (OnlineStep& step : o.steps) {
        if (step.kind != OnlineStep::Send && step.kind != OnlineStep::Receive) continue;
        // The protocol given on the command line takes precedence for every transfer step.
        step.protocol =
            o.transferProtocol.value_or(entryProtocol.value_or(xfer::TransferProtocol::Zmodem));
        const std::string name(xfer::protocolCliName(step.protocol));
        // Protocols without file names need a target: "--protocol xmodem --receive" with no FILE
        // is refused.
        if (step.kind == OnlineStep::Receive && !xfer::protocolIsBatch(step.protocol) &&
            step.files.empty()) {
            printError(err, step.display + ": " + name +
                                " sends no file name: give the file to save to, --receive FILE");
            return kExitUsage;
        }
        // Batch protocols name their own files, so a FILE given to them is refused.
        if (step.kind == OnlineStep::Receive && xfer::protocolIsBatch(step.protocol) &&
            !step.files.empty()) {
            printError(err, step.display + ": " + name +
                                " takes its file names from the host: give --receive alone "
                                "(and --download-dir DIR)");
            return kExitUsage;
        }
        // A list of several files needs a batch protocol.
        if (step.kind == OnlineStep::Send && !xfer::protocolIsBatch(step.protocol) &&
            step.files.size() > 1) {
            printError(err, step.display + ": " + name + " sends one file: give --send FILE");
            return kExitUsage;
        }
        // The first step whose engine is missing ends the run before any connection is made.
        if (!session::transferEngineAvailable(step.protocol, step.kind == OnlineStep::Send)) {
            printError(err, step.display + ": " +
                                std::string(xfer::protocolCliName(step.protocol)) +
                                " transfers are not available yet");
            return kExitUsage;
        }
    }
    // Precedence: --download-dir, then the entry's folder, then the "DOWNLOAD" setting.
    std::string downloadDir = o.downloadDir.value_or(std::string(book::textOf(entry.download_dir)));
    if (downloadDir.empty()) downloadDir = settings.readText("DOWNLOAD").toStdString();

    // The steps are moved into the run; the password is copied.
    OnlineRun run(entry, config, std::move(o.steps), o.password, out, err);
    run.setDownloadFolder(downloadDir);
    run.setAcceptNewHostKey(o.acceptNewHostKey);
    return run.exec();
}

}  // namespace orv::cli
