#pragma once
// What the orvanta-cli transfer tests through a local telnetd share: the files (on the host's side
// and ours), an entry for the peer in a data folder of its own, and the suite's peer.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "CliProcess.h"
#include "Peers.h"
#include "book/DefaultEntry.h"
#include "book/EntryFile.h"

namespace orv::test::xfercli {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using orv::book::SessionEntry;

inline Bytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

// Every byte a Telnet or tty path may touch: CR NUL, CR LF, bare CR, IAC, XON/XOFF, CAN, ^C, ^D.
inline const Bytes kTricky = [] {
    std::string s(
        "a\r\nb\r\0c\xff\xff"
        "d\x18\x18\x11\x13\x01\x8d\r\x03\x04\x1a\x7f",
        21);
    s += "then plain text\r\nline two\n\r";
    return Bytes(s.begin(), s.end());
}();

inline void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

inline Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// XMODEM pads the last block: the file, then only `pad` bytes up to the next block.
inline ::testing::AssertionResult padded(const Bytes& got, const Bytes& want, uint8_t pad) {
    if (got.size() < want.size() || !std::equal(want.begin(), want.end(), got.begin()))
        return ::testing::AssertionFailure() << "data differs (" << got.size() << " bytes)";
    if (got.size() - want.size() >= 1024)
        return ::testing::AssertionFailure() << "padded by " << got.size() - want.size();
    if (!std::all_of(got.begin() + want.size(), got.end(), [pad](uint8_t b) { return b == pad; }))
        return ::testing::AssertionFailure() << "padding is not " << int(pad);
    return ::testing::AssertionSuccess();
}

using Files = std::vector<std::pair<std::string, Bytes>>;

// The 1 MiB random file and the tricky one.
inline const Files& files() {
    static const Files f = {{"random.bin", randomBytes(1 << 20, 11)}, {"tricky.txt", kTricky}};
    return f;
}

// A batch of three small files, for peers that are slow by nature (rx and rb discard their
// terminal input after every answer, so a block that comes before that is lost and costs their
// own time-out of some 6 s) and for rows where the size does not matter.
inline const Files& smallFiles() {
    static const Files f = {{"random.bin", randomBytes(16 << 10, 12)},
                            {"tricky.txt", kTricky},
                            {"k3.bin", randomBytes(3000, 13)}};
    return f;
}

inline int binarySetting = 0;

// A data folder with the entry "t" for the peer (Telnet binary as binarySetting, then changed by
// the test), a download folder and a folder of files to send; the files are on both sides.
struct Rig {
    explicit Rig(const orv::test::Peer& peer, const Files& set = files(),
                 const std::function<void(SessionEntry&)>& change = {})
        : peer(peer), set(set) {
        SessionEntry e = orv::book::startupDefaults(home(), {});
        orv::book::LoadDefaultEntry(home(), e);
        orv::book::setText(e.entry_name, "t");
        orv::book::setText(e.host_address, "127.0.0.1");
        e.port = peer.port();
        e.telnet_binary = int16_t(binarySetting);
        if (change) change(e);
        ok = orv::book::writeEntryFile(home() / "t.tel", e) == 0;
        fs::remove_all(host() / "up");
        fs::create_directories(host() / "up");
        for (auto& [n, d] : set) {
            writeFile(host() / n, d);
            writeFile(mine() / n, d);
        }
    }
    fs::path home() const { return homeDir.path().toStdString(); }
    fs::path dl() const { return dlDir.path().toStdString(); }
    fs::path mine() const { return mineDir.path().toStdString(); }
    fs::path host() const { return peer.workDir(); }
    QString mineFile(const std::string& n) const {
        return QString::fromStdString((mine() / n).string());
    }
    // All the files of the set, to send.
    QString mineFiles() const {
        QStringList l;
        for (auto& [n, d] : set) l << mineFile(n);
        return l.join(',');
    }
    // All the names of the set, for the host's command line.
    std::string names() const {
        std::string l;
        for (auto& [n, d] : set) l += (l.empty() ? "" : " ") + n;
        return l;
    }
    orv::test::CliOutput run(const QString& protocol, const QStringList& steps,
                             int limitMs = 120000) {
        return orv::test::runOrvantaCli(
            QStringList{"--home", homeDir.path(), "--entry", "t", "--download-dir", dlDir.path(),
                        "--protocol", protocol, "--timeout", "60", "--expect", "$ "} +
                steps,
            {}, limitMs);
    }
    const orv::test::Peer& peer;
    const Files& set;
    QTemporaryDir homeDir, dlDir, mineDir;
    bool ok = false;
};

// The suites' peer (one telnetd shell for all tests of a suite) and the Telnet binary setting
// of each test, its parameter.
class XferCliSuite : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        peer_ = new orv::test::Peer(orv::test::Peer::Kind::TelnetdShell);
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(peer_->ok()) << peer_->error();
        ASSERT_EQ(std::system("command -v sx >/dev/null && command -v kermit >/dev/null"), 0)
            << "lrzsz or C-Kermit is missing";
        binarySetting = GetParam();
    }
    static inline orv::test::Peer* peer_ = nullptr;
};

inline std::string out(const orv::test::CliOutput& r) { return r.err.toStdString(); }

inline QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace orv::test::xfercli
