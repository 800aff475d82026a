// ZMODEM through a local telnetd, 100 MiB each way (random and text), Orvanta against lrzsz:
//  lrzsz: the local rz/sz joined to a minimal Telnet client of this program that negotiates
//         BINARY both ways (a clean 8-bit path) and relays bytes, IAC doubled and undoubled;
//  ours:  orvanta-cli with --receive / --send in the same kind of session, timed from its start
//         (connection and login included: a little against us).
// The host side is lrzsz's sz or rz in the telnetd's shell. Prints MB/s side by side and checks
// every file byte for byte. Usage: session_zmodem [--mb=N] [--runs=N] [--only=download|upload]
// (default 100 MiB, one run; with several runs also the best and median of each row).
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

struct Row {
    std::string direction, file;
    std::vector<double> lrzsz, ours;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    size_t mb = 100;
    int runs = 1;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--mb=", 5) == 0) mb = size_t(std::atol(argv[i] + 5));
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    }
    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    if (!peer.ok()) {
        std::fprintf(stderr, "telnetd: %s\n", peer.error().c_str());
        return 1;
    }
    const fs::path host = peer.workDir();
    const size_t bytes = mb << 20;
    generateFiles(host / "random.bin", host / "text.txt", bytes);
    QTemporaryDir homeDir, mineDir;
    const fs::path home = homeDir.path().toStdString(), mine = mineDir.path().toStdString();
    fs::copy_file(host / "random.bin", mine / "random.bin");
    fs::copy_file(host / "text.txt", mine / "text.txt");
    fs::create_directories(mine / "dl");
    const double size_mb = double(bytes) / 1e6;
    std::printf("ZMODEM through telnetd, %zu MiB per file, MB/s (1 MB = 10^6 bytes)\n", mb);
    std::printf("%-10s %-9s %10s %10s %8s\n", "direction", "file", "lrzsz", "orvanta", "ratio");

    std::vector<Row> rows;
    auto record = [&](const char* direction, const char* file, double l, double o, bool lok,
                      bool ook) {
        std::printf("%-10s %-9s %10.1f %10.1f %7.2fx%s\n", direction, file, size_mb / l,
                    size_mb / o, l / o,
                    lok && ook ? "" : (lok ? "  (ours: file differs)" : "  (lrzsz: file differs)"));
        std::fflush(stdout);
        Row* row = nullptr;
        for (Row& r : rows)
            if (r.direction == direction && r.file == file) row = &r;
        if (!row) row = &rows.emplace_back(Row{direction, file, {}, {}});
        row->lrzsz.push_back(size_mb / l);
        row->ours.push_back(size_mb / o);
    };
    for (int run = 0; run < runs; ++run) {
        for (const char* file : {"random.bin", "text.txt"}) {
            if (only != "upload") {
                // Download: sz on the host.
                fs::remove(mine / "dl" / file);
                double l = relayRun(peer.port(), std::string("sz -q ") + file, mine / "dl",
                                    {"rz", "-q", "-y"});
                bool lok = sameFile(host / file, mine / "dl" / file);
                fs::remove(mine / "dl" / file);
                // Host to us binary (no CR NUL), no escaping asked: the same path lrzsz had.
                writeEntry(home, peer.port(), [](orv::book::SessionEntry& e) {
                    e.telnet_binary = 1;
                    e.zmodem_escape_control = 0;
                });
                double o = oursRun(
                    home, {"--type", QString("sz -q %1^M").arg(file), "--receive", "--download-dir",
                           QString::fromStdString((mine / "dl").string())});
                bool ook = sameFile(host / file, mine / "dl" / file);
                record("download", file, l, o, lok, ook);
            }
            if (only != "download") {
                // Upload: rz on the host.
                fs::remove(host / "up" / file);
                fs::create_directories(host / "up");
                double l = relayRun(peer.port(), "cd up && rz -q -y", mine, {"sz", "-q", file});
                bool lok = sameFile(mine / file, host / "up" / file);
                fs::remove(host / "up" / file);
                writeEntry(home, peer.port(), [](orv::book::SessionEntry& e) {
                    e.telnet_binary = 0;
                    e.zmodem_escape_control = 0;
                });
                double o = oursRun(home, {"--type", "cd up && rz -q -y^M", "--send",
                                          QString::fromStdString((mine / file).string())});
                bool ook = sameFile(mine / file, host / "up" / file);
                record("upload", file, l, o, lok, ook);
            }
        }
    }
    if (runs > 1) {
        std::printf("\n%-10s %-9s %17s %17s %8s\n", "direction", "file", "lrzsz best/median",
                    "ours best/median", "ratio");
        for (const Row& r : rows)
            std::printf("%-10s %-9s %8.1f /%7.1f %8.1f /%7.1f %7.2fx\n", r.direction.c_str(),
                        r.file.c_str(), *std::max_element(r.lrzsz.begin(), r.lrzsz.end()),
                        median(r.lrzsz), *std::max_element(r.ours.begin(), r.ours.end()),
                        median(r.ours), median(r.ours) / median(r.lrzsz));
    }
    return 0;
}
