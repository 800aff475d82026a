// Runs the terminal text fixtures (tests/fixtures/term/*.test). Every case runs three times: each
// push whole, one byte at a time, and split at random points, so that no state may depend on how
// the host's bytes were cut into batches.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "net/HostOutput.h"
#include "term/ScreenDump.h"
#include "term/Terminal.h"
#include "term/Utf8Text.h"

namespace fs = std::filesystem;
using orv::book::SessionEntry;
using orv::net::RecordingHostOutput;
using orv::term::Terminal;
using Bytes = std::vector<uint8_t>;

namespace {

// One directive line of a fixture after its case line. The words stop at the first double quote,
// so anything after the closing quote is ignored. hasText tells an explicit "" apart from a line
// with no string at all, and line is the source line number used in failure messages.
struct Step {
    int line = 0;
    std::string op;  // set, push, row, cursor, attr, reply, noreply, history, held, mode
    std::vector<std::string> words;  // the unquoted words after op
    Bytes text;                      // the decoded quoted string, when there is one
    bool hasText = false;
};

// The steps of one case: every directive from a "case NAME" line up to the next case line or the
// end of the file.
struct Case {
    std::string name;
    int line = 0;
    std::vector<Step> steps;
};

// Wraps escaped cells in quotes for failure messages, so control bytes on either side of a
// comparison read as escapes rather than raw bytes.
std::string show(const Bytes& b) { return "\"" + orv::term::escapeCells(b) + "\""; }

// Gives 0..15 for a hex character of either case and -1 for anything else; the caller treats -1 as
// a malformed escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the quoted string starting at s[i] == '"'; returns false on a malformed string.
bool decodeQuoted(const std::string& s, size_t i, Bytes& out, std::string& error) {
    // Starts just past the opening quote and succeeds at the first unescaped quote. Text after
    // that quote is never looked at.
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return true;
        if (c != '\\') {
            out.push_back(static_cast<uint8_t>(c));
            continue;
        }
        // A backslash as the line's last character leaves the loop and is reported as an
        // unterminated string.
        if (++i >= s.size()) break;
        switch (s[i]) {
            case 'e':
                out.push_back(27);
                break;
            case 'r':
                out.push_back(13);
                break;
            case 'n':
                out.push_back(10);
                break;
            case 't':
                out.push_back(9);
                break;
            case 'b':
                out.push_back(8);
                break;
            case '0':
                out.push_back(0);
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '"':
                out.push_back('"');
                break;
            // Exactly two hex digits must follow: "\x1b" gives 1*16+11 = 27. The bounds test keeps
            // both digit reads inside the line, so a line cut off after \x is reported as a bad
            // escape.
            case 'x': {
                int hi = i + 2 < s.size() ? hexDigit(s[i + 1]) : -1;
                int lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    error = "bad \\x escape";
                    return false;
                }
                out.push_back(static_cast<uint8_t>(hi * 16 + lo));
                // Skips both digits; the loop's ++i then moves past the second one.
                i += 2;
                break;
            }
            // Any other escape letter rejects the whole file rather than passing the character
            // through.
            default:
                error = std::string("unknown escape \\") + s[i];
                return false;
        }
    }
    error = "unterminated string";
    return false;
}

// Reads the file line by line into cases. Blank lines and lines whose first non-blank character is
// '#' are skipped. On any error it returns an empty list and sets error to "file:line: reason", or
// to "cannot read" when the file will not open.
std::vector<Case> parseFile(const fs::path& path, std::string& error) {
    std::vector<Case> cases;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return cases;
    }
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        // Drops a trailing CR so a file with CRLF endings parses the same as one with LF endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // Only a '#' at the start of the text makes a comment; a '#' later on the line is an
        // ordinary word.
        if (first == std::string::npos || line[first] == '#') continue;
        Step st;
        st.line = no;
        const size_t quote = line.find('"', first);
        std::istringstream words(
            line.substr(first, quote == std::string::npos ? std::string::npos : quote - first));
        words >> st.op;
        for (std::string w; words >> w;) st.words.push_back(w);
        if (quote != std::string::npos) {
            st.hasText = true;
            std::string e;
            if (!decodeQuoted(line, quote, st.text, e)) {
                error = path.filename().string() + ":" + std::to_string(no) + ": " + e;
                return {};
            }
        }
        // A case line opens a new case and is not itself a step. Its first word is the name, and
        // "?" stands in when the name is missing.
        if (st.op == "case") {
            cases.push_back({st.words.empty() ? "?" : st.words[0], no, {}});
            continue;
        }
        // Every directive must belong to a case; a directive before the first case fails the file.
        if (cases.empty()) {
            error =
                path.filename().string() + ":" + std::to_string(no) + ": directive before any case";
            return {};
        }
        cases.back().steps.push_back(std::move(st));
    }
    return cases;
}

// How a push's bytes are cut before feeding: all in one call, one byte per call, or in pieces of
// random length.
enum class Feeding { Whole, ByteByByte, RandomSplits };
// Label used in failure messages. The final return is reached only for a value outside the three
// enumerators.
const char* feedingName(Feeding f) {
    switch (f) {
        case Feeding::Whole:
            return "whole";
        case Feeding::ByteByByte:
            return "byte by byte";
        case Feeding::RandomSplits:
            return "random splits";
    }
    return "";
}

// Looks up a TerminalModes flag by its fixture name through a table of member pointers. It returns
// false for an unknown name and leaves value untouched. activeSet is not a bool member, so it is
// read separately and counts as true when nonzero.
bool modeFlag(const orv::term::TerminalModes& m, const std::string& name, bool& value) {
    struct Named {
        const char* name;
        bool orv::term::TerminalModes::*flag;
    };
    // Built once on first use; each entry pairs a fixture name with a pointer to a bool member.
    static const Named kFlags[] = {
        {"g0LineDrawing", &orv::term::TerminalModes::g0LineDrawing},
        {"g1LineDrawing", &orv::term::TerminalModes::g1LineDrawing},
        {"insertMode", &orv::term::TerminalModes::insertMode},
        {"autowrap", &orv::term::TerminalModes::autowrap},
        {"bold", &orv::term::TerminalModes::bold},
        {"reverse", &orv::term::TerminalModes::reverse},
        {"eightBitControls", &orv::term::TerminalModes::eightBitControls},
        {"selectiveErase", &orv::term::TerminalModes::selectiveErase},
        {"newlineMode", &orv::term::TerminalModes::newlineMode},
        {"cursorKeysApplication", &orv::term::TerminalModes::cursorKeysApplication},
        {"autoRepeat", &orv::term::TerminalModes::autoRepeat},
        {"keypadApplication", &orv::term::TerminalModes::keypadApplication},
    };
    if (name == "activeSet") {
        value = m.activeSet != 0;
        return true;
    }
    for (const Named& n : kFlags)
        if (name == n.name) {
            value = m.*(n.flag);
            return true;
        }
    return false;
}

// One run of one case; failures are reported with file:line, the case and the feeding.
class CaseRun {
  public:
    // case_ is held by reference, so the Case must outlive the run. The test body keeps its cases
    // vector alive across all three feedings.
    CaseRun(const std::string& file, const Case& c, Feeding f)
        : file_(file), case_(c), feeding_(f) {}

    // Each run reseeds with a fixed seed, so random splits repeat the same cuts from one test run
    // to the next. The one generator is shared by every push of the case, so successive pushes get
    // different cuts.
    void run() {
        std::mt19937 random(12345);
        for (const Step& st : case_.steps) {
            // Kept for where(), so each failure names the directive being run.
            step_ = &st;
            // Set steps before the first push or check only edit entry_ and scrollback_, because
            // the terminal does not exist yet. Later set steps also go through the live terminal's
            // setters.
            if (st.op == "set") {
                set(st);
            } else if (st.op == "push") {
                // Called for its side effect of creating the terminal; push and check then use
                // term_ directly.
                terminal();
                push(st.text, random);
            } else {
                terminal();
                check(st);
            }
        }
    }

  private:
    ::testing::AssertionResult where() const {
        // Builds the "file:line: case NAME (feeding): " prefix; fail uses only its message text.
        return ::testing::AssertionFailure()
               << file_ << ":" << step_->line << ": case " << case_.name << " ("
               << feedingName(feeding_) << "): ";
    }
    // Records a non-fatal failure and goes on. Callers write "return fail(...)" to skip the rest
    // of one check without stopping the case.
    void fail(const std::string& what) { ADD_FAILURE() << where().message() << what; }

    // Creates the Terminal from entry_, out_ and scrollback_ the first time it is needed. After
    // that, changes to entry_ reach it only through the setters that set() calls.
    Terminal& terminal() {
        if (!term_) {
            term_ = std::make_unique<Terminal>(entry_, out_, scrollback_);
        }
        return *term_;
    }

    // Parses word i with atoi. A missing word records a failure and yields 0; a non-numeric word
    // silently yields 0.
    int number(const Step& st, size_t i) {
        if (i >= st.words.size()) {
            fail("missing number");
            return 0;
        }
        return std::atoi(st.words[i].c_str());
    }

    // The first word names the setting and the second gives its value, which defaults to 1. So
    // "set autowrap" turns autowrap on, and "set autowrap 0" turns it off.
    void set(const Step& st) {
        if (st.words.empty()) return fail("set without a name");
        const std::string& what = st.words[0];
        const int v = st.words.size() > 1 ? std::atoi(st.words[1].c_str()) : 1;
        if (what == "type")
            entry_.terminal_type = static_cast<int16_t>(v);
        else if (what == "columns") {
            // The entry only records whether the width is 132, so any other value means not wide.
            // The live terminal receives the number as given.
            entry_.wide_columns = v == 132;
            if (term_) term_->setColumns(v);
        } else if (what == "rows") {
            entry_.term_height = static_cast<int16_t>(v);
            if (term_) term_->setTerminalHeight(v);
        } else if (what == "autowrap") {
            entry_.autowrap = static_cast<int16_t>(v);
            if (term_) term_->modes().autowrap = v != 0;
        } else if (what == "rlogin")
            entry_.login_protocol = 1;
        else if (what == "scroll_lock")
            entry_.scroll_lock = v;
        else if (what == "display_controls")
            entry_.display_controls = static_cast<int16_t>(v);
        else if (what == "strip_high_bit")
            entry_.strip_high_bit = v;
        else if (what == "scrollback")
            scrollback_ = v;
        else if (what == "keypad")
            entry_.keypad_application = static_cast<int16_t>(v);
        else if (what == "local_echo")
            entry_.local_echo = static_cast<int16_t>(v);
        else if (what == "binary")
            entry_.telnet_binary = static_cast<int16_t>(v);
        else if (what == "transfer_protocol")
            entry_.transfer_protocol = static_cast<int16_t>(v);
        else if (what == "charset") {
            // An unrecognised charset key records a failure, but applyCharset still runs on a live
            // terminal.
            entry_.ext.charset = orv::book::charsetFromKey(st.words.size() > 1 ? st.words[1] : "");
            if (!entry_.ext.charset) fail("unknown charset");
            if (term_) term_->applyCharset();
        } else if (what == "terminal_id")
            orv::book::setText(entry_.terminal_id, st.words.size() > 1 ? st.words[1] : "");
        else
            fail("unknown setting " + what);
    }

    // Feeds the bytes to the terminal in pieces until all are consumed. Whole feeds one piece,
    // ByteByByte feeds pieces of one byte, and RandomSplits draws each length uniformly from 1 to
    // the bytes left. For example, with 10 bytes a first draw of 4 leaves the next draw in 1..6.
    // An empty push feeds nothing.
    void push(const Bytes& bytes, std::mt19937& random) {
        std::span<const uint8_t> all(bytes);
        size_t at = 0;
        while (at < all.size()) {
            size_t n = all.size() - at;
            if (feeding_ == Feeding::ByteByByte) n = 1;
            if (feeding_ == Feeding::RandomSplits)
                n = std::uniform_int_distribution<size_t>(1, n)(random);
            // term_ is set here because run() calls terminal() just before push.
            term_->feed(all.subspan(at, n));
            at += n;
        }
    }

    // The meaningful cells of a line: its bytes, or in UTF-8 mode its characters as UTF-8.
    Bytes cells(int slot) const {
        // Reads the current model on each call, so the result reflects every byte fed so far.
        const auto& s = term_->screen();
        const auto& l = s.line(slot);
        // The length is clamped to 0..132 so a bad length can never read past the line's cells.
        const int n = std::clamp<int>(l.length, 0, 132);
        // In single-byte mode the raw cell bytes are returned. In UTF-8 mode each cell's text is
        // encoded, so one cell can contribute several bytes.
        if (!s.unicode()) return Bytes(l.text.begin(), l.text.begin() + n);
        Bytes out;
        for (int c = 0; c < n; ++c) {
            const std::string text = orv::term::toUtf8(s.cellText(slot, c));
            out.insert(out.end(), text.begin(), text.end());
        }
        return out;
    }

    // Compares one expectation with the terminal's state after all pushes so far. Row and history
    // indexes are 0-based, while the cursor is written 1-based.
    void check(const Step& st) {
        const auto& s = term_->screen();
        if (st.op == "row") {
            const int r = number(st, 0);
            if (r < 0 || r >= s.rows())
                return fail("row " + std::to_string(r) + " is off the screen");
            const Bytes actual = cells(s.slotOfRow(r));
            if (actual != st.text)
                fail("row " + std::to_string(r) + ": expected " + show(st.text) + ", actual " +
                     show(actual));
        } else if (st.op == "cursor") {
            const std::string want = st.words.empty() ? "" : st.words[0];
            // Builds a 1-based "row,col" string and compares it exactly with the fixture word:
            // cursorRow 0 and cursorCol 4 give "1,5". A padded word such as "01,5" never matches.
            const std::string got =
                std::to_string(s.cursorRow + 1) + "," + std::to_string(s.cursorCol + 1);
            if (want != got) fail("cursor: expected " + want + ", actual " + got);
        } else if (st.op == "attr") {
            const int r = number(st, 0), c = number(st, 1);
            // The expected attribute is read as hex without a prefix, so "attr 2 5 70" expects
            // 0x70. A word that is not hex makes std::stoi throw.
            const int want = st.words.size() > 2 ? std::stoi(st.words[2], nullptr, 16) : -1;
            // Columns are bounded by 132 whatever the current screen width.
            if (r < 0 || r >= s.rows() || c < 0 || c >= 132)
                return fail("attr cell off the screen");
            const int got = s.attrs(s.slotOfRow(r))[c];
            if (got != want) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "attr %d %d: expected %02x, actual %02x", r, c, want,
                              got);
                fail(buf);
            }
        } else if (st.op == "reply" || st.op == "noreply") {
            // Takes only the output written since the previous reply or noreply step and then
            // marks it seen. Each reply check therefore consumes what it compared, and noreply
            // expects nothing new.
            const Bytes got(out_.all.begin() + static_cast<long>(replySeen_), out_.all.end());
            replySeen_ = out_.all.size();
            const Bytes want = st.op == "reply" ? st.text : Bytes{};
            if (got != want) fail("reply: expected " + show(want) + ", actual " + show(got));
        } else if (st.op == "history") {
            const int i = number(st, 0);
            // Valid history indexes run from 0 to heldLines()-1.
            if (i < 0 || i >= s.heldLines())
                return fail("history " + std::to_string(i) + ": only " +
                            std::to_string(s.heldLines()) + " held");
            const Bytes actual = cells(s.heldSlot(i));
            if (actual != st.text)
                fail("history " + std::to_string(i) + ": expected " + show(st.text) + ", actual " +
                     show(actual));
        } else if (st.op == "held") {
            const int want = number(st, 0);
            if (s.heldLines() != want)
                fail("held: expected " + std::to_string(want) + ", actual " +
                     std::to_string(s.heldLines()));
        } else if (st.op == "mode") {
            bool value = false;
            // A missing or unknown mode name fails before any value is compared.
            if (st.words.empty() || !modeFlag(term_->modes(), st.words[0], value))
                return fail("unknown mode " + (st.words.empty() ? std::string() : st.words[0]));
            // The second word is the expected state, where any nonzero number means set.
            const bool want = number(st, 1) != 0;
            if (value != want)
                fail("mode " + st.words[0] + ": expected " + std::to_string(want) + ", actual " +
                     std::to_string(value));
        } else {
            fail("unknown directive " + st.op);
        }
    }

    std::string file_;
    // Refers to the Case owned by the test body; see the constructor.
    const Case& case_;
    Feeding feeding_;
    // Null until run() reaches the first step.
    const Step* step_ = nullptr;
    // The fixtures check bytes: they run in a single-byte set unless they ask for UTF-8.
    SessionEntry entry_ = [] {
        SessionEntry e;
        e.ext.charset = orv::book::Charset::Windows1252;
        return e;
    }();
    // Collects every byte the terminal writes back to the host; replySeen_ is an index into
    // out_.all.
    RecordingHostOutput out_;
    // Default scrollback, used unless a set step changes it before the terminal is built.
    int scrollback_ = 1000;
    // Null until the first step that is not a set.
    std::unique_ptr<Terminal> term_;
    size_t replySeen_ = 0;
};

// Lists the .test files in the term fixture directory by file name. The error_code overload makes
// a missing directory give an empty list instead of throwing.
std::vector<std::string> fixtureFiles() {
    std::vector<std::string> files;
    const fs::path dir = fs::path(ORVANTA_FIXTURE_DIR) / "term";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".test") files.push_back(e.path().filename().string());
    // Sorted because directory iteration order is unspecified, and the test instances should keep
    // a stable order.
    std::sort(files.begin(), files.end());
    return files;
}

// The parameter is a fixture file name, resolved relative to the term fixture directory.
class TermFixture : public ::testing::TestWithParam<std::string> {};

// A parse error or a file with no case stops this file's test. Every case then runs under all
// three feedings, each in a new CaseRun with its own terminal and recorded output.
TEST_P(TermFixture, AllCasesPassInEveryFeeding) {
    std::string error;
    const auto cases = parseFile(fs::path(ORVANTA_FIXTURE_DIR) / "term" / GetParam(), error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(cases.empty()) << GetParam() << " holds no case";
    for (const Case& c : cases)
        for (Feeding f : {Feeding::Whole, Feeding::ByteByByte, Feeding::RandomSplits})
            CaseRun(GetParam(), c, f).run();
}

// Names each instance after its file without the extension, with every non-alphanumeric character
// turned into '_': "vt52-erase.test" becomes "vt52_erase".
INSTANTIATE_TEST_SUITE_P(Files, TermFixture, ::testing::ValuesIn(fixtureFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param.substr(0, info.param.rfind('.'));
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
