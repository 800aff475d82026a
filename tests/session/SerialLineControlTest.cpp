// The line control of a serial channel: modem status lines reported as they change, break, DTR,
// RTS, line mode and the carrier check. A pseudo-terminal has none of these lines (its modem
// status ioctl fails, a break on it reaches nobody), so the device is a fake port here; the last
// test shows what a pseudo-terminal does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeSerialPort.h"
#include "PtyPair.h"
#include "QtWait.h"
#include "session/SerialChannel.h"

using orv::session::HostChannel;
using orv::session::SerialChannel;
using orv::test::FakeLine;
using orv::test::FakeSerialPort;
using orv::test::spinUntil;

namespace {

struct FakeChannel {
    std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
    std::unique_ptr<SerialChannel> channel;
    explicit FakeChannel(int modemLines, orv::book::SerialSettings settings = {}) {
        line->modemLines = modemLines;
        auto port = std::make_unique<FakeSerialPort>(line);
        port->open("/dev/ttyUSB0", settings);
        channel = std::make_unique<SerialChannel>(std::move(port), settings);
    }
};

TEST(SerialLineControl, ModemStatusChangesAreReportedAsTheyHappen) {
    using namespace orv::session;
    FakeChannel f(kLineCts | kLineDsr);
    SerialChannel& ch = *f.channel;
    EXPECT_TRUE(ch.hasLineControl());
    EXPECT_TRUE(ch.hasModemLines());
    EXPECT_EQ(ch.modemStatus(), kLineCts | kLineDsr);
    std::vector<int> reported;
    QObject::connect(&ch, &HostChannel::modemStatusChanged,
                     [&](int lines) { reported.push_back(lines); });
    // The modem answers: carrier detect comes up, then the call drops.
    f.line->modemLines = kLineCts | kLineDsr | kLineCd;
    ASSERT_TRUE(spinUntil([&] { return reported.size() == 1; }, 2000));
    EXPECT_EQ(ch.modemStatus(), kLineCts | kLineDsr | kLineCd);
    f.line->modemLines = kLineCts | kLineDsr | kLineRi;
    ASSERT_TRUE(spinUntil([&] { return reported.size() == 2; }, 2000));
    EXPECT_EQ(reported,
              (std::vector<int>{kLineCts | kLineDsr | kLineCd, kLineCts | kLineDsr | kLineRi}));
    // No change, no report.
    spinUntil([] { return false; }, 3 * SerialChannel::kModemPollMs);
    EXPECT_EQ(reported.size(), 2u);
}

TEST(SerialLineControl, BreakDtrAndRtsDriveTheLines) {
    FakeChannel f(0);
    SerialChannel& ch = *f.channel;
    // Both raised as the session opens the line.
    EXPECT_TRUE(f.line->dtr && f.line->rts);
    EXPECT_TRUE(ch.dtr() && ch.rts());
    ch.setDtr(false);
    EXPECT_FALSE(f.line->dtr);
    EXPECT_FALSE(ch.dtr());
    ch.setRts(false);
    ch.setRts(true);
    EXPECT_TRUE(f.line->rts);

    ch.sendBreak();
    ch.sendBreak();  // a second one while the first lasts is the same break
    EXPECT_EQ(f.line->breaks, std::vector<bool>{true});
    ASSERT_TRUE(spinUntil([&] { return f.line->breaks.size() == 2; }, 2000));
    EXPECT_EQ(f.line->breaks, (std::vector<bool>{true, false}));
}

TEST(SerialLineControl, LineModeAndCarrierCheck) {
    orv::book::SerialSettings settings;
    orv::book::parseFraming("7E1", settings);
    FakeChannel f(orv::session::kLineCd, settings);
    SerialChannel& ch = *f.channel;
    // A transfer takes 8 bits without parity; the session's own framing comes back after it.
    EXPECT_EQ(ch.setLineMode(true), 0);
    EXPECT_EQ(ch.setLineMode(false), 0);
    ASSERT_EQ(f.line->applied.size(), 2u);
    EXPECT_EQ(orv::book::framingText(f.line->applied[0]), "8N1");
    EXPECT_EQ(orv::book::framingText(f.line->applied[1]), "7E1");

    // A dropped carrier detect is shown, not enforced; a device gone is the carrier lost.
    f.line->modemLines = 0;
    EXPECT_EQ(ch.checkCarrier(), 0);
    bool lost = false;
    QObject::connect(&ch, &HostChannel::connectionLost, [&] { lost = true; });
    ASSERT_NE(f.line->port, nullptr);
    f.line->port->unplug();
    EXPECT_TRUE(spinUntil([&] { return lost; }, 2000));
    EXPECT_EQ(ch.checkCarrier(), HostChannel::kLost);
    EXPECT_EQ(ch.lostReason().toStdString(), "Device removed");
    uint8_t b;
    EXPECT_EQ(ch.read(&b, 1), HostChannel::kLost);
    EXPECT_EQ(ch.write(std::span<const uint8_t>(&b, 1)), -1);
}

TEST(SerialLineControl, APseudoTerminalHasNoModemLines) {
    orv::test::PtyPair cable;
    ASSERT_TRUE(cable.ok());
    auto port = orv::session::makeSerialPort();
    ASSERT_TRUE(port->open(QString::fromStdString(cable.near()), {}));
    EXPECT_EQ(port->modemLines(), -1);
    EXPECT_FALSE(port->setDtr(false));
    SerialChannel ch(std::move(port), {});
    EXPECT_TRUE(ch.hasLineControl());
    EXPECT_FALSE(ch.hasModemLines());
    EXPECT_EQ(ch.modemStatus(), 0);
    EXPECT_EQ(ch.checkCarrier(), 0);
}

}  // namespace
