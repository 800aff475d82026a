/*
 * Checks the detector that watches terminal input for a ZMODEM start: a ZRQINIT starts a receive,
 * a ZRINIT is ignored, any other header is answered with five CAN, and a bad header is met with a
 * ZCHALLENGE when challenges are on. Bytes before the header reach the terminal, and the header
 * itself is handed to the receiver through takeReceiverInput. Every decision is checked for each
 * chunk size, and the last test hands a real sender's first output through the detector into a
 * receive loop.
 */
#include <gtest/gtest.h>

#include "XferTestSupport.h"
#include "xfer/ZmodemStartDetector.h"

namespace orv::xfer::test {
namespace {

using namespace zm;
using Action = ZmodemStartDetector::Action;

Bytes hex(int type, Header h = {}) {
    Bytes b;
    Writer().hexHeader(b, type, h);
    return b;
}

// Feeds `in` in chunks of `chunk` bytes; returns the first decision and the terminal bytes.
std::pair<Action, Bytes> run(ZmodemStartDetector& d, const Bytes& in, size_t chunk) {
    Bytes terminal;
    for (size_t pos = 0; pos < in.size(); pos += chunk) {
        std::span<const uint8_t> part(in.data() + pos, std::min(chunk, in.size() - pos));
        auto r = d.feed(part, 0);
        terminal.insert(terminal.end(), part.begin(), part.begin() + long(r.terminal_bytes));
        if (r.action != Action::None) {
            terminal.insert(terminal.end(), part.begin() + long(r.resume_at), part.end());
            return {r.action, terminal};
        }
    }
    return {Action::None, terminal};
}

TEST(ZmodemStartDetector, DecisionsInEverySplit) {
    Bytes zrqinit = bytesOf("rz\r") + hex(ZRQINIT);
    Bytes zrinit =
        bytesOf("rz waiting to receive.") + hex(ZRINIT, Header{{0, 0, 0, 0x23}}) + bytesOf("$ ");
    Bytes other = bytesOf("x") + hex(ZDATA);
    for (size_t chunk = 1; chunk <= zrinit.size(); ++chunk) {
        net::RecordingHostOutput out;
        ZmodemStartDetector d(out);
        auto [a, terminal] = run(d, zrqinit + bytesOf("after"), chunk);
        ASSERT_EQ(a, Action::Start) << chunk;
        // The terminal shows "rz\r" and the header's leading pad bytes, but nothing after the
        // header.
        EXPECT_EQ(terminal, bytesOf("rz\r**\x18"));
        Bytes input = d.takeReceiverInput();
        Bytes want = hex(ZRQINIT) + bytesOf("after");
        // The receiver gets the header and whatever came after it in the same chunk; later
        // chunks are the caller's to hand over.
        ASSERT_GE(input.size(), hex(ZRQINIT).size() - 1);
        // What the receiver gets must be a prefix of the header followed by "after", at least all
        // but the header's last byte long.
        EXPECT_EQ(input, Bytes(want.begin(), want.begin() + long(input.size())));
        EXPECT_TRUE(out.all.empty());

        ZmodemStartDetector quiet(out);
        // A ZRINIT means the far end is itself waiting to receive, so the detector ignores it,
        // stops collecting and writes nothing.
        auto [b, shown] = run(quiet, zrinit, chunk);
        EXPECT_EQ(b, Action::Ignore) << chunk;
        EXPECT_FALSE(quiet.collecting());
        EXPECT_TRUE(out.all.empty());

        ZmodemStartDetector refuse(out);
        EXPECT_EQ(run(refuse, other, chunk).first, Action::Cancel);
        EXPECT_EQ(out.all, Bytes(5, CAN));
        out.all.clear();
    }
}

TEST(ZmodemStartDetector, BadHeaderIsChallenged) {
    net::RecordingHostOutput out;
    ZmodemStartDetector d(out);
    Bytes bad = hex(ZRQINIT);
    // One changed byte spoils the header's CRC, so it is challenged rather than refused.
    bad[8] ^= 1;
    EXPECT_EQ(run(d, bad, 100).first, Action::None);
    EXPECT_EQ(out.all, hex(ZCHALLENGE));
    EXPECT_TRUE(d.collecting());
    // A good ZACK to the challenge starts the receive.
    EXPECT_EQ(run(d, hex(ZACK, Header::at(0)), 100).first, Action::Start);

    // No answer in time: reset without cancel bytes.
    ZmodemStartDetector e(out);
    out.all.clear();
    d.feed(bytesOf("**\x18"), 0);
    EXPECT_EQ(e.tick(0), Action::None);
    e.feed(bytesOf("**\x18"), 0);
    // Only the lead-in arrives; its first deadline sends the challenge, and the second gives up
    // with Ignore and writes nothing more.
    EXPECT_EQ(e.tick(*e.nextDeadline()), Action::None);  // timeout: challenge sent
    EXPECT_EQ(out.all, hex(ZCHALLENGE));
    EXPECT_EQ(e.tick(*e.nextDeadline()), Action::Ignore);
    EXPECT_EQ(out.all, hex(ZCHALLENGE));

    // Without challenges a bad header is refused.
    ZmodemStartDetector plain(out, false);
    out.all.clear();
    EXPECT_EQ(run(plain, bad, 100).first, Action::Cancel);
    EXPECT_EQ(out.all, Bytes(5, CAN));
}

TEST(ZmodemStartDetector, AutoStartedReceiveRuns) {
    // A sender's first bytes go through the detector; the receiver then takes over.
    ZmodemLoop loop({}, {}, {"auto.txt"});
    loop.src.files["auto.txt"] = bytesOf("auto-started");
    net::RecordingHostOutput det_out;
    ZmodemStartDetector d(det_out);
    loop.tx.start(0);
    // The sender's opening output goes through the detector, and the detector's receiver input
    // replaces it as what the receive loop reads first.
    auto r = d.feed(loop.to_rx.pending, 0);
    ASSERT_EQ(r.action, Action::Start);
    loop.to_rx.pending = d.takeReceiverInput();
    loop.run();
    EXPECT_EQ(loop.rx.result(), 0);
    EXPECT_EQ(loop.dst.files["auto.txt"], bytesOf("auto-started"));
}

}  // namespace
}  // namespace orv::xfer::test
