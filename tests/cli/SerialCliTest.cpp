// orvanta-cli on a serial line: --serial DEVICE with --speed, --framing and --flow, the same steps
// and exit codes as on a network session. The cable is a socat pair of pseudo-terminals; the test
// plays the board on its far end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "CliProcess.h"
#include "PtyPair.h"
#include "QtWait.h"
#include "book/EntryFiles.h"
#include "session/EntrySidecar.h"

using orv::test::spinUntil;

namespace {

// Each case must fail while the options are read, with exit 64 and a message that names the bad
// option. The temporary --home keeps anything these runs write in a folder of their own.
TEST(SerialCli, BadSerialOptionsAreUsageErrors) {
    QTemporaryDir home;
    const QString h = home.path();
    struct Case {
        QStringList args;
        const char* message;
    };
    // The cases are a speed that is not a number, a zero speed, an unknown framing, an unknown
    // flow, --serial with no value, line settings given without --serial, and --serial given
    // together with a host.
    const Case cases[] = {
        {{"--serial", "/dev/ttyS0", "--speed", "fast"},
         "--speed: \"fast\" is not a speed in bit/s"},
        {{"--serial", "/dev/ttyS0", "--speed", "0"}, "--speed: \"0\" is not a speed in bit/s"},
        {{"--serial", "/dev/ttyS0", "--framing", "9N1"}, "--framing: \"9N1\" is not a framing"},
        {{"--serial", "/dev/ttyS0", "--flow", "dtrdsr"},
         "--flow: \"dtrdsr\" is not none, rtscts or xonxoff"},
        {{"--serial"}, "--serial: needs a value"},
        {{"--speed", "9600", "example.org"}, "--speed, --framing and --flow apply to serial lines"},
        {{"--serial", "/dev/ttyS0", "example.org"}, "a serial line has no host"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure below with the arguments of the case.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = orv::test::runOrvantaCli(QStringList{"--home", h} + c.args);
        EXPECT_EQ(r.code, 64);
        // The search uses find, not equality, so the message only has to appear somewhere in
        // standard error.
        EXPECT_NE(r.err.toStdString().find(c.message), std::string::npos) << r.err.toStdString();
    }
}

TEST(SerialCli, StepsRunOnTheLineWithItsSettingsAndTheEntryIsSaved) {
    orv::test::PtyPair cable;
    ASSERT_TRUE(cable.ok());
    QTemporaryDir home;
    QProcess cli;
    orv::test::prepareCliProcess(cli);
    // The steps type a CR (^M), wait for "login:", type root and a CR, wait for "# ", then
    // disconnect. The speed, framing and flow given here are checked later on the near end with
    // stty.
    cli.start(ORVANTA_CLI_PATH,
              {"--home", home.path(), "--serial", QString::fromStdString(cable.near()), "--speed",
               "19200", "--framing", "8N2", "--flow", "rtscts", "--type", "^M", "--expect",
               "login:", "--type", "root^M", "--expect", "# ", "--disconnect"});
    ASSERT_TRUE(cli.waitForStarted());

    // The board answers a CR with its prompt, and the user name with a shell prompt.
    const int far = ::open(cable.far().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(far, 0);
    std::string got;
    bool prompted = false, loggedIn = false;
    std::string settings;
    spinUntil([&] {
        char buf[256];
        const ssize_t n = ::read(far, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        // Each reply is sent once, guarded by its flag. Without the flag, the search would match
        // again on every pass, because got only grows.
        if (!prompted && got.find('\r') != std::string::npos) {
            prompted = true;
            (void)!::write(far, "\r\nboard login: ", 15);
        }
        if (!loggedIn && got.find("root\r") != std::string::npos) {
            loggedIn = true;
            // The settings are read while the CLI still holds the line and waits for "# ", so stty
            // sees what the CLI applied.
            QProcess stty;
            stty.start("stty", {"-a", "-F", QString::fromStdString(cable.near())});
            stty.waitForFinished();
            // Newlines become spaces and a space is added at the end, so every flag sits between
            // spaces. That way " cstopb " cannot match stty's "-cstopb", and a flag printed last
            // still matches.
            settings = stty.readAllStandardOutput().replace('\n', ' ').toStdString() + " ";
            (void)!::write(far, "\r\n# ", 4);
        }
        // The loop ends once the CLI has exited after --disconnect.
        return cli.state() == QProcess::NotRunning;
    });
    ::close(far);
    cli.waitForFinished(5000);
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Exactly the two typed steps reach the board, and each ^M arrives as a single CR byte.
    EXPECT_EQ(got, "\rroot\r");
    EXPECT_NE(settings.find("speed 19200 baud"), std::string::npos) << settings;
    // 8N2 asks for two stop bits, which stty reports as cstopb.
    EXPECT_NE(settings.find(" cstopb "), std::string::npos) << settings;
    EXPECT_NE(settings.find(" crtscts "), std::string::npos) << settings;

    // The entry is named after the device and keeps its line settings.
    const auto file = orv::book::findEntryFile(home.path().toStdString(), "near");
    ASSERT_TRUE(file.has_value());
    const auto ext = orv::session::readSidecar(*file);
    EXPECT_EQ(ext.transport, orv::book::Transport::Serial);
    EXPECT_EQ(ext.serial.device, cable.near());
    EXPECT_EQ(ext.serial.speed, 19200);
    EXPECT_EQ(orv::book::framingText(ext.serial), "8N2");
    EXPECT_EQ(ext.serial.flow, orv::book::FlowControl::RtsCts);
}

TEST(SerialCli, AMissingDeviceFailsToConnectAndARemovedOneEndsTheSteps) {
    QTemporaryDir home;
    const auto missing = orv::test::runOrvantaCli(
        {"--home", home.path(), "--serial", "/dev/ttyACM97", "--expect", "x"});
    // A device that cannot be opened is a connect failure with exit 2, apart from the 64 of usage
    // errors.
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(
        missing.err.toStdString().find(
            "Cannot open /dev/ttyACM97: there is no such device (is the adapter plugged in?)"),
        std::string::npos)
        << missing.err.toStdString();

    orv::test::PtyPair cable;
    ASSERT_TRUE(cable.ok());
    QProcess cli;
    orv::test::prepareCliProcess(cli);
    // The far end never writes "never shown", so the CLI is still waiting in --expect when the
    // line goes away.
    cli.start(ORVANTA_CLI_PATH,
              {"--home", home.path(), "--serial", QString::fromStdString(cable.near()), "--type",
               "hello^M", "--expect", "never shown", "--timeout", "20"});
    ASSERT_TRUE(cli.waitForStarted());
    const int far = ::open(cable.far().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    std::string got;
    spinUntil([&] {
        char buf[64];
        const ssize_t n = ::read(far, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        // Reading until the CR arrives shows that "hello^M" was typed, so the session is running
        // before the cable is stopped.
        return got.find('\r') != std::string::npos;
    });
    ::close(far);
    cable.stop();  // pulled out mid-session
    ASSERT_TRUE(cli.waitForFinished(10000));
    // Losing the line mid-session gives exit 3, apart from both usage errors (64) and connect
    // failures (2).
    EXPECT_EQ(cli.exitCode(), 3);
    const std::string err = cli.readAllStandardError().toStdString();
    EXPECT_NE(err.find("orvanta-cli: Device removed"), std::string::npos) << err;
}

}  // namespace
