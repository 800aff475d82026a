// Serial sessions over a pair of pseudo-terminals joined by socat (the cable): text both ways,
// the line settings as the device holds them, a device that goes away mid-session, and devices
// that cannot be opened. What a pseudo-terminal cannot do (modem lines, a refused open) goes
// through a fake port.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "FakeSerialPort.h"
#include "PtyPair.h"
#include "QtWait.h"
#include "book/EntryFiles.h"
#include "session/EntrySidecar.h"
#include "session/SerialChannel.h"
#include "session/Session.h"
#include "term/ScreenDump.h"

using orv::book::SessionEntry;
using orv::session::Session;
using orv::test::spinUntil;

namespace {

// The session's settings with the data folder (and pass-through) set, the rest as they default.
orv::session::SessionConfig configIn(const std::filesystem::path& folder,
                                     bool passthrough = false) {
    orv::session::SessionConfig config;
    config.dataFolder = folder;
    config.passthrough = passthrough;
    return config;
}

struct Folder {
    std::filesystem::path path;
    Folder() {
        char tmpl[] = "/tmp/orvanta-test-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

SessionEntry serialEntry(const std::string& device, const std::string& framing = "8N1",
                         int speed = 115200,
                         orv::book::FlowControl flow = orv::book::FlowControl::None) {
    SessionEntry e;
    orv::book::setText(e.entry_name, "board");
    e.ext.transport = orv::book::Transport::Serial;
    e.ext.serial.device = device;
    e.ext.serial.speed = speed;
    orv::book::parseFraming(framing, e.ext.serial);
    e.ext.serial.flow = flow;
    return e;
}

// The far end of the cable, as the board holds it.
struct FarEnd {
    int fd = -1;
    explicit FarEnd(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~FarEnd() {
        if (fd >= 0) ::close(fd);
    }
    void send(const std::string& s) const { (void)!::write(fd, s.data(), s.size()); }
    // Collects what arrives until it contains `want`.
    bool receive(const std::string& want, std::string& got) const {
        return spinUntil([&] {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            return got.find(want) != std::string::npos;
        });
    }
};

std::string stty(const std::string& device) {
    std::string out;
    if (FILE* p = ::popen(("stty -a -F " + device + " 2>&1").c_str(), "r")) {
        std::array<char, 512> buf;
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        ::pclose(p);
    }
    for (char& c : out)
        if (c == '\n' || c == ';') c = ' ';
    return " " + out + " ";
}

bool screenHas(Session& s, const std::string& text) {
    return orv::term::dumpScreen(s.terminal().screen()).find(text) != std::string::npos;
}

struct Started {
    bool established = false;
    QString failure;
};

Started start(Session& s) {
    Started r;
    QObject::connect(&s, &Session::established, [&r] { r.established = true; });
    QObject::connect(&s, &Session::connectFailed,
                     [&r](const QString& message, const QString&) { r.failure = message; });
    s.start();
    spinUntil([&] { return r.established || !r.failure.isEmpty(); }, 3000);
    QObject::disconnect(&s, &Session::established, nullptr, nullptr);
    QObject::disconnect(&s, &Session::connectFailed, nullptr, nullptr);
    return r;
}

TEST(SerialSession, TextGoesBothWaysAndBytesAboveSevenBitsAreData) {
    orv::test::PtyPair cable;
    ASSERT_TRUE(cable.ok());
    Folder folder;
    SessionEntry entry = serialEntry(cable.near());
    Session session(entry, configIn(folder.path));
    ASSERT_TRUE(start(session).established);
    EXPECT_TRUE(session.channel().hasLineControl());
    EXPECT_EQ(session.connectedText().toStdString().find(cable.near()) != std::string::npos, true);

    FarEnd far(cable.far());
    far.send("U-Boot 2024.01\r\n=> ");
    EXPECT_TRUE(spinUntil([&] { return screenHas(session, "=> "); }));
    EXPECT_TRUE(screenHas(session, "U-Boot 2024.01"));

    // 255 is an ordinary byte on a serial line (no Telnet doubling).
    const uint8_t typed[] = {'p', 'r', 'i', 'n', 't', 0xff, '\r'};
    session.sendTyped(typed);
    std::string got;
    EXPECT_TRUE(far.receive("\r", got));
    EXPECT_EQ(got, std::string("print\xff\r"));

    session.disconnect();
    EXPECT_FALSE(session.online());
    EXPECT_TRUE(session.channel().lostReason().isEmpty());
}

// While the session holds reading (a print job), the device is not read: the far end's writes
// stall once the buffers are full, and nothing is lost or reordered when reading resumes.
TEST(SerialSession, HeldReadingStallsTheFarEndAndLosesNothing) {
    orv::test::PtyPair cable;
    ASSERT_TRUE(cable.ok());
    Folder folder;
    SessionEntry entry = serialEntry(cable.near());
    Session session(entry, configIn(folder.path, true));
    ASSERT_TRUE(start(session).established);
    QByteArray got;
    QObject::connect(&session, &Session::passthroughData,
                     [&](const QByteArray& data) { got += data; });
    session.holdReading(true);

    std::string sent;
    for (int i = 0; sent.size() < 1024 * 1024; ++i) sent += "line " + std::to_string(i) + "\n";
    FarEnd far(cable.far());
    std::size_t at = 0;
    // Writes until the far end can write no more for a while.
    spinUntil(
        [&] {
            const ssize_t n = ::write(far.fd, sent.data() + at, sent.size() - at);
            if (n > 0) at += static_cast<std::size_t>(n);
            return at == sent.size();
        },
        1500);
    EXPECT_LT(at, sent.size()) << "the far end was never held back";
    EXPECT_TRUE(got.isEmpty());

    session.holdReading(false);
    EXPECT_TRUE(spinUntil([&] {
        const ssize_t n =
            at < sent.size() ? ::write(far.fd, sent.data() + at, sent.size() - at) : 0;
        if (n > 0) at += static_cast<std::size_t>(n);
        return static_cast<std::size_t>(got.size()) == sent.size();
    }));
    EXPECT_TRUE(got.toStdString() == sent)
        << got.size() << " of " << sent.size() << ", written " << at;
    session.disconnect();
}

TEST(SerialSession, LineSettingsAreAppliedToTheDevice) {
    struct Case {
        int speed;
        const char* framing;
        orv::book::FlowControl flow;
        std::vector<std::string> shown;  // as stty -a shows them
    };
    using F = orv::book::FlowControl;
    const Case cases[] = {
        {115200,
         "8N1",
         F::None,
         {"speed 115200 baud", " cs8 ", " -cstopb ", " -crtscts ", " -ixon "}},
        {9600, "8N2", F::RtsCts, {"speed 9600 baud", " cstopb ", " crtscts ", " -ixon "}},
        {57600, "8N1", F::XonXoff, {"speed 57600 baud", " -crtscts ", " ixon ", " ixoff "}},
        {300, "8N1", F::None, {"speed 300 baud"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " " + c.framing);
        orv::test::PtyPair cable;
        ASSERT_TRUE(cable.ok());
        Folder folder;
        SessionEntry entry = serialEntry(cable.near(), c.framing, c.speed, c.flow);
        Session session(entry, configIn(folder.path));
        ASSERT_TRUE(start(session).established);
        const std::string settings = stty(cable.near());
        for (const std::string& s : c.shown) EXPECT_NE(settings.find(s), std::string::npos) << s;
        session.disconnect();
    }
}

TEST(SerialSession, DevicesThatCannotBeOpenedAreNamedWithTheReason) {
    Folder folder;
    {  // missing
        SessionEntry entry = serialEntry("/dev/ttyUSB97");
        Session session(entry, configIn(folder.path));
        EXPECT_EQ(
            start(session).failure.toStdString(),
            "Cannot open /dev/ttyUSB97: there is no such device (is the adapter plugged in?)");
    }
    {  // no device given
        SessionEntry entry = serialEntry("");
        Session session(entry, configIn(folder.path));
        EXPECT_EQ(start(session).failure.toStdString(), "No device specified");
    }
    orv::test::PtyPair cable;
    ASSERT_TRUE(cable.ok());
    {  // busy: another session holds it
        SessionEntry first = serialEntry(cable.near()), second = serialEntry(cable.near());
        Session holder(first, configIn(folder.path));
        ASSERT_TRUE(start(holder).established);
        Session other(second, configIn(folder.path));
        EXPECT_EQ(start(other).failure.toStdString(),
                  "Cannot open " + cable.near() + ": the device is in use by another program");
        holder.disconnect();
    }
    {  // a pseudo-terminal is always 8 bits without parity: 7E1 is refused, not faked
        SessionEntry entry = serialEntry(cable.near(), "7E1", 9600);
        Session session(entry, configIn(folder.path));
        EXPECT_EQ(start(session).failure.toStdString(),
                  "Cannot open " + cable.near() + ": the device does not take 9600 bit/s, 7E1, " +
                      "flow control none");
    }
}

// Tests run as root, which opens any device: the refusal comes from a fake port, on a device
// file owned by the group dialout.
TEST(SerialSession, ADeviceNotPermittedNamesTheGroupToJoin) {
    Folder folder;
    const std::string device = (folder.path / "ttyUSB0").string();
    {
        std::FILE* f = std::fopen(device.c_str(), "w");
        std::fclose(f);
    }
    const group* dialout = ::getgrnam("dialout");
    if (!dialout) GTEST_SKIP() << "no dialout group on this system";
    ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
    auto line = std::make_shared<orv::test::FakeLine>();
    line->refuse = orv::session::SerialPort::Failure::NotPermitted;
    orv::test::FakeSerialPorts fake(line);
    SessionEntry entry = serialEntry(device);
    Session session(entry, configIn(folder.path));
    EXPECT_EQ(start(session).failure.toStdString(),
              "Cannot open " + device +
                  ": permission denied (the device belongs to the group dialout: make your user a "
                  "member of dialout, then log in again)");
}

TEST(SerialSession, ARemovedDeviceEndsTheSessionSavesTheEntryAndConnectReopensIt) {
    orv::test::PtyPair cable;
    ASSERT_TRUE(cable.ok());
    Folder folder;
    SessionEntry entry = serialEntry(cable.near(), "8N1", 38400);
    Session session(entry, configIn(folder.path));
    ASSERT_TRUE(start(session).established);
    bool byHost = false, closed = false;
    QObject::connect(&session, &Session::closed, [&](bool host) {
        closed = true;
        byHost = host;
    });
    cable.stop();  // the adapter is pulled
    ASSERT_TRUE(spinUntil([&] { return closed; }, 5000));
    EXPECT_TRUE(byHost);
    EXPECT_EQ(session.channel().lostReason().toStdString(), "Device removed");
    EXPECT_FALSE(session.channel().connected());
    // The entry was saved with its sidecar.
    const auto file = orv::book::findEntryFile(folder.path, "board");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(orv::session::readSidecar(*file).serial.speed, 38400);

    // Plugged in again: Connect opens it anew.
    ASSERT_TRUE(cable.start());
    ASSERT_TRUE(start(session).established);
    FarEnd far(cable.far());
    far.send("back\r\n");
    EXPECT_TRUE(spinUntil([&] { return screenHas(session, "back"); }));
    session.disconnect();
}

}  // namespace
