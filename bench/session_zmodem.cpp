// ZMODEM through a local telnetd, 100 MiB each way (random and text), Orvanta against lrzsz:
//  lrzsz: the local rz/sz joined to a minimal Telnet client of this program that negotiates
//         BINARY both ways (a clean 8-bit path) and relays bytes, IAC doubled and undoubled;
//  ours:  orvanta-cli with --receive / --send in the same kind of session, timed from its start
//         (connection and login included: a little against us).
// The host side is lrzsz's sz or rz in the telnetd's shell. Prints MB/s side by side and checks
// every file byte for byte. Usage: session_zmodem [--mb=N] (default 100)
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Peers.h"
#include "SessionBench.h"

namespace fs = std::filesystem;
using namespace orv::bench;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    size_t mb = 100;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--mb=", 5) == 0) mb = size_t(std::atol(argv[i] + 5));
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

    for (const char* file : {"random.bin", "text.txt"}) {
        // Download: sz on the host.
        fs::remove(mine / "dl" / file);
        double l =
            relayRun(peer.port(), std::string("sz -q ") + file, mine / "dl", {"rz", "-q", "-y"});
        bool lok = sameFile(host / file, mine / "dl" / file);
        fs::remove(mine / "dl" / file);
        // Host to us binary (no CR NUL), no escaping asked: the same path lrzsz had.
        writeEntry(home, peer.port(), [](orv::book::SessionEntry& e) {
            e.telnet_binary = 1;
            e.zmodem_escape_control = 0;
        });
        double o =
            oursRun(home, {"--type", QString("sz -q %1^M").arg(file), "--receive", "--download-dir",
                           QString::fromStdString((mine / "dl").string())});
        bool ook = sameFile(host / file, mine / "dl" / file);
        std::printf("%-10s %-9s %10.1f %10.1f %7.2fx%s\n", "download", file, size_mb / l,
                    size_mb / o, l / o,
                    lok && ook ? "" : (lok ? "  (ours: file differs)" : "  (lrzsz: file differs)"));
        std::fflush(stdout);

        // Upload: rz on the host.
        fs::remove(host / "up" / file);
        fs::create_directories(host / "up");
        l = relayRun(peer.port(), "cd up && rz -q -y", mine, {"sz", "-q", file});
        lok = sameFile(mine / file, host / "up" / file);
        fs::remove(host / "up" / file);
        writeEntry(home, peer.port(), [](orv::book::SessionEntry& e) {
            e.telnet_binary = 0;
            e.zmodem_escape_control = 0;
        });
        o = oursRun(home, {"--type", "cd up && rz -q -y^M", "--send",
                           QString::fromStdString((mine / file).string())});
        ook = sameFile(mine / file, host / "up" / file);
        std::printf("%-10s %-9s %10.1f %10.1f %7.2fx%s\n", "upload", file, size_mb / l, size_mb / o,
                    l / o,
                    lok && ook ? "" : (lok ? "  (ours: file differs)" : "  (lrzsz: file differs)"));
        std::fflush(stdout);
    }
    return 0;
}
