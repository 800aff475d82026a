// ZMODEM through a local telnetd, 100 MiB each way (random and text), Orvanta against lrzsz:
//  lrzsz: the local rz/sz joined to a minimal Telnet client of this program that negotiates
//         BINARY both ways (a clean 8-bit path) and relays bytes, IAC doubled and undoubled;
//  ours:  orvanta-cli with --receive / --send in the same kind of session, timed from its start
//         (connection and login included: a little against us).
// The host side is lrzsz's sz or rz in the telnetd's shell. Prints MB/s side by side and checks
// every file byte for byte. Usage: session_zmodem [--mb=N] (default 100)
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
    std::vector<uint8_t> toHost, toChild;
    int state = 0, verb = 0;
    Clock::time_point start;
    uint8_t buf[65536];
    for (;;) {
        if (child && child->exited()) break;
        pollfd fds[4] = {{fd, POLLIN | (toHost.empty() ? 0 : POLLOUT), 0}};
        int n = 1;
        if (child) {
            fds[n++] = {child->from, POLLIN, 0};
            fds[n++] = {child->to, short(toChild.empty() ? 0 : POLLOUT), 0};
        }
        if (::poll(fds, nfds_t(n), 100) < 0) break;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            ssize_t got = ::read(fd, buf, sizeof buf);
            if (got <= 0) break;
            for (ssize_t i = 0; i < got; ++i) {
                uint8_t b = buf[i];
                switch (state) {
                    case 0:
                        if (b == 255) {
                            state = 1;
                            continue;
                        }
                        if (child)
                            toChild.push_back(b);
                        else
                            screen.push_back(char(b));
                        break;
                    case 1:
                        if (b >= 251 && b <= 254) {
                            verb = b;
                            state = 2;
                        } else if (b == 250) {
                            state = 3;
                        } else {
                            if (b == 255) (child ? toChild.push_back(b) : screen.push_back('\xff'));
                            state = 0;
                        }
                        break;
                    case 2: {
                        // DO: WILL for BINARY and SGA; WILL: DO for BINARY, ECHO, SGA; else refuse.
                        if (verb == 253 && !will[b]) {
                            bool yes = b == 0 || b == 3;
                            toHost.insert(toHost.end(), {255, uint8_t(yes ? 251 : 252), b});
                            will[b] = yes;
                        } else if (verb == 251 && !does[b]) {
                            bool yes = b == 0 || b == 1 || b == 3;
                            toHost.insert(toHost.end(), {255, uint8_t(yes ? 253 : 254), b});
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
                toHost.insert(toHost.end(), command.begin(), command.end());
                toHost.push_back('\r');
                start = Clock::now();
            }
        }
        if (child && n > 1 && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t got = ::read(child->from, buf, sizeof buf);
            for (ssize_t i = 0; i < got; ++i) {
                toHost.push_back(buf[i]);
                if (buf[i] == 255) toHost.push_back(255);
            }
        }
        if (!toHost.empty()) {
            ssize_t put = ::send(fd, toHost.data(), toHost.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (put > 0) toHost.erase(toHost.begin(), toHost.begin() + put);
        }
        if (child && !toChild.empty()) {
            ssize_t put = ::write(child->to, toChild.data(), toChild.size());
            if (put > 0) toChild.erase(toChild.begin(), toChild.begin() + put);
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

}  // namespace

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
    generate(host / "random.bin", host / "text.txt", bytes);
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
            lrzszRun(peer.port(), std::string("sz -q ") + file, mine / "dl", {"rz", "-q", "-y"});
        bool lok = sameFile(host / file, mine / "dl" / file);
        fs::remove(mine / "dl" / file);
        // Host to us binary (no CR NUL), no escaping asked: the same path lrzsz had.
        writeEntry(home, peer.port(), 1, 0);
        double o = oursRun(QString::fromStdString(home.string()),
                           {"--type", QString("sz -q %1^M").arg(file), "--receive",
                            "--download-dir", QString::fromStdString((mine / "dl").string())});
        bool ook = sameFile(host / file, mine / "dl" / file);
        std::printf("%-10s %-9s %10.1f %10.1f %7.2fx%s\n", "download", file, size_mb / l,
                    size_mb / o, l / o,
                    lok && ook ? "" : (lok ? "  (ours: file differs)" : "  (lrzsz: file differs)"));
        std::fflush(stdout);

        // Upload: rz on the host.
        fs::remove(host / "up" / file);
        fs::create_directories(host / "up");
        l = lrzszRun(peer.port(), "cd up && rz -q -y", mine, {"sz", "-q", file});
        lok = sameFile(mine / file, host / "up" / file);
        fs::remove(host / "up" / file);
        writeEntry(home, peer.port(), 0, 0);
        o = oursRun(QString::fromStdString(home.string()),
                    {"--type", "cd up && rz -q -y^M", "--send",
                     QString::fromStdString((mine / file).string())});
        ook = sameFile(mine / file, host / "up" / file);
        std::printf("%-10s %-9s %10.1f %10.1f %7.2fx%s\n", "upload", file, size_mb / l, size_mb / o,
                    l / o,
                    lok && ook ? "" : (lok ? "  (ours: file differs)" : "  (lrzsz: file differs)"));
        std::fflush(stdout);
    }
    return 0;
}
