// ZMODEM through a local telnetd, 100 MiB each way (random and text), Orvanta against lrzsz:
//  lrzsz: the local rz/sz joined to a minimal Telnet client of this program that negotiates
//         BINARY both ways (a clean 8-bit path) and relays bytes, IAC doubled and undoubled,
//         in runs and without moving queued bytes (so that the relay costs lrzsz little);
//  ours:  orvanta-cli with --receive / --send in the same kind of session, timed from its start
//         (connection and login included: a little against us).
// The host side is lrzsz's sz or rz in the telnetd's shell. Prints MB/s side by side and checks
// every file byte for byte. Usage: session_zmodem [--mb=N] [--runs=N] [--only=download|upload]
// (default 100 MiB, one run; with several runs also the best and median of each row).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Peers.h"
#include "book/DefaultEntry.h"
#include "book/EntryFile.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

void generate(const fs::path& random, const fs::path& text, size_t bytes) {
    std::mt19937 rng(20261213);
    {
        std::ofstream out(random, std::ios::binary);
        std::vector<uint32_t> block(1 << 16);
        for (size_t done = 0; done < bytes; done += block.size() * 4) {
            for (auto& w : block) w = rng();
            out.write(reinterpret_cast<const char*>(block.data()),
                      std::streamsize(std::min(bytes - done, block.size() * 4)));
        }
    }
    std::ofstream out(text, std::ios::binary);
    static const char* words[] = {"alpha", "beta",   "gamma", "delta",   "ledger",
                                  "1234",  "total:", "\t",    "ORVANTA", "x"};
    std::string line;
    size_t written = 0;
    while (written < bytes) {
        line.clear();
        int n = 3 + int(rng() % 12);
        for (int i = 0; i < n; ++i) (line += words[rng() % 10]) += ' ';
        line += "\r\n";
        if (written + line.size() > bytes) line.resize(bytes - written);
        out << line;
        written += line.size();
    }
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    for (;;) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        if (x.gcount() != y.gcount()) return false;
        if (std::memcmp(p.data(), q.data(), size_t(x.gcount())) != 0) return false;
        if (x.gcount() == 0) return true;
    }
}

// A local lrzsz program on pipes.
struct Child {
    Child(const fs::path& dir, std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (int fd = 3; fd < 256; ++fd) close(fd);
            if (chdir(dir.c_str()) != 0) _exit(127);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to = in[1];
        from = out[0];
    }
    ~Child() {
        if (to >= 0) close(to);
        if (from >= 0) close(from);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool exited() {
        int st;
        if (pid > 0 && waitpid(pid, &st, WNOHANG) == pid) pid = -1;
        return pid < 0;
    }
    int to = -1, from = -1;
    pid_t pid = -1;
};

// lrzsz on our side: a Telnet client with BINARY both ways relaying between telnetd and a local
// rz or sz. Returns the seconds from the command to the local program's exit.
double lrzszRun(int port, const std::string& command, const fs::path& dir,
                std::vector<std::string> local) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    const uint8_t hello[] = {255, 251, 0, 255, 253, 0};  // WILL BINARY, DO BINARY
    ::write(fd, hello, sizeof hello);
    bool will[256] = {}, does[256] = {};
    will[0] = does[0] = true;
    std::string screen;
    std::unique_ptr<Child> child;
    // Bytes on their way, each taken from the front at `head` (no moving of what is left); a
    // side whose queue is long is not read until it has gone down.
    struct Queue {
        std::vector<uint8_t> b;
        size_t head = 0;
        size_t size() const { return b.size() - head; }
        void took(size_t n) {
            head += n;
            if (head == b.size()) b.clear(), head = 0;
            if (head > (1u << 20)) b.erase(b.begin(), b.begin() + long(head)), head = 0;
        }
    } toHost, toChild;
    constexpr size_t kHigh = 1u << 20;
    int state = 0, verb = 0;
    Clock::time_point start;
    std::vector<uint8_t> buf(65536);
    for (;;) {
        if (child && child->exited()) break;
        pollfd fds[3] = {
            {fd, short((toChild.size() < kHigh ? POLLIN : 0) | (toHost.size() ? POLLOUT : 0)), 0}};
        int n = 1;
        if (child) {
            fds[n++] = {child->from, short(toHost.size() < kHigh ? POLLIN : 0), 0};
            fds[n++] = {child->to, short(toChild.size() ? POLLOUT : 0), 0};
        }
        if (::poll(fds, nfds_t(n), 100) < 0) break;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            ssize_t got = ::read(fd, buf.data(), buf.size());
            if (got <= 0) break;
            for (ssize_t i = 0; i < got; ++i) {
                uint8_t b = buf[size_t(i)];
                switch (state) {
                    case 0: {
                        if (b == 255) {
                            state = 1;
                            continue;
                        }
                        // Data up to the next IAC in one piece.
                        const uint8_t* p = buf.data() + i;
                        const uint8_t* e = buf.data() + got;
                        const void* iac = std::memchr(p, 255, size_t(e - p));
                        const uint8_t* stop = iac ? static_cast<const uint8_t*>(iac) : e;
                        if (child)
                            toChild.b.insert(toChild.b.end(), p, stop);
                        else
                            screen.append(reinterpret_cast<const char*>(p), size_t(stop - p));
                        i += (stop - p) - 1;
                        break;
                    }
                    case 1:
                        if (b >= 251 && b <= 254) {
                            verb = b;
                            state = 2;
                        } else if (b == 250) {
                            state = 3;
                        } else {
                            if (b == 255)
                                (child ? toChild.b.push_back(b) : screen.push_back('\xff'));
                            state = 0;
                        }
                        break;
                    case 2: {
                        // DO: WILL for BINARY and SGA; WILL: DO for BINARY, ECHO, SGA; else refuse.
                        if (verb == 253 && !will[b]) {
                            bool yes = b == 0 || b == 3;
                            toHost.b.insert(toHost.b.end(), {255, uint8_t(yes ? 251 : 252), b});
                            will[b] = yes;
                        } else if (verb == 251 && !does[b]) {
                            bool yes = b == 0 || b == 1 || b == 3;
                            toHost.b.insert(toHost.b.end(), {255, uint8_t(yes ? 253 : 254), b});
                            does[b] = yes;
                        }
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
            if (!child && screen.find("$ ") != std::string::npos) {
                child = std::make_unique<Child>(dir, local);
                fcntl(child->to, F_SETFL, O_NONBLOCK);
                toHost.b.insert(toHost.b.end(), command.begin(), command.end());
                toHost.b.push_back('\r');
                start = Clock::now();
            }
        }
        if (child && n > 1 && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t got = ::read(child->from, buf.data(), buf.size());
            for (const uint8_t *p = buf.data(), *e = p + std::max<ssize_t>(got, 0); p < e;) {
                const void* iac = std::memchr(p, 255, size_t(e - p));
                const uint8_t* stop = iac ? static_cast<const uint8_t*>(iac) + 1 : e;
                toHost.b.insert(toHost.b.end(), p, stop);
                if (iac) toHost.b.push_back(255);
                p = stop;
            }
        }
        if (toHost.size()) {
            ssize_t put = ::send(fd, toHost.b.data() + toHost.head, toHost.size(),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
            if (put > 0) toHost.took(size_t(put));
        }
        if (child && toChild.size()) {
            ssize_t put = ::write(child->to, toChild.b.data() + toChild.head, toChild.size());
            if (put > 0) toChild.took(size_t(put));
        }
    }
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return s;
}

// orvanta-cli with the entry "bench" of `home`; seconds from start to exit.
double oursRun(const QString& home, const QStringList& steps) {
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    cli.start(ORVANTA_CLI_PATH, QStringList{"--home", home, "--entry", "bench", "--timeout", "900",
                                            "--expect", "$ "} +
                                    steps);
    cli.waitForFinished(-1);
    double s = double(t.elapsed()) / 1000.0;
    if (cli.exitCode() != 0) std::fprintf(stderr, "orvanta-cli exited %d\n", cli.exitCode());
    return s;
}

void writeEntry(const fs::path& home, int port, int telnetBinary, int escapeControl) {
    orv::book::SessionEntry e = orv::book::startupDefaults(home, {});
    orv::book::LoadDefaultEntry(home, e);
    orv::book::setText(e.entry_name, "bench");
    orv::book::setText(e.host_address, "127.0.0.1");
    e.port = port;
    e.telnet_binary = int16_t(telnetBinary);
    e.zmodem_escape_control = int16_t(escapeControl);
    orv::book::writeEntryFile(home / "bench.tel", e);
}

// Best and median of a row's runs.
struct Row {
    std::string direction, file;
    std::vector<double> lrzsz, ours;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);  // a local rz or sz that has exited is seen by the relay's poll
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
    generate(host / "random.bin", host / "text.txt", bytes);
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
        for (Row& r : rows)
            if (r.direction == direction && r.file == file) {
                r.lrzsz.push_back(size_mb / l);
                r.ours.push_back(size_mb / o);
                return;
            }
        rows.push_back({direction, file, {size_mb / l}, {size_mb / o}});
    };

    for (int run = 0; run < runs; ++run) {
        for (const char* file : {"random.bin", "text.txt"}) {
            if (only != "upload") {
                // Download: sz on the host.
                fs::remove(mine / "dl" / file);
                double l = lrzszRun(peer.port(), std::string("sz -q ") + file, mine / "dl",
                                    {"rz", "-q", "-y"});
                bool lok = sameFile(host / file, mine / "dl" / file);
                fs::remove(mine / "dl" / file);
                // Host to us binary (no CR NUL), no escaping asked: the same path lrzsz had.
                writeEntry(home, peer.port(), 1, 0);
                double o =
                    oursRun(QString::fromStdString(home.string()),
                            {"--type", QString("sz -q %1^M").arg(file), "--receive",
                             "--download-dir", QString::fromStdString((mine / "dl").string())});
                bool ook = sameFile(host / file, mine / "dl" / file);
                record("download", file, l, o, lok, ook);
            }
            if (only != "download") {
                // Upload: rz on the host.
                fs::remove(host / "up" / file);
                fs::create_directories(host / "up");
                double l = lrzszRun(peer.port(), "cd up && rz -q -y", mine, {"sz", "-q", file});
                bool lok = sameFile(mine / file, host / "up" / file);
                fs::remove(host / "up" / file);
                writeEntry(home, peer.port(), 0, 0);
                double o = oursRun(QString::fromStdString(home.string()),
                                   {"--type", "cd up && rz -q -y^M", "--send",
                                    QString::fromStdString((mine / file).string())});
                bool ook = sameFile(mine / file, host / "up" / file);
                record("upload", file, l, o, lok, ook);
            }
        }
    }
    if (runs > 1) {
        std::printf("\n%d runs: best and median, MB/s\n", runs);
        std::printf("%-10s %-9s %15s %15s %14s\n", "direction", "file", "lrzsz best/med",
                    "orvanta best/med", "ratio of medians");
        for (const Row& r : rows) {
            double lb = *std::max_element(r.lrzsz.begin(), r.lrzsz.end());
            double ob = *std::max_element(r.ours.begin(), r.ours.end());
            std::printf("%-10s %-9s %7.1f/%7.1f %7.1f/%7.1f %13.2fx\n", r.direction.c_str(),
                        r.file.c_str(), lb, median(r.lrzsz), ob, median(r.ours),
                        median(r.ours) / median(r.lrzsz));
        }
    }
    return 0;
}
