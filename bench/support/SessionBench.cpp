/*
 * Supports the whole-program transfer benchmarks: it writes seeded test files, compares files byte
 * for byte, times a reference client and orvanta-cli, and turns timings into rates. relayRun
 * connects to a Telnet server on loopback and answers its option negotiation through TelnetState.
 * Once the shell's "$ " appears, it types the command, forks a Child on pipes or a
 * pseudo-terminal, and moves bytes between the socket and the child through two Queues, doubling
 * IAC toward the host. Its clock restarts when the command is queued and stops when the child is
 * reaped. oursRun times the CLI against the entry that writeEntry stored.
 */
#include "SessionBench.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

#include "book/DefaultEntry.h"
#include "book/EntryFile.h"

namespace orv::bench {

namespace {

using Clock = std::chrono::steady_clock;
// A host program that has quit leaves the local one waiting for its own timeouts: the relay
// gives up after this long without a byte either way.
constexpr int kRelayIdleS = 20;

// A local program on pipes or on a raw pseudo-terminal.
struct Child {
    // If openpty or pipe fails, pid stays -1, so exited() at once reports true.
    Child(const fs::path& dir, std::vector<std::string> args, LocalLink link) {
        int childIn = -1, childOut = -1;
        if (link == LocalLink::Pty) {
            int master = -1, slave = -1;
            if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
            termios t{};
            ::tcgetattr(slave, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
            // In Pty mode the slave is both stdin and stdout; dup gives the read side its own
            // descriptor so the destructor closes each of to and from once.
            childIn = childOut = slave;
            to = master;
            from = ::dup(master);
        } else {
            int in[2], out[2];
            if (::pipe(in) != 0 || ::pipe(out) != 0) return;
            childIn = in[0];
            childOut = out[1];
            to = in[1];
            from = out[0];
        }
        pid = ::fork();
        if (pid == 0) {
            // setsid followed by TIOCSCTTY makes the pty slave the controlling terminal of the
            // child's new session.
            if (link == LocalLink::Pty) {
                ::setsid();
                ::ioctl(childIn, TIOCSCTTY, 0);
            }
            ::dup2(childIn, 0);
            ::dup2(childOut, 1);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            // Keeps the child from holding the relay's socket and the parent's pipe ends open.
            for (int fd = 3; fd < 256; ++fd) ::close(fd);
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(childIn);
        // In Pty mode both names are the same slave descriptor, which must be closed only once.
        if (childOut != childIn) ::close(childOut);
        ::fcntl(to, F_SETFL, ::fcntl(to, F_GETFL) | O_NONBLOCK);
    }
    // Kills and reaps a child still running; one already reaped by exited() has pid -1 and is left
    // alone.
    ~Child() {
        if (to >= 0) ::close(to);
        if (from >= 0) ::close(from);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool exited() {
        int st;
        // WNOHANG only checks; once reaped, pid becomes -1 so neither later calls nor the
        // destructor wait on it again.
        if (pid > 0 && ::waitpid(pid, &st, WNOHANG) == pid) pid = -1;
        return pid < 0;
    }
    int to = -1, from = -1;
    pid_t pid = -1;
};

// The Telnet side of the relay: takes commands out of the host's bytes and answers them (WILL
// BINARY and SGA; DO BINARY, ECHO and SGA; everything else refused).
struct TelnetState {
    // will[b] records options this side agreed to perform after a DO; does[b] records options the
    // host may perform after a WILL.
    bool will[256] = {}, does[256] = {};
    // state 0 is data, 1 follows IAC, 2 waits for the option byte after WILL/WONT/DO/DONT (kept in
    // verb), 3 is inside a subnegotiation, 4 follows IAC inside it.
    int state = 0, verb = 0;

    // Option 0 starts as agreed because relayRun's hello already sent WILL and DO BINARY, so the
    // host's replies are not answered again.
    TelnetState() { will[0] = does[0] = true; }

    // `data(p, n)` receives the data bytes, a run up to the next IAC at a time.
    template <typename Data>
    void take(const uint8_t* p, size_t n, Data&& data, std::vector<uint8_t>& toHost) {
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = p[i];
            switch (state) {
                case 0: {
                    if (b == 255) {
                        state = 1;
                        break;
                    }
                    // Hands the whole run up to the next IAC over in one call; setting i to stop-1
                    // lets the loop's ++i land on the IAC. Example: "ab\xFFc" gives data("ab"),
                    // then i=2 enters state 1.
                    const void* iac = std::memchr(p + i, 255, n - i);
                    const size_t stop = iac ? size_t(static_cast<const uint8_t*>(iac) - p) : n;
                    data(p + i, stop - i);
                    i = stop - 1;
                    break;
                }
                case 1:
                    if (b >= 251 && b <= 254) {
                        verb = b;
                        state = 2;
                    } else {
                        // IAC IAC yields one data byte 255; IAC SB (250) opens a subnegotiation;
                        // any other command is dropped.
                        if (b == 255) data(&b, 1);
                        state = b == 250 ? 3 : 0;
                    }
                    break;
                case 2:
                    // Only DO (253) for an option not yet agreed gets an answer. WILL goes for
                    // BINARY and SGA, WONT for all others. A refused option stays false, so a
                    // repeated DO is refused again. WONT and DONT reach this state but get no
                    // answer.
                    if (verb == 253 && !will[b]) {
                        const bool yes = b == 0 || b == 3;
                        toHost.insert(toHost.end(), {255, uint8_t(yes ? 251 : 252), b});
                        will[b] = yes;
                    } else if (verb == 251 && !does[b]) {
                        // WILL from the host gets DO for BINARY, ECHO and SGA and DONT for all
                        // others.
                        const bool yes = b == 0 || b == 1 || b == 3;
                        toHost.insert(toHost.end(), {255, uint8_t(yes ? 253 : 254), b});
                        does[b] = yes;
                    }
                    state = 0;
                    break;
                case 3:
                    if (b == 255) state = 4;
                    break;
                case 4:
                    // Only IAC SE (240) ends a subnegotiation; IAC followed by anything else
                    // returns to its body.
                    state = b == 240 ? 0 : 3;
                    break;
            }
        }
    }
};

// Bytes on their way, taken from the front at `head` so that what is left is not moved on
// every write (that alone made the relay, and so the reference, crawl on a loaded machine).
struct Queue {
    std::vector<uint8_t> b;
    size_t head = 0;
    size_t size() const { return b.size() - head; }
    bool empty() const { return size() == 0; }
    void append(const uint8_t* p, size_t n) { b.insert(b.end(), p, p + n); }
    // Clears the buffer once everything has been taken, and erases the consumed front once it
    // passes 1 MiB, so memory stays bounded without a move on each write.
    void took(size_t n) {
        head += n;
        if (head == b.size()) b.clear(), head = 0;
        if (head > (1u << 20)) b.erase(b.begin(), b.begin() + long(head)), head = 0;
    }
};
// relayRun stops polling a side for input while the queue it feeds holds this much, so a stalled
// reader cannot make memory grow without bound.
constexpr size_t kQueueHigh = 1u << 20;  // a side with this much queued is not read

// Writes what `fd` takes of the front of `q`.
void sendSome(int fd, Queue& q, bool socket) {
    if (q.empty()) return;
    const uint8_t* p = q.b.data() + q.head;
    // The socket send cannot block or raise SIGPIPE; the child's `to` was made nonblocking. A
    // partial write leaves the rest at head, and a failed one leaves the queue for the next pass.
    const ssize_t put =
        socket ? ::send(fd, p, q.size(), MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, p, q.size());
    if (put > 0) q.took(size_t(put));
}

}  // namespace

void generateFiles(const fs::path& random, const fs::path& text, size_t bytes) {
    // A fixed seed makes every run write the same files.
    std::mt19937 rng(20261213);
    {
        std::ofstream out(random, std::ios::binary);
        std::vector<uint32_t> block(1 << 16);
        // Each pass fills 64 Ki words (256 KiB) and writes only what remains. Example:
        // bytes=300000 writes 262144, then 37856.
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
    // Each line has 3 to 14 words, each followed by a space, and ends in CR LF. The last line is
    // cut so the file is exactly `bytes` long, so it may lack its CR LF.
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
    if (!x || !y) return false;
    std::vector<char> p(1 << 20), q(1 << 20);
    // Reads 1 MiB at a time. Different counts mean different lengths, and both reaching zero
    // together means equal contents, so two empty files compare equal.
    for (;;) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        if (x.gcount() != y.gcount()) return false;
        if (std::memcmp(p.data(), q.data(), size_t(x.gcount())) != 0) return false;
        if (x.gcount() == 0) return true;
    }
}

double relayRun(int port, const std::string& command, const fs::path& dir,
                std::vector<std::string> local, LocalLink link, int limit_s) {
    ::signal(SIGPIPE, SIG_IGN);  // a local program that quits must not end the benchmark
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    // The reference gets the best the link offers: no Nagle delay on small answers.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Announces BINARY in both directions at once, before any host byte is read.
    const uint8_t hello[] = {255, 251, 0, 255, 253, 0};  // WILL BINARY, DO BINARY
    ::write(fd, hello, sizeof hello);
    TelnetState telnet;
    std::string screen;
    std::unique_ptr<Child> child;
    std::vector<uint8_t> answers;  // the relay's own Telnet answers
    Queue toHost, toChild;
    // lastByte drives the idle timeout; start is reset when the command is typed, so login time is
    // excluded from the result.
    Clock::time_point start = Clock::now(), lastByte = start;
    bool ok = false;
    std::vector<uint8_t> buf(65536);
    for (;;) {
        // The only successful exit is a reaped child.
        if (child && child->exited()) {
            ok = true;
            break;
        }
        if (Clock::now() - start > std::chrono::seconds(limit_s)) {
            std::fprintf(stderr, "relay: no end after %d s\n", limit_s);
            break;
        }
        if (Clock::now() - lastByte > std::chrono::seconds(kRelayIdleS)) {
            std::fprintf(stderr, "relay: nothing moved for %d s\n", kRelayIdleS);
            break;
        }
        // The socket is polled for input only while toChild is below the high mark and for output
        // only when toHost has bytes, and likewise for the child. The 100 ms timeout lets the
        // limits and exited() be checked even when nothing moves.
        pollfd fds[3] = {
            {fd, short((toChild.size() < kQueueHigh ? POLLIN : 0) | (toHost.empty() ? 0 : POLLOUT)),
             0}};
        nfds_t n = 1;
        if (child) {
            fds[n++] = {child->from, short(toHost.size() < kQueueHigh ? POLLIN : 0), 0};
            fds[n++] = {child->to, short(toChild.empty() ? 0 : POLLOUT), 0};
        }
        if (::poll(fds, n, 100) < 0) {
            std::perror("relay: poll");
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            const ssize_t got = ::read(fd, buf.data(), buf.size());
            if (got <= 0) {
                std::fprintf(stderr, "relay: the host closed the connection\n");
                break;
            }
            lastByte = Clock::now();
            telnet.take(
                buf.data(), size_t(got),
                [&](const uint8_t* p, size_t k) {
                    // Before the child exists, host data collects in screen for the prompt search;
                    // after that, it is queued for the child.
                    child ? toChild.append(p, k)
                          : void(screen.append(reinterpret_cast<const char*>(p), k));
                },
                answers);
            toHost.append(answers.data(), answers.size());
            answers.clear();
            // The first "$ " starts the child and types the command with CR; from then on, screen
            // no longer grows.
            if (!child && screen.find("$ ") != std::string::npos) {
                child = std::make_unique<Child>(dir, local, link);
                toHost.append(reinterpret_cast<const uint8_t*>(command.data()), command.size());
                toHost.append(reinterpret_cast<const uint8_t*>("\r"), 1);
                start = Clock::now();
            }
        }
        if (child && (fds[1].revents & (POLLIN | POLLHUP))) {
            const ssize_t got = ::read(child->from, buf.data(), buf.size());
            // A read of 0 or -1 appends nothing, through the max below; the child's end is noticed
            // by exited() on the next pass.
            if (got > 0) lastByte = Clock::now();
            // IAC doubled; the data between in one piece.
            for (const uint8_t *p = buf.data(), *e = p + std::max<ssize_t>(got, 0); p < e;) {
                // Each 255 is sent twice. Example: "a\xFFb" queues "a\xFF", then "\xFF", then "b".
                const void* iac = std::memchr(p, 255, size_t(e - p));
                const uint8_t* stop = iac ? static_cast<const uint8_t*>(iac) + 1 : e;
                toHost.append(p, size_t(stop - p));
                if (iac) toHost.append(stop - 1, 1);
                p = stop;
            }
        }
        // Runs on every pass, whatever poll reported, because both sends are nonblocking.
        sendSome(fd, toHost, true);
        if (child) sendSome(child->to, toChild, false);
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    // -1 covers a failed connect, a closed connection, a poll error, the time limit and the idle
    // limit.
    return ok ? s : -1;
}

void writeEntry(const fs::path& home, int port,
                const std::function<void(book::SessionEntry&)>& adjust) {
    // Starts from the startup defaults, overlays the stored default entry, then sets name, address
    // and port; adjust runs last, so it can override even those.
    book::SessionEntry e = book::startupDefaults(home, {});
    book::LoadDefaultEntry(home, e);
    book::setText(e.entry_name, "bench");
    book::setText(e.host_address, "127.0.0.1");
    e.port = port;
    if (adjust) adjust(e);
    book::writeEntryFile(home / "bench.tel", e);
}

double oursRun(const fs::path& home, const QStringList& steps, int limit_s) {
    QProcess cli;
    // The CLI's errors reach the benchmark's stderr, and its screen output is discarded.
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cli.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    cli.start(ORVANTA_CLI_PATH,
              QStringList{"--home", QString::fromStdString(home.string()), "--entry", "bench",
                          "--timeout", QString::number(limit_s), "--expect", "$ "} +
                  steps);
    // --timeout bounds each wait, not a transfer that keeps moving however slowly.
    if (!cli.waitForFinished(limit_s * 1000)) {
        // Kills and reaps the CLI so no process outlives the failed run.
        cli.kill();
        cli.waitForFinished(-1);
        std::fprintf(stderr, "orvanta-cli: no end after %d s\n", limit_s);
        return -1;
    }
    const double s = double(t.elapsed()) / 1000.0;
    if (cli.exitCode() == 0) return s;
    std::fprintf(stderr, "orvanta-cli exited %d\n", cli.exitCode());
    return -1;
}

Rates ratesOf(std::vector<double> seconds, double size_mb) {
    // Failed runs report -1 and are dropped here together with zero timings.
    std::erase_if(seconds, [](double s) { return s <= 0; });
    if (seconds.empty()) return {};
    std::sort(seconds.begin(), seconds.end());
    const size_t k = seconds.size();
    // Example: timings {2,5,3,4} sort to 2,3,4,5, so median = (3+4)/2 = 3.5. With size_mb=100 this
    // gives best 50 and median about 28.6.
    const double median = k % 2 ? seconds[k / 2] : (seconds[k / 2 - 1] + seconds[k / 2]) / 2;
    return {size_mb / seconds.front(), size_mb / median};
}

}  // namespace orv::bench
