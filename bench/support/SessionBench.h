#pragma once
// What the whole-program transfer benchmarks share: test files, byte-for-byte comparison, a
// reference client (a minimal Telnet client of this program relaying between a local telnetd and
// a local transfer program such as rz or kermit), and orvanta-cli runs against the same host.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "book/SessionEntry.h"

namespace orv::bench {

namespace fs = std::filesystem;

// Writes `bytes` of random data to `random` and as many of CR LF text lines to `text`.
void generateFiles(const fs::path& random, const fs::path& text, size_t bytes);
bool sameFile(const fs::path& a, const fs::path& b);

// How the local program of the reference client is joined to the relay.
enum class LocalLink {
    Pipes,  // stdin and stdout are pipes (lrzsz)
    Pty,    // stdin and stdout are a raw pseudo-terminal (programs that want a terminal)
};

// The reference client: connects to the telnetd at `port`, negotiates BINARY both ways (a clean
// 8-bit path), waits for the shell's "$ ", types `command`, starts `local` in `dir` and relays
// bytes (IAC doubled and undoubled) until the local program exits. Returns the seconds from the
// command to that exit, or -1 (also when it took more than limit_s).
double relayRun(int port, const std::string& command, const fs::path& dir,
                std::vector<std::string> local, LocalLink link = LocalLink::Pipes,
                int limit_s = 300);

// Writes the entry "bench" (127.0.0.1:port) into `home`, after `adjust` has had its say.
void writeEntry(const fs::path& home, int port,
                const std::function<void(book::SessionEntry&)>& adjust);

// orvanta-cli with the entry "bench" of `home`, after the shell's prompt; seconds from its start
// to its exit (connection and login included), or -1 when it failed (reported on stderr). Each
// run may take up to limit_s.
double oursRun(const fs::path& home, const QStringList& steps, int limit_s = 300);

// Best and median of a few timings, as rates: size_mb / seconds.
struct Rates {
    double best = 0, median = 0;
};
Rates ratesOf(std::vector<double> seconds, double size_mb);

}  // namespace orv::bench
