// XMODEM-1K, YMODEM and Kermit through a local telnetd, both directions, Orvanta against the
// reference programs on the host:
//  reference: lrzsz's sx/rx/sb/rb, or C-Kermit, run locally and joined to a minimal Telnet client
//             of this program (BINARY both ways, TCP_NODELAY), timed from the command to the
//             local program's exit;
//  ours:      orvanta-cli with --receive / --send in the same kind of session, timed from its
//             start (connection and login included: a little against us).
// The host side is the same program in the telnetd's shell. Kermit uses packets up to 9024 bytes
// (the receiver announces them). Runs are interleaved; the table gives best and median MB/s and
// the ratio of the medians. Every file is compared byte for byte.
// Usage: session_xmodem_kermit [--mb=N] (X/YMODEM, default 10) [--kermit-mb=N] (default 20)
//        [--runs=N] (default 3) [--only=WORD] (cases whose label contains WORD)
//        [--side=reference|ours] (one side only, e.g. to trace it)
//        [--limit=S] (default 60: a run taking longer counts as failed)
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Peers.h"
#include "SessionBench.h"

namespace fs = std::filesystem;
using namespace orv::bench;

namespace {

struct Case {
    std::string label;               // protocol, direction and file
    bool download;                   // host sends
    bool kermit;                     // Kermit size and file set
    std::string file;                // name in the host's and our folders
    std::string host;                // command on the host
    std::vector<std::string> local;  // the reference's local program
    LocalLink link;
    QString protocol;  // orvanta-cli --protocol
};

struct Results {
    std::vector<double> reference, ours;  // seconds; -1 = failed, or the file differs
    static int failed(const std::vector<double>& v) {
        return int(std::count_if(v.begin(), v.end(), [](double s) { return s <= 0; }));
    }
};

// C-Kermit, binary, quiet, no init file, with packets up to 9024 bytes. A send is given as
// commands: the command-line -s would start after a delay and with the name in upper case.
std::string kermitSend(const std::string& file) {
    return "kermit -Y -i -q -e 9024 -C 'set delay 0, set file names literal, send " + file +
           ", exit'";
}
const char* kKermitReceive = "kermit -Y -i -q -e 9024 -r";

std::vector<std::string> words(const std::string& command) {
    std::vector<std::string> out;
    std::string w;
    bool quoted = false;
    for (char ch : command) {
        if (ch == '\'') {
            quoted = !quoted;
        } else if (ch == ' ' && !quoted) {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += ch;
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

std::vector<Case> cases() {
    std::vector<Case> c;
    const std::string bin = "random.bin";
    c.push_back({"XMODEM-1K download",
                 true,
                 false,
                 bin,
                 "sx -k -q " + bin,
                 {"rx", "-c", "-q", bin},
                 LocalLink::Pipes,
                 "xmodem-1k"});
    c.push_back({"XMODEM-1K upload",
                 false,
                 false,
                 bin,
                 "cd up && rx -c -q " + bin,
                 {"sx", "-k", "-q", bin},
                 LocalLink::Pipes,
                 "xmodem-1k"});
    c.push_back({"YMODEM download",
                 true,
                 false,
                 bin,
                 "sb -k -q " + bin,
                 {"rb", "-q", "-y"},
                 LocalLink::Pipes,
                 "ymodem"});
    c.push_back({"YMODEM upload",
                 false,
                 false,
                 bin,
                 "cd up && rb -q -y",
                 {"sb", "-k", "-q", bin},
                 LocalLink::Pipes,
                 "ymodem"});
    for (const std::string file : {"kermit.bin", "kermit.txt"}) {
        c.push_back({"Kermit download " + file, true, true, file, kermitSend(file),
                     words(kKermitReceive), LocalLink::Pty, "kermit"});
        c.push_back({"Kermit upload " + file, false, true, file,
                     std::string("cd up && ") + kKermitReceive, words(kermitSend(file)),
                     LocalLink::Pty, "kermit"});
    }
    return c;
}

void runOnce(const Case& c, Results& res, int port, const fs::path& host, const fs::path& mine,
             const fs::path& home, const std::string& side, int limit) {
    const fs::path from = (c.download ? host : mine) / c.file;
    const fs::path to = (c.download ? mine / "dl" : host / "up") / c.file;
    fs::remove(to);
    if (side != "ours") {
        const double r =
            relayRun(port, c.host, c.download ? mine / "dl" : mine, c.local, c.link, limit);
        res.reference.push_back(r > 0 && sameFile(from, to) ? r : -1);
        fs::remove(to);
    }
    if (side == "reference") return;

    // Downloads: the host sends binary (no CR NUL); uploads: we send binary.
    writeEntry(home, port, [&](orv::book::SessionEntry& e) {
        e.telnet_binary = c.download ? 1 : 0;
        e.kermit_packet_size = 9024;
    });
    QStringList steps = {"--type", QString::fromStdString(c.host) + "^M", "--protocol", c.protocol};
    const QString target = QString::fromStdString(to.string());
    if (!c.download)
        steps << "--send" << QString::fromStdString(from.string());
    else if (c.protocol == "xmodem-1k")
        steps << "--receive" << target;
    else
        steps << "--receive"
              << "--download-dir" << QString::fromStdString((mine / "dl").string());
    const double o = oursRun(home, steps, limit);
    res.ours.push_back(o > 0 && sameFile(from, to) ? o : -1);
    fs::remove(to);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    size_t mb = 10, kermitMb = 20;
    int runs = 3, limit = 60;
    std::string only, side = "both";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--mb=", 5) == 0) mb = size_t(std::atol(argv[i] + 5));
        if (std::strncmp(argv[i], "--kermit-mb=", 12) == 0)
            kermitMb = size_t(std::atol(argv[i] + 12));
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
        if (std::strncmp(argv[i], "--side=", 7) == 0) side = argv[i] + 7;
        if (std::strncmp(argv[i], "--limit=", 8) == 0) limit = std::max(1, std::atoi(argv[i] + 8));
    }
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    if (!peer.ok()) {
        std::fprintf(stderr, "telnetd: %s\n", peer.error().c_str());
        return 1;
    }
    const fs::path host = peer.workDir();
    QTemporaryDir homeDir, mineDir;
    const fs::path home = homeDir.path().toStdString(), mine = mineDir.path().toStdString();
    generateFiles(host / "random.bin", host / "text.txt", mb << 20);
    generateFiles(host / "kermit.bin", host / "kermit.txt", kermitMb << 20);
    fs::remove(host / "text.txt");
    for (const char* f : {"random.bin", "kermit.bin", "kermit.txt"})
        fs::copy_file(host / f, mine / f);
    fs::create_directories(mine / "dl");
    fs::create_directories(host / "up");

    std::vector<Case> all = cases();
    std::erase_if(all, [&](const Case& c) {
        return !only.empty() && c.label.find(only) == std::string::npos;
    });
    // Interleaved: each round runs every case once, reference then ours.
    std::vector<Results> results(all.size());
    std::vector<double> overhead;  // ours without a transfer: start, log in, type, exit
    for (int round = 0; round < runs; ++round) {
        if (side != "reference") {
            writeEntry(home, peer.port(), {});
            overhead.push_back(oursRun(home, {"--type", ":^M"}, limit));
        }
        for (size_t i = 0; i < all.size(); ++i) {
            runOnce(all[i], results[i], peer.port(), host, mine, home, side, limit);
            const Results& r = results[i];
            std::fprintf(stderr, "round %d %-28s reference %6.2f s  ours %6.2f s\n", round + 1,
                         all[i].label.c_str(), r.reference.empty() ? 0 : r.reference.back(),
                         r.ours.empty() ? 0 : r.ours.back());
        }
    }

    std::printf("Through telnetd, %d run(s) each: X/YMODEM %zu MiB, Kermit %zu MiB per file\n",
                runs, mb, kermitMb);
    std::printf(
        "MB/s (1 MB = 10^6 bytes), best / median of the runs that ended with the same file\n"
        "within the limit; ratio = ours / reference, medians; failed: runs that did not\n");
    std::printf("%-28s %17s %17s %7s\n", "case", "reference", "orvanta", "ratio");
    for (size_t i = 0; i < all.size(); ++i) {
        const Case& c = all[i];
        const Results& res = results[i];
        const double size = double((c.kermit ? kermitMb : mb) << 20) / 1e6;
        const Rates r = ratesOf(res.reference, size), o = ratesOf(res.ours, size);
        std::printf("%-28s %7.2f / %7.2f %7.2f / %7.2f %6.2fx", c.label.c_str(), r.best, r.median,
                    o.best, o.median, r.median > 0 ? o.median / r.median : 0.0);
        if (int f = Results::failed(res.reference)) std::printf("  reference failed %d", f);
        if (int f = Results::failed(res.ours)) std::printf("  ours failed %d", f);
        std::printf("\n");
    }
    if (!overhead.empty()) {
        std::sort(overhead.begin(), overhead.end());
        std::printf("orvanta's times include %.2f s (median) to start, log in, type and exit\n",
                    overhead[overhead.size() / 2]);
    }
    return 0;
}
