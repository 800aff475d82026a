// orvanta-cli on entry files: where a session's entry is saved, entries with numbers out of range,
// the port of a protocol chosen on the command line. Hosts are loopback listeners that complete
// the connection and answer nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CliProcess.h"
#include "book/DefaultEntry.h"
#include "book/EntryFile.h"

using orv::book::SessionEntry;
namespace fs = std::filesystem;

namespace {

// Listens on a free loopback port; the kernel completes connections without an accept, so the
// test can run the client to its end and ask afterwards whether it came.
struct Listener {
    int fd = -1, port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(fd, 4);
    }
    ~Listener() { ::close(fd); }
    bool connected() {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) return false;
        ::close(c);
        return true;
    }
};

struct Home {
    QTemporaryDir dir;
    fs::path path() const { return dir.path().toStdString(); }
    QString arg() const { return dir.path(); }
    // Default.tel as the program makes it at first start.
    void makeDefault() {
        SessionEntry d = orv::book::startupDefaults(path(), {});
        ASSERT_EQ(orv::book::LoadDefaultEntry(path(), d), 0);
    }
    void write(const char* file, const SessionEntry& e) {
        ASSERT_EQ(orv::book::writeEntryFile(path() / file, e), 0);
    }
    std::string bytes(const char* file) const {
        std::ifstream in(path() / file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    SessionEntry read(const char* file) const {
        SessionEntry e;
        EXPECT_EQ(orv::book::ReadEntryFile(path() / file, e), 0) << file;
        return e;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& f : fs::directory_iterator(path()))
            if (f.path().extension() != ".conf") names.push_back(f.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

SessionEntry entry(const char* name, int port, int protocol = 0) {
    SessionEntry e;
    orv::book::setText(e.entry_name, name);
    orv::book::setText(e.host_address, "127.0.0.1");
    e.port = port;
    e.login_protocol = protocol;
    orv::book::setText(e.rlogin_user, "someone");
    return e;
}

}  // namespace

// A copy of Default.tel (its record still named "Default") is saved to itself, never over the
// template; the entry of a command-line host is saved to the file it was read from.
TEST(CliEntryFile, ASessionSavesToTheFileItsEntryCameFrom) {
    Home home;
    home.makeDefault();
    Listener host;
    SessionEntry copy = home.read("Default.tel");
    orv::book::setText(copy.host_address, "127.0.0.1");
    copy.port = host.port;
    home.write("myhost.tel", copy);
    home.write("127_0_0_.tel",
               home.read("Default.tel"));  // the host's entry, named "Default" inside
    const std::string defaultBefore = home.bytes("Default.tel");

    auto r = orv::test::runOrvantaCli({"--home", home.arg(), "--entry", "myhost", "--disconnect"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(host.connected());
    r = orv::test::runOrvantaCli(
        {"--home", home.arg(), "127.0.0.1", QString::number(host.port), "--disconnect"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(host.connected());

    EXPECT_EQ(home.bytes("Default.tel"), defaultBefore);
    EXPECT_EQ(home.read("127_0_0_.tel").port, host.port)
        << "the command-line port is saved in the host's entry";
    EXPECT_EQ(home.read("myhost.tel").port, host.port);
    EXPECT_EQ(home.files(),
              (std::vector<std::string>{"127_0_0_.tel", "Default.tel", "myhost.tel"}));
}

TEST(CliEntryFile, NumbersOutOfRange) {
    Home home;
    home.makeDefault();
    Listener host;
    home.write("far.tel", entry("far", 65536 + 2484));
    SessionEntry type0 = entry("type0", host.port);
    type0.terminal_type = 0;
    type0.resize_mode = 9;
    home.write("type0.tel", type0);
    const std::string farBefore = home.bytes("far.tel"), type0Before = home.bytes("type0.tel");

    auto r = orv::test::runOrvantaCli({"--home", home.arg(), "--entry", "far", "--disconnect"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.toStdString(), "orvanta-cli: Entry \"far\": port 68020 is outside 0..65535\n");
    EXPECT_FALSE(host.connected());

    r = orv::test::runOrvantaCli({"--home", home.arg(), "--entry", "type0", "--disconnect"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(host.connected());
    EXPECT_EQ(r.err.toStdString(),
              "orvanta-cli: Entry \"type0\": terminal_type 0 is outside 1..10; 4 is used for this "
              "session\n"
              "orvanta-cli: Entry \"type0\": resize_mode 9 is outside 0..2; 0 is used for this "
              "session\n");

    EXPECT_EQ(home.bytes("far.tel"), farBefore);
    EXPECT_EQ(home.bytes("type0.tel"), type0Before);
}

// --rlogin or --telnet on an entry of the other protocol goes to that protocol's service port,
// not to the port saved for the entry's own protocol; a port given on the line still wins, and
// the entry keeps its protocol and port.
TEST(CliEntryFile, AnotherProtocolOnTheCommandLineUsesItsOwnPort) {
    Home home;
    home.makeDefault();
    Listener saved, given;
    struct Case {
        int entryProtocol;
        QStringList args;
        Listener* reached;  // nullptr: neither listener
    };
    const Case cases[] = {
        {0, {"--rlogin"}, nullptr},
        {1, {"--telnet"}, nullptr},
        {1, {"--rlogin"}, &saved},
        {0, {"--telnet"}, &saved},
        {0, {"--rlogin", "127.0.0.1", QString::number(given.port)}, &given},
    };
    for (const Case& c : cases) {
        home.write("work.tel", entry("work", saved.port, c.entryProtocol));
        const std::string before = home.bytes("work.tel");
        const auto r =
            orv::test::runOrvantaCli(QStringList{"--home", home.arg(), "--entry", "work"} + c.args +
                                     QStringList{"--disconnect"});
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(saved.connected(), c.reached == &saved) << what << "\n" << r.err.toStdString();
        EXPECT_EQ(given.connected(), c.reached == &given) << what;
        if (c.reached) {
            EXPECT_EQ(r.code, 0) << what << "\n" << r.err.toStdString();
        }
        if (c.reached != &given) {
            EXPECT_EQ(home.bytes("work.tel"), before) << what;
        }
        const SessionEntry after = home.read("work.tel");
        EXPECT_EQ(after.login_protocol, c.entryProtocol) << what;
    }
}
