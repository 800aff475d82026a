// A line watcher that takes runs is told exactly what a watcher told after every character is:
// the same lines in the same order, and the same screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "term/Hooks.h"
#include "term/ScreenDump.h"
#include "term/Terminal.h"

namespace {

// Records every line the terminal reports, in order. runs chooses whether the watcher asks for
// whole runs or is told after every character; watchingLines is always on.
struct Watcher : orv::term::WaitHook {
    bool runs = false;
    std::vector<std::string> lines;
    bool watchingLines() const override { return true; }
    bool takesRuns() const override { return runs; }
    void lineWritten(std::string_view text) override { lines.emplace_back(text); }
};

TEST(LineWatch, RunsGiveTheLinesEveryCharacterGives) {
    std::string host;
    // Forty words with a CRLF after word 0, word 7, word 14 and so on. Then a cursor move near the
    // right edge, text with autowrap on and then off, and a carriage-return overwrite in insert
    // mode.
    for (int i = 0; i < 40; ++i) host += "word" + std::to_string(i) + (i % 7 == 0 ? "\r\n" : " ");
    host +=
        "\x1b[5;70Hwrapping past the edge of the screen\x1b[?7lno wrap here at all, long enough";
    host += "\x1b[?7h\rover\x1b[4hins\x1b[4l";
    std::string screens[2];
    std::vector<std::string> seen[2];
    // Pass 0 watches per character and pass 1 takes runs; the terminal, input and cuts are
    // identical in both.
    for (int runs = 0; runs < 2; ++runs) {
        orv::book::SessionEntry entry;
        orv::net::NullHostOutput out;
        orv::term::Terminal term(entry, out, 100);
        Watcher w;
        w.runs = runs == 1;
        term.setWaitHook(&w);
        // Fixed 13-byte pieces cut escape sequences and runs at chunk edges in both passes alike.
        for (std::size_t at = 0; at < host.size(); at += 13)
            term.feed(std::span(reinterpret_cast<const uint8_t*>(host.data()) + at,
                                std::min<std::size_t>(13, host.size() - at)));
        screens[runs] = orv::term::dumpScreen(term.screen());
        seen[runs] = w.lines;
    }
    EXPECT_EQ(screens[0], screens[1]);
    EXPECT_EQ(seen[0], seen[1]);
    // Guards against both lists being trivially equal because little or nothing was reported.
    EXPECT_GT(seen[0].size(), 300u);
}

}  // namespace
