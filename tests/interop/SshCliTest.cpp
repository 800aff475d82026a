// orvanta-cli --ssh against a private OpenSSH server on loopback: host keys (unknown, accepted
// and remembered, changed), every way to log in, the pseudo-terminal, and the session's end.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliProcess.h"
#include "Peers.h"
#include "SshPeer.h"
#include "book/DefaultEntry.h"
#include "book/EntryFile.h"
#include "book/EntryFiles.h"
#include "session/EntrySidecar.h"

using orv::test::Peer;
using orv::test::SshPeer;
namespace fs = std::filesystem;

namespace {

// code stays -1 when the process did not exit normally, and in a default CliResult made for a run
// that was skipped.
struct CliResult {
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened yields an empty string, so callers comparing contents see a
// mismatch rather than an exception.
std::string readText(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A run of orvanta-cli with a home of its own: no key, agent or known_hosts of the real user
// can take part.
struct SshRun {
    QTemporaryDir home;
    // Lives inside the temporary home and is not created until writeKnownHosts runs, so a run can
    // be checked for never having written it.
    QString knownHosts = home.path() + "/known_hosts";
    QString agentSocket;  // set: the run uses this agent

    CliResult run(const SshPeer& peer, QStringList args, const QByteArray& input = {}) {
        const QStringList head = {"--home",    home.path(),     "--ssh",   "--user",
                                  Peer::kUser, "--known-hosts", knownHosts};
        args = head + args;
        args.insert(head.size(), "127.0.0.1");  // after the options, before the steps
        args.insert(head.size() + 1, QString::number(peer.port()));
        return runArgs(args, input);
    }
    // HOME points at the temporary home and the inherited SSH_AUTH_SOCK is dropped, so only an
    // agent set in agentSocket can answer. The write channel is closed even without input, so a
    // CLI reading standard input sees end of file instead of waiting.
    CliResult runArgs(const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        orv::test::prepareCliProcess(p);
        QProcessEnvironment env = p.processEnvironment();
        env.insert("HOME", home.path());
        env.remove("SSH_AUTH_SOCK");
        if (!agentSocket.isEmpty()) env.insert("SSH_AUTH_SOCK", agentSocket);
        p.setProcessEnvironment(env);
        p.start(ORVANTA_CLI_PATH, args);
        p.waitForStarted();
        if (!input.isEmpty()) p.write(input);
        p.closeWriteChannel();
        // After 30 s the process is killed. Its exit status is then not NormalExit, so code
        // reports -1.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
        }
        CliResult r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    // Replaces the whole file rather than appending.
    void writeKnownHosts(const std::string& text) {
        std::ofstream(knownHosts.toStdString()) << text;
    }
};

// ^M is the carriage return that submits the typed line. The typed line itself shows only
// $((6*7)), so matching 42 proves the shell evaluated it.
const QStringList kEcho42 = {"--expect", "$ ", "--type", "echo $((6*7))^M", "--expect", "42"};

TEST(SshCli, UnknownHostKeyIsRefusedOrAcceptedThenRemembered) {
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshRun s;
    const QStringList key = {"--identity", QString::fromStdString(peer.clientKey())};

    // With no known_hosts file and no accept flag, the CLI must stop with code 2 and leave the
    // file uncreated.
    auto r = s.run(peer, key + kEcho42);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("is unknown (ED25519 key SHA256:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--accept-new-host-key"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(s.knownHosts.toStdString()));

    // Accepted, the key is added to the file (beside what was there).
    s.writeKnownHosts("# mine\nother.example ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIB\n");
    // The file already holds a comment and another host, to prove accepting adds a line rather
    // than replacing the file.
    r = s.run(peer, key + QStringList{"--accept-new-host-key"} + kEcho42);
    ASSERT_EQ(r.code, 0) << r.err << peer.log();
    EXPECT_NE(r.err.find("Permanently adding [127.0.0.1]:" + std::to_string(peer.port())),
              std::string::npos)
        << r.err;
    const std::string known = readText(s.knownHosts.toStdString());
    // rfind at position 0 checks that the file still starts with the earlier text.
    EXPECT_EQ(known.rfind("# mine\nother.example ", 0), 0u) << known;
    EXPECT_NE(known.find(peer.knownHostsLine() + "\n"), std::string::npos) << known;

    // Remembered: no question, no flag needed.
    r = s.run(peer, key + kEcho42);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("unknown"), std::string::npos) << r.err;
}

TEST(SshCli, HashedKnownHostEntryIsRecognised) {
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshRun s;
    s.writeKnownHosts(peer.knownHostsLine() + "\n");
    // ssh-keygen -H rewrites host names into the hashed "|1|" form, which the CLI must match
    // without seeing the plain address.
    ASSERT_EQ(orv::test::runCommand("ssh-keygen -q -H -f '" + s.knownHosts.toStdString() +
                                    "' >/dev/null 2>&1"),
              0);
    // Confirms the hashing took effect, so the test cannot pass on a plain entry.
    ASSERT_EQ(readText(s.knownHosts.toStdString()).rfind("|1|", 0), 0u);
    auto r =
        s.run(peer, QStringList{"--identity", QString::fromStdString(peer.clientKey())} + kEcho42);
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(SshCli, ChangedHostKeyIsRefusedNamingTheFileAndLine) {
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshRun s;
    s.writeKnownHosts("# first\n" + peer.otherKnownHostsLine() + "\n");
    const std::string before = readText(s.knownHosts.toStdString());
    // --accept-new-host-key is given on purpose: it must not override a key that has changed.
    auto r = s.run(peer, {"--identity", QString::fromStdString(peer.clientKey()),
                          "--accept-new-host-key", "--expect", "$ "});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("host key of [127.0.0.1]:" + std::to_string(peer.port()) + " has changed"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(s.knownHosts.toStdString() + ", line 2"), std::string::npos) << r.err;
    EXPECT_EQ(readText(s.knownHosts.toStdString()), before);
    // No "Accepted" line in the server log shows authentication never took place.
    EXPECT_EQ(peer.log().find("Accepted"), std::string::npos) << peer.log();
}

TEST(SshCli, KeyLoginGivesThePseudoTerminalTheEntrysTypeAndSize) {
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshRun s;
    s.writeKnownHosts(peer.knownHostsLine() + "\n");
    // The expected output ties --term 6 to vt220. Only rows are given, so the 80 columns come from
    // the entry's default width.
    auto r = s.run(peer, {"--identity", QString::fromStdString(peer.clientKey()), "--term", "6",
                          "--rows", "30", "--expect", "$ ", "--type", "echo $TERM; stty size^M",
                          "--expect", "30 80", "--dump-screen"});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("vt220\n30 80\n"), std::string::npos) << r.out;
    EXPECT_NE(peer.log().find("Accepted publickey for peertest"), std::string::npos);
}

TEST(SshCli, DefaultKeysAgentAndPassphraseLogIn) {
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    {  // ~/.ssh/id_ed25519, found without --identity
        SshRun s;
        s.writeKnownHosts(peer.knownHostsLine() + "\n");
        // Only the default key location is given; no --identity is passed.
        fs::create_directories(s.home.path().toStdString() + "/.ssh");
        fs::copy_file(peer.clientKey(), s.home.path().toStdString() + "/.ssh/id_ed25519");
        auto r = s.run(peer, kEcho42);
        EXPECT_EQ(r.code, 0) << r.err;
    }
    {  // the passphrase of a locked key, from --password-file
        SshRun s;
        s.writeKnownHosts(peer.knownHostsLine() + "\n");
        const QString pass = s.home.path() + "/pass";
        std::ofstream(pass.toStdString()) << SshPeer::kPassphrase << "\n";
        auto r =
            s.run(peer, QStringList{"--identity", QString::fromStdString(peer.lockedClientKey()),
                                    "--password-file", pass} +
                            kEcho42);
        EXPECT_EQ(r.code, 0) << r.err;
    }
    {  // an agent holding the locked key
        SshRun s;
        s.writeKnownHosts(peer.knownHostsLine() + "\n");
        s.agentSocket = s.home.path() + "/agent.sock";
        const std::string env = s.home.path().toStdString() + "/agent.env";
        // ssh-agent -s writes shell assignments to the env file, from which the agent's PID is
        // read.
        ASSERT_EQ(orv::test::runCommand("ssh-agent -s -a '" + s.agentSocket.toStdString() +
                                        "' > '" + env + "'"),
                  0);
        const std::string text = readText(env);
        const auto at = text.find("SSH_AGENT_PID=");
        ASSERT_NE(at, std::string::npos) << text;
        // 14 is the length of "SSH_AGENT_PID="; stoi stops at the ';' that follows the number.
        const int agentPid = std::stoi(text.substr(at + 14));
        // SSH_ASKPASS_REQUIRE=force, DISPLAY and a /dev/null stdin make ssh-add take the
        // passphrase from the askpass script instead of a terminal.
        const std::string add = "SSH_AUTH_SOCK='" + s.agentSocket.toStdString() +
                                "' SSH_ASKPASS_REQUIRE=force SSH_ASKPASS='" +
                                s.home.path().toStdString() + "/askpass' DISPLAY=none ssh-add '" +
                                peer.lockedClientKey() + "' </dev/null >/dev/null 2>&1";
        const std::string askpass = s.home.path().toStdString() + "/askpass";
        std::ofstream(askpass) << "#!/bin/sh\necho '" << SshPeer::kPassphrase << "'\n";
        // owner_all makes the script executable for ssh-add.
        fs::permissions(askpass, fs::perms::owner_all);
        const int added = orv::test::runCommand(add);
        // The CLI runs only if the key was added. The agent is killed before the ASSERT, so a
        // failed add does not leave it running.
        auto r = added == 0 ? s.run(peer, kEcho42) : CliResult{};
        ::kill(agentPid, SIGTERM);
        ASSERT_EQ(added, 0);
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

TEST(SshCli, PasswordLoginAndAWrongPassword) {
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    struct Row {
        const char* password;
        int code;
        const char* message;
    };
    // One row logs in; the other must fail with code 2, listing the methods the server offers and
    // the password message.
    for (const Row& row : {Row{Peer::kPassword, 0, ""},
                           Row{"not the password", 2, "The password was not accepted."}}) {
        SCOPED_TRACE(row.password);
        SshRun s;
        s.writeKnownHosts(peer.knownHostsLine() + "\n");
        const QString pass = s.home.path() + "/pass";
        std::ofstream(pass.toStdString()) << row.password << "\n";
        auto r = s.run(peer, QStringList{"--password-file", pass} + kEcho42);
        EXPECT_EQ(r.code, row.code) << r.err;
        if (row.code != 0) {
            EXPECT_NE(r.err.find("No accepted authentication for peertest on [127.0.0.1]:" +
                                 std::to_string(peer.port()) +
                                 " (the server offers: publickey, password)."),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        }
    }
    // Standard input answers when there is no --password-file.
    SshRun s;
    s.writeKnownHosts(peer.knownHostsLine() + "\n");
    auto r = s.run(peer, kEcho42, QByteArray(Peer::kPassword) + "\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(SshCli, ZmodemBothWaysArrivesByteForByte) {
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshRun s;
    s.writeKnownHosts(peer.knownHostsLine() + "\n");
    // Every byte value, a Telnet IAC pair, CAN, XON/XOFF and CR NUL among random data.
    std::string tricky(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r\x03\x04\x1a\x7f",
        21);
    // Appends all 256 byte values after the 21 fixed bytes.
    for (int i = 0; i < 256; ++i) tricky += static_cast<char>(i);
    std::string random(1 << 20, '\0');
    uint32_t x = 7;
    // A 1 MiB linear congruential sequence, keeping the top byte of each state.
    for (char& c : random) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    const std::vector<std::pair<std::string, std::string>> files = {{"random.bin", random},
                                                                    {"tricky.bin", tricky}};
    std::string names;
    for (const auto& [name, data] : files) {
        std::ofstream(peer.dir() + "/" + name, std::ios::binary) << data;
        // Each name carries a leading space, so "sz" + names forms a valid command line.
        names += " " + peer.dir() + "/" + name;
    }
    QTemporaryDir dl;
    // sz is typed into the remote shell, and --receive then takes the ZMODEM stream into dl.
    auto r =
        s.run(peer, {"--identity", QString::fromStdString(peer.clientKey()), "--protocol", "zmodem",
                     "--download-dir", dl.path(), "--timeout", "60", "--expect", "$ ", "--type",
                     QString::fromStdString("sz" + names + "^M"), "--receive"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        const std::string got = readText(dl.path().toStdString() + "/" + name);
        EXPECT_EQ(got.size(), data.size());
        EXPECT_TRUE(got == data);
    }

    // Upload to rz, more than the server's channel window (2 MB): the send queue waits for the
    // window to grow.
    const std::string up = peer.dir() + "/up";
    fs::create_directories(up);
    // Open permissions let the shell's user write there, whichever account created the folder.
    fs::permissions(up, fs::perms::all);
    auto uploads = files;
    // big.bin is three copies of random, 3 MiB, larger than the 2 MB window.
    uploads.emplace_back("big.bin", random + random + random);
    // The first two files already sit in dl from the download, so only big.bin has to be written
    // there.
    std::ofstream(dl.path().toStdString() + "/big.bin", std::ios::binary) << uploads.back().second;
    QStringList sent;
    for (const auto& [name, data] : uploads) sent << dl.path() + "/" + QString::fromStdString(name);
    r = s.run(peer, {"--identity", QString::fromStdString(peer.clientKey()), "--protocol", "zmodem",
                     "--timeout", "60", "--expect", "$ ", "--type",
                     QString::fromStdString("cd " + up + " && rz^M"), "--send", sent.join(',')});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const auto& [name, data] : uploads) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readText(up + "/" + name) == data);
    }
}

TEST(SshCli, KeyboardInteractiveLoginThroughPam) {
    // PAM asks for the password through keyboard-interactive prompts.
    SshPeer peer("UsePAM yes\nKbdInteractiveAuthentication yes\nPasswordAuthentication no\n");
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshRun s;
    s.writeKnownHosts(peer.knownHostsLine() + "\n");
    auto r = s.run(peer, kEcho42, QByteArray(Peer::kPassword) + "\n");
    EXPECT_EQ(r.code, 0) << r.err << peer.log();
    EXPECT_NE(peer.log().find("Accepted keyboard-interactive/pam for peertest"), std::string::npos)
        << peer.log();
}

TEST(SshCli, RefusedSessionChannelIsReported) {
    // MaxSessions 0 lets login succeed but refuses every session channel.
    SshPeer peer("MaxSessions 0\n");
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshRun s;
    s.writeKnownHosts(peer.knownHostsLine() + "\n");
    auto r =
        s.run(peer, QStringList{"--identity", QString::fromStdString(peer.clientKey())} + kEcho42);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("The server [127.0.0.1]:" + std::to_string(peer.port()) +
                         " refused the session channel"),
              std::string::npos)
        << r.err;
}

TEST(SshCli, HostCloseAndDisconnectSaveTheSshEntryAndItsSidecar) {
    SshPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    SshRun s;
    s.writeKnownHosts(peer.knownHostsLine() + "\n");
    // The entry is built from startup defaults and then switched to SSH with the peer's user, key
    // and port.
    orv::book::SessionEntry e = orv::book::startupDefaults(s.home.path().toStdString(), {});
    orv::book::setText(e.entry_name, "sshpeer");
    orv::book::setText(e.host_address, "127.0.0.1");
    e.port = peer.port();
    e.ext.transport = orv::book::Transport::Ssh;
    e.ext.ssh.user = Peer::kUser;
    e.ext.ssh.identity = peer.clientKey();
    e.use_firewall = 1;  // kept from a Telnet past: no firewall script on SSH
    std::string message, detail;
    fs::path entryFile;
    ASSERT_EQ(orv::session::saveEntryAndSidecar(s.home.path().toStdString(), e, entryFile, &message,
                                                &detail),
              0)
        << message;
    // No --ssh, --user, host or port is given: the saved entry must supply them.
    const QStringList common = {"--home",     s.home.path(), "--known-hosts",
                                s.knownHosts, "--entry",     "sshpeer"};

    // The shell exits: the session ends as when a host closes it.
    auto r = s.runArgs(common + QStringList{"--expect", "$ ", "--type", "exit 3^M", "--expect",
                                            "never printed", "--capture"});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("the host closed the connection"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The host's shell ended with exit status 3"), std::string::npos) << r.err;
    // The user disconnects.
    r = s.runArgs(common + kEcho42 + QStringList{"--disconnect"});
    EXPECT_EQ(r.code, 0) << r.err;

    // The entry is read back after both runs, so the checks cover what each ending wrote.
    auto file = orv::book::findEntryFile(s.home.path().toStdString(), "sshpeer");
    ASSERT_TRUE(file);
    orv::book::SessionEntry saved;
    ASSERT_EQ(orv::session::readEntryAndSidecar(*file, saved), 0);
    EXPECT_EQ(orv::book::transportOf(saved), orv::book::Transport::Ssh);
    // login_protocol is expected to be 0 in the saved SSH entry.
    EXPECT_EQ(saved.login_protocol, 0);
    EXPECT_EQ(saved.ext.ssh.user, Peer::kUser);
    EXPECT_EQ(saved.ext.ssh.identity, peer.clientKey());
    EXPECT_EQ(saved.port, peer.port());
}

}  // namespace
