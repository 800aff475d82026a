// Throughput of the terminal on three generated 50 MB inputs (plain text, coloured text with cursor
// addressing, a dense stream of CSI sequences), fed in 4 KiB chunks through the VT100 and the
// VT100(Ansi Color) emulations; the same inputs go through libvterm as a yardstick when it is
// available. Google Benchmark prints its usual table; the summary after it gives MB/s and the
// ratio ours/libvterm per input from interleaved passes (each of the three in turn, several
// rounds, the fastest pass of each kept), so that other load on a shared machine favours neither
// side. Rates are per CPU second. Also prints the memory of a 3000-line screen model. The terminal
// runs in a single-byte character set here; bench_terminal_utf8 measures UTF-8 mode.
//
// Options besides Google Benchmark's: --input_mb=N sets the size of each input (default 50),
// --rounds=N the interleaved rounds of the summary (default 5; 0 leaves it out).

#include <benchmark/benchmark.h>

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
#include "term/ScreenModel.h"
#include "term/Terminal.h"

#ifdef ORVANTA_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

constexpr std::size_t kChunk = 4096;
std::size_t gInputBytes = 50u << 20;
int gRounds = 5;

// xorshift64*: the same sequence on every platform and library (std distributions are not).
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint32_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1DULL) >> 32);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }

  private:
    uint64_t s_;
};

void word(std::string& out, Rng& rng) {
    const int len = rng.range(1, 9);
    for (int i = 0; i < len; ++i) {
        const int k = rng.below(40);
        out.push_back(k < 26    ? static_cast<char>('a' + k)
                      : k < 32  ? static_cast<char>('A' + k * 3 % 26)
                      : k < 38  ? static_cast<char>('0' + k - 32)
                      : k == 38 ? '.'
                                : '-');
    }
}

void csi(std::string& out, std::initializer_list<int> params, char final) {
    out += "\x1b[";
    bool first = true;
    for (int p : params) {
        if (!first) out.push_back(';');
        out += std::to_string(p);
        first = false;
    }
    out.push_back(final);
}

// Lines of words, 0..79 columns wide, CR LF.
std::string plainText(std::size_t size) {
    Rng rng(0x5eed0001);
    std::string s;
    s.reserve(size + 256);
    while (s.size() < size) {
        const std::size_t width = static_cast<std::size_t>(rng.below(80));
        const std::size_t start = s.size();
        while (s.size() - start + 10 < width) {
            word(s, rng);
            s.push_back(' ');
        }
        s += "\r\n";
    }
    s.resize(size);
    return s;
}

void sgr(std::string& s, Rng& rng) {
    switch (rng.below(6)) {
        case 0:
            s += "\x1b[0m";
            break;
        case 1:
            s += "\x1b[m";
            break;
        case 2:
            csi(s, {30 + rng.below(8)}, 'm');
            break;
        case 3:
            csi(s, {1, 30 + rng.below(8)}, 'm');
            break;
        case 4:
            csi(s, {0, 30 + rng.below(8), 40 + rng.below(8)}, 'm');
            break;
        default:
            csi(s, {1}, 'm');
            break;
    }
}

// Like `ls --color` output and an editor redrawing: a colour change every few words, now and then
// a block of lines rewritten in place with cursor addressing and erase to end of line.
std::string colouredText(std::size_t size) {
    Rng rng(0x5eed0002);
    std::string s;
    s.reserve(size + 512);
    while (s.size() < size) {
        if (rng.below(20) == 0) {  // editor redraw of a few lines
            const int top = rng.range(1, 20);
            for (int row = top; row < top + rng.range(2, 5); ++row) {
                csi(s, {row, 1}, 'H');
                for (int w = rng.range(2, 8); w > 0; --w) {
                    if (rng.below(3) == 0) sgr(s, rng);
                    word(s, rng);
                    s.push_back(' ');
                }
                s += "\x1b[K";
            }
            csi(s, {24, 1}, 'H');
            continue;
        }
        int column = 0;
        const int width = rng.below(80);
        int untilColour = rng.range(1, 4);
        while (column + 12 < width) {
            if (--untilColour == 0) {
                sgr(s, rng);
                untilColour = rng.range(1, 4);
            }
            const std::size_t before = s.size();
            word(s, rng);
            s.push_back(' ');
            column += static_cast<int>(s.size() - before);
        }
        s += "\x1b[0m\r\n";
    }
    s.resize(size);
    return s;
}

// Almost nothing but control sequences: cursor moves, attribute changes, erases.
std::string denseCsi(std::size_t size) {
    Rng rng(0x5eed0003);
    std::string s;
    s.reserve(size + 64);
    while (s.size() < size) {
        switch (rng.below(10)) {
            case 0:
            case 1:
                csi(s, {rng.range(1, 24), rng.range(1, 80)}, 'H');
                break;
            case 2:
                csi(s, {rng.range(1, 5)}, "ABCD"[rng.below(4)]);
                break;
            case 3:
            case 4:
                sgr(s, rng);
                break;
            case 5:
                csi(s, {rng.below(3)}, 'K');
                break;
            case 6:
                csi(s, {1, 4, 30 + rng.below(8)}, 'm');
                break;
            case 7:
                s += "\x1b[H";
                break;
            case 8:
                if (rng.below(50) == 0)
                    s += "\x1b[J";
                else
                    csi(s, {rng.range(1, 3)}, 'C');
                break;
            default:
                s.push_back(static_cast<char>('a' + rng.below(26)));
                break;
        }
    }
    s.resize(size);
    return s;
}

enum Input { kPlain, kColoured, kDense };
const char* const kInputNames[] = {"plain", "coloured", "dense_csi"};

// Generated once per process, on first use.
const std::string& input(Input which) {
    static std::unique_ptr<std::string> inputs[3];
    if (!inputs[which]) {
        switch (which) {
            case kPlain:
                inputs[which] = std::make_unique<std::string>(plainText(gInputBytes));
                break;
            case kColoured:
                inputs[which] = std::make_unique<std::string>(colouredText(gInputBytes));
                break;
            case kDense:
                inputs[which] = std::make_unique<std::string>(denseCsi(gInputBytes));
                break;
        }
    }
    return *inputs[which];
}

// One side of the comparison: feeds a whole input in chunks, keeping its state between passes.
using Feed = std::function<void(const std::string&)>;

Feed orvantaFeed(int type) {
    auto entry = std::make_shared<orv::book::SessionEntry>();
    entry->terminal_type = static_cast<int16_t>(type);
    entry->ext.charset = orv::book::Charset::Windows1252;  // the single-byte cells
    auto out = std::make_shared<orv::net::NullHostOutput>();
    auto terminal = std::make_shared<orv::term::Terminal>(*entry, *out, 3000);
    return [entry, out, terminal](const std::string& data) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
        for (std::size_t at = 0; at < data.size(); at += kChunk)
            terminal->receive(std::span(bytes + at, std::min(kChunk, data.size() - at)));
        benchmark::DoNotOptimize(terminal->screen().cursorCol);
        terminal->screen().damage().clear();
    };
}

#ifdef ORVANTA_HAVE_VTERM
Feed libvtermFeed() {
    std::shared_ptr<VTerm> vt(vterm_new(24, 80), vterm_free);
    vterm_set_utf8(vt.get(), 0);
    vterm_screen_reset(vterm_obtain_screen(vt.get()), 1);
    return [vt](const std::string& data) {
        for (std::size_t at = 0; at < data.size(); at += kChunk)
            vterm_input_write(vt.get(), data.data() + at, std::min(kChunk, data.size() - at));
        benchmark::ClobberMemory();
    };
}
#endif

void BM_Orvanta(benchmark::State& state) {
    const auto which = static_cast<Input>(state.range(0));
    const int type = static_cast<int>(state.range(1));
    const std::string& data = input(which);
    const Feed feed = orvantaFeed(type);
    for (auto _ : state) feed(data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.SetLabel(std::string(kInputNames[which]) + (type == 2 ? " ansi-color" : " vt100"));
}

#ifdef ORVANTA_HAVE_VTERM
void BM_Libvterm(benchmark::State& state) {
    const auto which = static_cast<Input>(state.range(0));
    const std::string& data = input(which);
    const Feed feed = libvtermFeed();
    for (auto _ : state) feed(data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.SetLabel(kInputNames[which]);
}
#endif

void inputs(benchmark::internal::Benchmark* b, bool withType) {
    for (int which : {kPlain, kColoured, kDense}) {
        if (withType) {
            b->Args({which, 4});
            b->Args({which, 2});
        } else {
            b->Args({which});
        }
    }
    b->Unit(benchmark::kMillisecond)->MinTime(2.0);  // one pass is noisy on a shared machine
}

BENCHMARK(BM_Orvanta)->Apply([](benchmark::internal::Benchmark* b) { inputs(b, true); });
#ifdef ORVANTA_HAVE_VTERM
BENCHMARK(BM_Libvterm)->Apply([](benchmark::internal::Benchmark* b) { inputs(b, false); });
#endif

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The summary table: per input, each side in turn for gRounds rounds; the fastest pass counts.
void printSummary() {
    std::printf(
        "\nInput size: %zu MB each, fed in %zu-byte chunks; best of %d interleaved passes, per CPU "
        "second\n",
        gInputBytes >> 20, kChunk, gRounds);
    std::printf("%-10s %14s %14s %14s %10s %10s\n", "input", "vt100 MB/s", "ansi MB/s",
                "libvterm MB/s", "vt100/lv", "ansi/lv");
    for (Input which : {kPlain, kColoured, kDense}) {
        const std::string& data = input(which);
        std::vector<Feed> feeds = {orvantaFeed(4), orvantaFeed(2)};
#ifdef ORVANTA_HAVE_VTERM
        feeds.push_back(libvtermFeed());
#endif
        std::vector<double> best(feeds.size(), 0.0);
        for (int round = 0; round < gRounds; ++round) {
            for (std::size_t f = 0; f < feeds.size(); ++f) {
                const double start = cpuSeconds();
                feeds[f](data);
                const double seconds = cpuSeconds() - start;
                if (seconds > 0)
                    best[f] = std::max(best[f], static_cast<double>(data.size()) / 1e6 / seconds);
            }
        }
        const double lv = best.size() > 2 ? best[2] : 0.0;
        std::printf("%-10s %14.1f %14.1f %14.1f %10.2f %10.2f\n", kInputNames[which], best[0],
                    best[1], lv, lv > 0 ? best[0] / lv : 0.0, lv > 0 ? best[1] / lv : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--input_mb=", 11) == 0)
            gInputBytes = static_cast<std::size_t>(std::max(1, std::atoi(argv[i] + 11))) << 20;
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            gRounds = std::max(0, std::atoi(argv[i] + 9));
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (gRounds > 0) printSummary();
    const orv::term::ScreenModel model(3000, 24, 80);
    std::printf("ScreenModel memory, 3000-line ring: %zu bytes (%.2f MB)\n", model.memoryBytes(),
                static_cast<double>(model.memoryBytes()) / (1 << 20));
    benchmark::Shutdown();
    return 0;
}
