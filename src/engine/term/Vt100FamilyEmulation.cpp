#include "term/Vt100FamilyEmulation.h"

#include <algorithm>
#include <cstring>

#include "term/Emulations.h"
#include "term/Terminal.h"

namespace orv::term {

namespace {
constexpr uint8_t kEsc = 27;
constexpr uint8_t kSt = 156;
}  // namespace

bool Vt100FamilyEmulation::lineDrawingAllowed() const { return t_.type() != kVt100Color; }

void Vt100FamilyEmulation::answer(Vt100Request request) {
    // A cursor waiting to wrap reports the last column, not one beyond the screen.
    const ScreenModel& s = t_.screen();
    const int column = std::min(s.cursorCol, s.columns() - 1) + 1;
    std::string text =
        vt100Answer(request, t_.type(), t_.modes().eightBitControls, s.cursorRow + 1, column);
    if (!text.empty()) t_.reply(text);
}

namespace {
// The final bytes that call the parser, as a table: this is asked for every byte of a sequence.
struct FinalTable {
    bool final[256] = {};
    constexpr FinalTable() {
        for (const char* f = "@ABCDEFGJKLMXZcfhilmnqrsu}~HP"; *f; ++f)
            final[static_cast<uint8_t>(*f)] = true;
    }
};
constexpr FinalTable kFinals;
}  // namespace

bool Vt100FamilyEmulation::isParserFinal(uint8_t b) const {
    return kFinals.final[b] || extraFinal(b);
}

void Vt100FamilyEmulation::endSequence() { t_.seq().end(); }

// Called with b already appended; decides whether the sequence is complete.
void Vt100FamilyEmulation::collect(uint8_t b) {
    SequenceBuffer& seq = t_.seq();
    if (b < 27 || b > 126) return;  // stays in the buffer, examined by nobody
    if (b == kEsc) {
        seq.start();
        return;
    }
    const int k = seq.count - 1;
    const uint8_t intro = seq.bytes[1];
    // ESC # and one more byte always end: the line-size forms do nothing, ESC # 8 is the
    // alignment pattern. Host text that follows is never swallowed.
    if (k == 2 && intro == '#') {
        if (b == '8') screenAlignment();
        endSequence();
        return;
    }
    switch (b) {
        case '0':
            if (k == 2 && (intro == '(' || intro == ')')) {  // SCS: line drawing into G0 / G1
                if (lineDrawingAllowed())
                    (intro == '(' ? t_.modes().g0LineDrawing : t_.modes().g1LineDrawing) = true;
                endSequence();
                return;
            }
            if (k == 2 && std::strchr("*+-./", intro)) {  // other character-set designations
                endSequence();
                return;
            }
            return;  // a parameter digit
        case '7':
            if (k == 1) {  // DECSC
                saveCursor(savedEsc_);
                endSequence();
            }
            return;
        case '8':
            if (k == 1) {  // DECRC
                restoreCursor(savedEsc_);
                endSequence();
            }
            return;
        case '=':  // DECKPAM
        case '>':  // DECKPNM
            // Only right after ESC: inside a CSI they are private parameter bytes (ESC [ > c must
            // not end early and leave its "c" on the screen).
            if (k == 1) {
                t_.setKeypadApplication(b == '=');
                endSequence();
            }
            return;
        case '\\':  // ST
        case '<':
        case 'g':
        case 'o':
        case 'p':
        case 'w':
        case 'y':
        case '|':
            endSequence();
            return;
        default:
            break;
    }
    if (b == 'H' && k == 1) {  // HTS: tab stops cannot be set
        endSequence();
        return;
    }
    if ((b == 'H' || b == 'P') && intro == 'P') {  // DCS
        openDeviceControl();
        return;
    }
    if (isParserFinal(b)) {
        parse();
        endSequence();
    }
}

// The "[" after ESC and the digits and ";" of a CSI only wait in the buffer; a parser final byte
// then ends the CSI as collect() would (inside a CSI no special case of collect() applies to it).
std::size_t Vt100FamilyEmulation::collectRun(SequenceBuffer& seq, const uint8_t* p, std::size_t n) {
    if (seq.deviceControl || n == 0 || seq.count < 1) return 0;
    uint8_t* out = seq.bytes.data();
    int count = seq.count;
    if (count == 1 && p[0] == '[') {
        if (const std::size_t taken = directCsiRun(p + 1, n - 1)) return taken + 1;
    } else if (count == 2 && out[1] == '[') {
        if (const std::size_t taken = directCsiRun(p, n)) return taken;
    }
    std::size_t i = 0;
    if (count == 1 && p[0] == '[')
        out[count++] = p[i++];
    else if (count < 2 || out[1] != '[')
        return 0;
    for (; i < n; ++i) {
        const uint8_t b = p[i];
        if (static_cast<unsigned>(b - '0') > 9u && b != ';') break;
        out[count++] = b;
    }
    const bool ends = i < n && isParserFinal(p[i]);
    if (ends) out[count++] = p[i++];
    out[count] = 0;
    seq.count = count;
    if (ends) {
        parse();
        endSequence();
    }
    return i;
}

void Vt100FamilyEmulation::openDeviceControl() { t_.seq().deviceControl = true; }

void Vt100FamilyEmulation::closeDeviceControl() {
    SequenceBuffer& seq = t_.seq();
    seq.deviceControl = false;
    seq.end();
}

// Inside a device-control string every byte is consumed; ST or ESC \ closes it (CAN, CR and a
// full buffer are handled by the dispatcher). User-defined key definitions are not kept.
void Vt100FamilyEmulation::deviceControlByte(uint8_t b) {
    const SequenceBuffer& seq = t_.seq();
    if (b == kSt || (b == '\\' && seq.count >= 2 && seq.bytes[seq.count - 2] == kEsc))
        closeDeviceControl();
}

void Vt100FamilyEmulation::endDeviceControl() { closeDeviceControl(); }

void Vt100FamilyEmulation::startWith(uint8_t letter) {
    SequenceBuffer& seq = t_.seq();
    seq.start();
    seq.bytes[1] = letter;
    seq.count = 2;
    collect(letter);
}

// VT220/VT320 8-bit controls, as their 7-bit equivalents.
void Vt100FamilyEmulation::translateC1(uint8_t b) {
    SequenceBuffer& seq = t_.seq();
    switch (b) {
        case 132:
            startWith('D');
            return;  // IND
        case 133:
            startWith('E');
            return;  // NEL
        case 136:
            startWith('H');
            return;  // HTS
        case 141:
            startWith('M');
            return;  // RI
        case 142:
            startWith('N');
            return;  // SS2
        case 143:
            return;  // SS3: no effect
        case 144:
            startWith('P');
            return;  // DCS
        case 155:    // CSI
            seq.start();
            seq.bytes[1] = '[';
            seq.count = 2;
            return;
        case 156:
            closeDeviceControl();
            return;  // ST
        default:
            // Any other C1 control abandons what was being collected, device-control string
            // included.
            closeDeviceControl();
            return;
    }
}

void Vt100FamilyEmulation::reset() {
    TerminalModes& m = t_.modes();
    m.bold = false;
    m.reverse = false;
    t_.screen().currentAttr = 0x70;
    if (t_.type() != kVt220 && t_.type() != kVt320) m.eightBitControls = false;
    if (t_.printer().controllerOn()) t_.printer().endPrinterController();
}

void Vt100FamilyEmulation::saveCursor(SavedCursor& slot) {
    slot.row = t_.screen().cursorRow;
    slot.col = t_.screen().cursorCol;
}

// The saved column may be the deferred-wrap position; both are kept inside the current screen.
void Vt100FamilyEmulation::restoreCursor(const SavedCursor& slot) {
    ScreenModel& s = t_.screen();
    s.cursorRow = std::clamp(slot.row, 0, s.rows() - 1);
    s.cursorCol = std::clamp(slot.col, 0, s.columns());
}

// DECALN: every cell of the screen shows "E".
void Vt100FamilyEmulation::screenAlignment() {
    ScreenModel& s = t_.screen();
    for (int r = 0; r < s.rows(); ++r) {
        ScreenLine& line = s.rowLine(r);
        uint8_t* attrs = s.rowAttrs(r);
        std::fill_n(line.text.begin(), s.columns(), uint8_t('E'));
        std::fill_n(attrs, s.columns(), uint8_t(0x70));
        line.length = static_cast<int16_t>(std::max<int>(line.length, s.columns()));
    }
    s.damage().markAll();
}

std::unique_ptr<Emulation> makeVt100Family(Terminal& t) {
    return std::make_unique<Vt100FamilyEmulation>(t);
}

}  // namespace orv::term
