// Streams a large text file with `cat` from a private local sshd and prints two rates measured
// in one run, each from start to exit (key exchange and login included):
//  (a) the OpenSSH client with a pseudo-terminal (ssh -tt ... cat FILE > /dev/null);
//  (b) the whole path of orvanta-cli --ssh: libssh, the channel, the receive pump, the terminal.
// Target: (b) >= 0.8 x (a).   Usage: session_ssh [--mb=N] (default 200) [--runs=N] (default 3)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Peers.h"
#include "SshPeer.h"

namespace {

// The typed command spells the marker as __DO''NE__, which the shell joins into __DONE__ only in
// echo's output, so the echoed command line itself never satisfies this final expectation.
const std::string kMarker = "__DONE__";

// Writes lines of 6 to 13 lowercase words, each 2 to 10 letters long, until at least `bytes` are
// written, so the file can overshoot by part of one line; the fixed seed gives the same content on
// every run.
void generate(const std::string& path, std::size_t bytes) {
    std::mt19937 rng(20261213);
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
        // Turns the last word's trailing space into the line end, so no line ends with a space.
        line.back() = '\n';
        out << line;
        written += line.size();
    }
}

// Seconds from start to exit, or -1 when the program failed.
double timed(const QString& program, const QStringList& args, const QString& home) {
    // HOME points at the temporary folder that holds known_hosts, and removing SSH_AUTH_SOCK keeps
    // an agent out, so ssh offers only the -i key; both programs get the same environment.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("SSH_AUTH_SOCK");
    env.remove("ORVANTA_HOME");
    env.remove("ORVANTA_SETTINGS");
    p.setProcessEnvironment(env);
    // Both programs' output is discarded, as in `> /dev/null`, so writing it out costs nothing in
    // either measurement.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    // Closing stdin at once gives the child end-of-file, so neither program waits for input from
    // this process.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const double s = t.elapsed() / 1000.0;
    // A crash or a nonzero exit gives -1 after printing the child's stderr; main then stops with
    // status 1.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return s;
}

// Takes a copy and picks the upper middle on even counts: for 4 times it returns the third
// smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::size_t mb = 200;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--mb=", 5) == 0) mb = std::strtoul(argv[i] + 5, nullptr, 10);
        // Clamped so that --runs=0 or a non-number still gives one run.
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    }

    orv::test::SshPeer peer;
    if (!peer.ok()) {
        std::fprintf(stderr, "%s\n", peer.error().c_str());
        return 1;
    }
    QTemporaryDir home;
    const QString knownHosts = home.path() + "/known_hosts";
    std::ofstream(knownHosts.toStdString()) << peer.knownHostsLine() << "\n";
    const std::string file = peer.dir() + "/big.txt";
    // MB are decimal: --mb=200 gives at least 200,000,000 bytes, and the rates below divide the
    // same 200 by seconds.
    generate(file, mb * 1000 * 1000);
    const double mbytes = static_cast<double>(mb);
    const QString port = QString::number(peer.port());
    const QString key = QString::fromStdString(peer.clientKey());

    // -tt forces a pseudo-terminal although stdin is not a terminal; with
    // StrictHostKeyChecking=yes the server key must match the written known_hosts line, and
    // BatchMode stops any prompt.
    const QStringList openssh = {"-F",
                                 "/dev/null",
                                 "-tt",
                                 "-i",
                                 key,
                                 "-p",
                                 port,
                                 "-o",
                                 "UserKnownHostsFile=" + knownHosts,
                                 "-o",
                                 "StrictHostKeyChecking=yes",
                                 "-o",
                                 "BatchMode=yes",
                                 QString(orv::test::Peer::kUser) + "@127.0.0.1",
                                 QString::fromStdString("cat " + file)};
    // Waits for the "$ " prompt, types the cat command, then waits for the marker; the 900 s
    // timeout leaves room for large --mb values.
    const QStringList ours = {"--home",
                              home.path(),
                              "--ssh",
                              "--user",
                              orv::test::Peer::kUser,
                              "--identity",
                              key,
                              "--known-hosts",
                              knownHosts,
                              "127.0.0.1",
                              port,
                              "--timeout",
                              "900",
                              "--expect",
                              "$ ",
                              "--type",
                              QString::fromStdString("cat " + file + "; echo __DO''NE__^M"),
                              "--expect",
                              QString::fromStdString(kMarker)};
    // Each round times (a) and then (b), so drift on the machine affects both sides alike.
    std::vector<double> ta, tb;
    for (int r = 0; r < runs; ++r) {
        const double a = timed("ssh", openssh, home.path());
        const double b = timed(ORVANTA_CLI_PATH, ours, home.path());
        if (a <= 0 || b <= 0) return 1;
        ta.push_back(a);
        tb.push_back(b);
    }
    // Rates come from the median times; the bracketed best uses the smallest time, e.g. 200 MB in
    // 2.50 s prints 80.0 MB/s.
    const double ra = mbytes / median(ta), rb = mbytes / median(tb);
    std::printf("stream: %zu MB text through sshd, %d runs (median; best in brackets)\n", mb, runs);
    std::printf("(a) OpenSSH ssh -tt  %8.1f MB/s  (%.2f s)  [%.1f MB/s]\n", ra, median(ta),
                mbytes / *std::min_element(ta.begin(), ta.end()));
    std::printf("(b) orvanta-cli      %8.1f MB/s  (%.2f s)  [%.1f MB/s]\n", rb, median(tb),
                mbytes / *std::min_element(tb.begin(), tb.end()));
    std::printf("(b) / (a) = %.2f   (target >= 0.80)\n", rb / ra);
    return 0;
}
