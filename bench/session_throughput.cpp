// Streams a large text file from a local telnetd (`cat`) and prints three rates measured in one
// run:
//  (a) a minimal reader that refuses every Telnet option and drains the stream to nowhere: the
//      limit that the server and the link set here;
//  (b) the terminal engine alone (Telnet handler, dispatcher, VT100, screen model) on the same
//  bytes; (c) the whole path of orvanta-cli: channel, Telnet handler, dispatcher, screen model.
// Target: (c) >= 0.7 x min(a, b).   Usage: session_throughput [--mb=N] (default 200)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Peers.h"
#include "net/HostOutput.h"
#include "term/Terminal.h"

namespace {

const char* kCommand = "cat big.txt; echo __DO''NE__\r";
const std::string kMarker = "__DONE__";

void generate(const std::string& path, std::size_t bytes) {
    std::mt19937 rng(20261212);
    std::ofstream out(path, std::ios::binary);
    std::string line;
    std::size_t written = 0;
    while (written < bytes) {
        line.clear();
        const int words = 6 + static_cast<int>(rng() % 8);
        for (int w = 0; w < words; ++w) {
            const int len = 2 + static_cast<int>(rng() % 9);
            for (int i = 0; i < len; ++i) line.push_back(static_cast<char>('a' + rng() % 26));
            line.push_back(' ');
        }
        line.back() = '\n';
        out << line;
        written += line.size();
    }
}

// (a): refuses every option, waits for the prompt, sends the command, drains until the marker.
// Returns the seconds from the command to the marker; `raw` receives every byte after the command.
double minimalReader(int port, std::vector<uint8_t>& raw) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    std::vector<uint8_t> buf(1 << 16);
    std::string text;  // data bytes, for finding the prompt and the marker
    bool sent = false;
    auto start = std::chrono::steady_clock::now();
    int state = 0;  // 0 data, 1 after IAC, 2 after a verb, 3 in SB, 4 IAC in SB
    uint8_t verb = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n <= 0) break;
        if (sent) raw.insert(raw.end(), buf.begin(), buf.begin() + n);
        for (ssize_t i = 0; i < n; ++i) {
            const uint8_t b = buf[static_cast<size_t>(i)];
            switch (state) {
                case 0:
                    if (b == 255)
                        state = 1;
                    else
                        text.push_back(static_cast<char>(b));
                    break;
                case 1:
                    if (b >= 251 && b <= 254) {
                        verb = b;
                        state = 2;
                    } else if (b == 250)
                        state = 3;
                    else {
                        if (b == 255) text.push_back('\xff');
                        state = 0;
                    }
                    break;
                case 2: {
                    const uint8_t no[3] = {
                        255, static_cast<uint8_t>(verb == 253 || verb == 254 ? 252 : 254), b};
                    if (verb == 253 || verb == 251) ::write(fd, no, 3);
                    state = 0;
                    break;
                }
                case 3:
                    if (b == 255) state = 4;
                    break;
                case 4:
                    state = b == 240 ? 0 : 3;
                    break;
            }
        }
        if (!sent && text.find("$ ") != std::string::npos) {
            ::write(fd, kCommand, std::strlen(kCommand));
            sent = true;
            start = std::chrono::steady_clock::now();
            text.clear();
        } else if (sent) {
            if (text.find(kMarker) != std::string::npos) break;
            if (text.size() > 4096) text.erase(0, text.size() - 64);
        }
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    return s;
}

// (b): the engine alone on the recorded bytes, in the receive pump's batches.
double engineAlone(const std::vector<uint8_t>& raw) {
    orv::book::SessionEntry entry;
    orv::net::NullHostOutput out;
    orv::term::Terminal terminal(entry, out, 1000);
    terminal.sessionStarted();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < raw.size(); i += 1023)
        terminal.receive(std::span(raw.data() + i, std::min<std::size_t>(1023, raw.size() - i)));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// (c): orvanta-cli itself, from start to exit.
double wholeClient(int port) {
    QTemporaryDir home;
    QProcess cli;
    QElapsedTimer t;
    t.start();
    cli.start(ORVANTA_CLI_PATH, {"--home", home.path(), "127.0.0.1", QString::number(port),
                                 "--expect", "$ ", "--type", "cat big.txt; echo __DO''NE__^M",
                                 "--timeout", "900", "--expect", QString::fromStdString(kMarker)});
    cli.waitForFinished(-1);
    if (cli.exitCode() != 0)
        std::fprintf(stderr, "orvanta-cli: %s\n", cli.readAllStandardError().constData());
    return t.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::size_t mb = 200;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--mb=", 5) == 0) mb = std::strtoul(argv[i] + 5, nullptr, 10);

    orv::test::Peer peer(orv::test::Peer::Kind::TelnetdShell);
    if (!peer.ok()) {
        std::fprintf(stderr, "%s\n", peer.error().c_str());
        return 1;
    }
    generate(peer.workDir() + "/big.txt", mb * 1000 * 1000);

    std::vector<uint8_t> raw;
    raw.reserve(mb * 1100 * 1000);
    const double ta = minimalReader(peer.port(), raw);
    const double mbytes = static_cast<double>(raw.size()) / 1e6;
    const double tb = engineAlone(raw);
    const double tc = wholeClient(peer.port());
    const double ra = mbytes / ta, rb = mbytes / tb, rc = mbytes / tc;
    std::printf("stream: %.1f MB through telnetd (%zu MB file)\n", mbytes, mb);
    std::printf("(a) minimal reader   %8.1f MB/s  (%.2f s)\n", ra, ta);
    std::printf("(b) engine alone     %8.1f MB/s  (%.2f s)\n", rb, tb);
    std::printf("(c) orvanta-cli      %8.1f MB/s  (%.2f s)\n", rc, tc);
    std::printf("(c) / min(a, b) = %.2f   (target >= 0.70)\n", rc / std::min(ra, rb));
    return 0;
}
