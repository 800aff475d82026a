// Throughput of the terminal in UTF-8 mode on three generated inputs: plain text in which 30% of
// the letters are non-ASCII Latin, CJK text (wide characters), and a full-screen program's box
// drawing redrawn with cursor addressing. libvterm in UTF-8 mode takes the same inputs as a
// yardstick, and the Latin text also goes through the terminal in Windows-1252 (the same
// characters one byte each), so that UTF-8 decoding is measured against the single-byte path.
// Rates are characters per CPU second, best of interleaved passes. Also prints the memory of a
// 3000-line screen model in UTF-8 mode.
//
// Options: --input_mb=N (size of each UTF-8 input, default 20), --rounds=N (default 5).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "book/SessionEntry.h"
#include "net/HostOutput.h"
#include "term/CodePages.h"
#include "term/ScreenModel.h"
#include "term/Terminal.h"
#include "term/Utf8Text.h"

#ifdef ORVANTA_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

constexpr std::size_t kChunk = 4096;
std::size_t gInputBytes = 20u << 20;
int gRounds = 5;

class Rng {  // xorshift64*: the same inputs everywhere
  public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint32_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1DULL) >> 32);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

  private:
    uint64_t s_;
};

// Lines of words up to 79 columns; 30% of the letters from Latin-1's accented ones.
std::u32string latinText(std::size_t chars) {
    static const char32_t kAccented[] = U"áéíóúàèìòùâêîôûäëïöüçñßÁÉÖÜ";
    Rng rng(0x5eed0101);
    std::u32string s;
    while (s.size() < chars) {
        const int width = rng.below(80);
        for (int col = 0; col + 10 < width;) {
            const int len = 1 + rng.below(8);
            for (int i = 0; i < len; ++i)
                s += rng.below(10) < 3 ? kAccented[rng.below(27)]
                                       : static_cast<char32_t>('a' + rng.below(26));
            s += U' ';
            col += len + 1;
        }
        s += U"\r\n";
    }
    return s;
}

// Lines of up to 39 CJK ideographs and some ASCII punctuation.
std::u32string cjkText(std::size_t chars) {
    Rng rng(0x5eed0102);
    std::u32string s;
    while (s.size() < chars) {
        const int width = rng.below(40);
        for (int i = 0; i < width; ++i)
            s += rng.below(12) == 0 ? U'。' : static_cast<char32_t>(0x4E00 + rng.below(0x5000));
        s += U"\r\n";
    }
    return s;
}

// An htop/mc-like redraw: a frame of box-drawing lines at fixed places, values inside it.
std::u32string boxDrawing(std::size_t chars) {
    Rng rng(0x5eed0103);
    std::u32string s;
    auto ascii = [&s](const std::string& t) { s.append(t.begin(), t.end()); };
    while (s.size() < chars) {
        ascii("\x1b[H\x1b[44m");
        s += U'┌';
        s.append(78, U'─');
        s += U'┐';
        for (int row = 2; row < 24; ++row) {
            ascii("\x1b[" + std::to_string(row) + ";1H");
            s += U'│';
            ascii("\x1b[0m");
            for (int i = 0; i < 39; ++i) s += rng.below(4) == 0 ? U'█' : U'░';
            s += U'┃';
            for (int i = 0; i < 38; ++i) s += static_cast<char32_t>('a' + rng.below(26));
            ascii("\x1b[44m");
            s += U'│';
        }
        ascii("\x1b[24;1H");
        s += U'└';
        s.append(78, U'─');
        s += U'┘';
    }
    return s;
}

struct Input {
    const char* name;
    std::size_t chars;
    std::string utf8;
    std::string cp1252;  // empty: the text has no single-byte form
};

Input makeInput(const char* name, const std::u32string& text, bool singleByte) {
    Input in{name, text.size(), orv::term::toUtf8(text), {}};
    if (singleByte)
        for (char32_t c : text)
            in.cp1252 +=
                static_cast<char>(orv::term::fromUnicode(c, orv::term::CodePage::Windows1252));
    return in;
}

using Feed = std::function<void(const std::string&)>;

Feed orvantaFeed(orv::book::Charset charset) {
    auto entry = std::make_shared<orv::book::SessionEntry>();
    entry->ext.charset = charset;
    auto out = std::make_shared<orv::net::NullHostOutput>();
    auto terminal = std::make_shared<orv::term::Terminal>(*entry, *out, 3000);
    return [entry, out, terminal](const std::string& data) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
        for (std::size_t at = 0; at < data.size(); at += kChunk)
            terminal->receive(std::span(bytes + at, std::min(kChunk, data.size() - at)));
        terminal->screen().damage().clear();
    };
}

#ifdef ORVANTA_HAVE_VTERM
Feed libvtermFeed() {
    std::shared_ptr<VTerm> vt(vterm_new(24, 80), vterm_free);
    vterm_set_utf8(vt.get(), 1);
    vterm_screen_reset(vterm_obtain_screen(vt.get()), 1);
    return [vt](const std::string& data) {
        for (std::size_t at = 0; at < data.size(); at += kChunk)
            vterm_input_write(vt.get(), data.data() + at, std::min(kChunk, data.size() - at));
    };
}
#endif

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Millions of characters per CPU second, best of gRounds passes.
double bestRate(const Feed& feed, const std::string& data, std::size_t chars) {
    double best = 0;
    for (int round = 0; round < gRounds; ++round) {
        const double start = cpuSeconds();
        feed(data);
        const double seconds = cpuSeconds() - start;
        if (seconds > 0) best = std::max(best, static_cast<double>(chars) / 1e6 / seconds);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--input_mb=", 11) == 0)
            gInputBytes = static_cast<std::size_t>(std::max(1, std::atoi(argv[i] + 11))) << 20;
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            gRounds = std::max(1, std::atoi(argv[i] + 9));
    }
    const std::size_t chars = gInputBytes / 2;
    const Input inputs[] = {makeInput("latin30", latinText(chars), true),
                            makeInput("cjk", cjkText(gInputBytes / 3), false),
                            makeInput("boxes", boxDrawing(gInputBytes / 3), false)};
    std::printf(
        "UTF-8 inputs of about %zu MB, %zu-byte chunks, best of %d passes, Mchar/s per CPU "
        "second\n",
        gInputBytes >> 20, kChunk, gRounds);
    std::printf("%-8s %8s %12s %12s %12s %10s %10s\n", "input", "MB", "utf-8", "cp1252", "libvterm",
                "utf8/lv", "utf8/1252");
    for (const Input& in : inputs) {
        const double utf8 = bestRate(orvantaFeed(orv::book::Charset::Utf8), in.utf8, in.chars);
        const double single =
            in.cp1252.empty()
                ? 0.0
                : bestRate(orvantaFeed(orv::book::Charset::Windows1252), in.cp1252, in.chars);
        double lv = 0;
#ifdef ORVANTA_HAVE_VTERM
        lv = bestRate(libvtermFeed(), in.utf8, in.chars);
#endif
        std::printf("%-8s %8.1f %12.1f %12.1f %12.1f %10.2f %10.2f\n", in.name,
                    static_cast<double>(in.utf8.size()) / (1 << 20), utf8, single, lv,
                    lv > 0 ? utf8 / lv : 0.0, single > 0 ? utf8 / single : 0.0);
    }
    orv::term::ScreenModel model(3000, 24, 80);
    model.setUnicode(true);
    std::printf("ScreenModel memory in UTF-8 mode, 3000-line ring: %zu bytes (%.2f MB)\n",
                model.memoryBytes(), static_cast<double>(model.memoryBytes()) / (1 << 20));
    return 0;
}
