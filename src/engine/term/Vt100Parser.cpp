// The VT100-family parser: carries out one complete sequence on the screen model.
#include <algorithm>
#include <cstring>

#include "term/SequenceText.h"
#include "term/Sgr.h"
#include "term/Terminal.h"
#include "term/Vt100FamilyEmulation.h"

namespace orv::term {

void Vt100FamilyEmulation::parse() {
    SequenceBuffer& seq = t_.seq();
    const SequenceText s(SequenceText::InPlace{}, seq.bytes.data(), seq.count);
    ScreenModel& scr = t_.screen();
    switch (s.finalByte()) {
        case 'A':  // CUU; the scroll region is not consulted
            scr.cursorUp(s.countOrOne());
            break;
        case 'B':  // CUD, or SCS back to ASCII
            cursorDownOrScs(s);
            break;
        case 'C':  // CUF
            cursorForward(s.countOrOne());
            break;
        case 'D':  // IND (ESC D) or CUB
            indexOrCursorBack(s);
            break;
        case 'J':  // ED
            eraseInDisplay(eraseParameter(s));
            break;
        case 'H':  // CUP
        case 'f':  // HVP
            cursorPosition(s);
            break;
        case 'm':  // SGR
            selectGraphicRendition(s);
            break;
        case 'n':  // DSR
            deviceStatus(s);
            break;
        case 'c':  // DA: ESC [ c and ESC [ 0 c are answered; ESC c (RIS) and ESC [ > c are not
            if (isDeviceAttributesRequest(s)) answer(Vt100Request::DeviceAttributes);
            break;
        case 'Z':  // DECID (and CSI Z)
            answer(Vt100Request::DeviceAttributes);
            break;
        case 'r':  // DECSTBM
            scrollRegion(s);
            break;
        case 'K':  // EL
            eraseInLine(eraseParameter(s));
            break;
        case 'h':  // SM
        case 'l':  // RM
            setMode(s, s.finalByte() == 'h');
            break;
        case 'P':  // DCH
            deleteCharacters(s.countOrOne());
            break;
        case 'L':  // IL; ESC L does nothing
            if (s.length() >= 2) insertLines(s.countOrOne());
            break;
        case 'M':  // RI (ESC M) or DL
            if (s.length() == 1)
                reverseIndex();
            else
                deleteLines(s.countOrOne());
            break;
        case 'E':  // NEL
            nextLine();
            break;
        case 's':  // SCOSC: second save slot
            saveCursor(savedCsi_);
            break;
        case 'u':  // SCORC
            restoreCursor(savedCsi_);
            break;
        case 'i':  // MC
            printerController(s);
            break;
        case 'F':  // S7C1T (ESC SP F); CSI … F is not implemented
            if (s.introducer() == ' ' && s.length() == 2) t_.modes().eightBitControls = false;
            break;
        case 'G':  // S8C1T (ESC SP G); CSI … G is not implemented
            if (s.introducer() == ' ' && s.length() == 2) t_.modes().eightBitControls = true;
            break;
        case '@':  // ICH
            insertCharacters(s.countOrOne());
            break;
        case 'X':  // ECH
            eraseCharacters(s.countOrOne());
            break;
        case 'q':  // DECSCA
            selectCharacterAttribute(s);
            break;
        default:
            parseExtra(s);
            break;
    }
}

void Vt100FamilyEmulation::cursorDownOrScs(const SequenceText& s) {
    ScreenModel& scr = t_.screen();
    if (s.length() >= 3) {
        scr.cursorDown(s.number(), scr.rows() - 1);
    } else if (s.length() == 2) {
        switch (s.introducer()) {
            case '[':
            case 'O':
                scr.cursorDown(1, scr.rows() - 1);
                break;
            case '(':
                t_.modes().g0LineDrawing = false;
                break;  // SCS G0 ASCII
            case ')':
                t_.modes().g1LineDrawing = false;
                break;  // SCS G1 ASCII
            default:
                break;
        }
    }
}

void Vt100FamilyEmulation::indexOrCursorBack(const SequenceText& s) {
    if (s.length() == 1)
        index();
    else
        t_.screen().cursorLeft(s.countOrOne());
}

void Vt100FamilyEmulation::index() {
    ScreenModel& scr = t_.screen();
    if (scr.cursorRow == scr.marginBottom - 1) {
        scr.scrollRegionUp();
        scr.damage().markAll();
    } else {
        scr.cursorDown(1, scr.rows() - 1);
    }
}

void Vt100FamilyEmulation::reverseIndex() {
    ScreenModel& scr = t_.screen();
    if (scr.cursorRow == scr.marginTop - 1) {
        scr.scrollRegionDown();
        scr.damage().markAll();
    } else {
        scr.cursorUp(1);
    }
}

void Vt100FamilyEmulation::nextLine() {
    t_.screen().cursorCol = 0;
    index();
}

// Absolute position: neither origin mode nor the scroll region applies.
void Vt100FamilyEmulation::cursorPosition(const SequenceText& s) {
    ScreenModel& scr = t_.screen();
    const NumberPair p = numberPair(s.parameters());
    const int row = std::clamp(p.first, 1, scr.rows());
    const int col = std::clamp(p.second, 1, scr.columns());
    scr.cursorRow = row - 1;
    scr.cursorCol = col - 1;
}

// No parameter or a single 0 (the same request); other numbers and a marker are not answered.
bool Vt100FamilyEmulation::isDeviceAttributesRequest(const SequenceText& s) {
    if (s.introducer() != '[') return false;
    for (const char* p = s.parameters(); *p != '\0'; ++p)
        if (*p != '0') return false;
    return true;
}

void Vt100FamilyEmulation::deviceStatus(const SequenceText& s) {
    const char* body = s.body();
    if (std::strcmp(body, "[5") == 0)
        answer(Vt100Request::Status);
    else if (std::strcmp(body, "[6") == 0)
        answer(Vt100Request::CursorPosition);
    else if (std::strcmp(body, "[?25") == 0)
        answer(Vt100Request::UserDefinedKeys);
}

// A margin not given or out of range falls back to the screen's edge. A top below the bottom would
// leave no region at all, so it gives the full screen. The cursor goes to the screen's home.
void Vt100FamilyEmulation::scrollRegion(const SequenceText& s) {
    ScreenModel& scr = t_.screen();
    const NumberPair p = numberPair(s.parameters());
    int top = p.first;
    int bottom = p.second;
    if (bottom < 1 || bottom > scr.rows()) bottom = scr.rows();
    if (top < 1 || top > scr.rows()) top = 1;
    if (top > bottom) {
        top = 1;
        bottom = scr.rows();
    }
    scr.marginTop = top;
    scr.marginBottom = bottom;
    scr.cursorRow = 0;
    scr.cursorCol = 0;
}

// SM / RM: each number of the list is read whole and acts only when it names a mode this family
// knows, with or without the "?" of the private modes; any other number, marker or an
// intermediate byte does nothing (ESC [ ? 1049 h is not ESC [ ? 1 h).
void Vt100FamilyEmulation::setMode(const SequenceText& s, bool on) {
    if (s.introducer() != '[') return;
    const bool dec = s.at(1) == '?';
    const char* p = s.parameters() + (dec ? 1 : 0);
    if (!isNumberList(p)) return;
    for (;;) {
        setOneMode(dec, leadingNumber(p), on);
        p = findSemicolon(p);
        if (!p) break;
        ++p;
    }
}

void Vt100FamilyEmulation::setOneMode(bool dec, int mode, bool on) {
    TerminalModes& m = t_.modes();
    if (dec) {
        switch (mode) {
            case 1:
                m.cursorKeysApplication = on;
                break;  // DECCKM
            case 3:
                t_.setColumns(on ? 132 : 80);
                break;  // DECCOLM: the width only, no clear
            case 7:
                m.autowrap = on;
                break;  // DECAWM
            case 8:
                m.autoRepeat = on;
                break;  // DECARM
            default:
                break;
        }
    } else {
        switch (mode) {
            case 4:
                m.insertMode = on;
                break;  // IRM
            case 20:
                m.newlineMode = on;
                break;  // LNM
            default:
                break;
        }
    }
}

// Every number writes its attribute into the cell under the cursor as well.
void Vt100FamilyEmulation::selectGraphicRendition(const SequenceText& s) {
    TerminalModes& m = t_.modes();
    ScreenModel& scr = t_.screen();
    if (!s.hasParameters()) {
        plainGraphicRendition();
        return;
    }
    SgrState st{scr.currentAttr, m.bold, m.reverse};
    for (const char* p = s.parameters();;) {
        int n = 0;
        for (; *p >= '0' && *p <= '9'; ++p) n = std::min(n * 10 + (*p - '0'), kMaxParameter);
        applySgr(st, n);
        p = findSemicolon(p);
        if (!p) break;
        ++p;
    }
    finishGraphicRendition(st);
}

// MC: ESC [ 5 i starts printer-controller mode when transparent printing is enabled; ESC [ 4 i
// ends a running one and prints what was captured.
void Vt100FamilyEmulation::printerController(const SequenceText& s) {
    PrinterHook& printer = t_.printer();
    const int n = s.number();
    if (n == 5 && printer.transparentPrintEnabled() && !printer.controllerOn())
        printer.beginPrinterController();
    else if (n == 4 && printer.controllerOn())
        printer.endPrinterController();
}

// DECSCA with the intermediate '"': 0, 2 or nothing allow the selective "?" erase forms, 1 ends it.
void Vt100FamilyEmulation::selectCharacterAttribute(const SequenceText& s) {
    if (s.length() < 2 || s.at(s.length() - 2) != '"') return;
    const int n = s.number();
    if (n == 1)
        t_.modes().selectiveErase = false;
    else if (n == 0 || n == 2)
        t_.modes().selectiveErase = true;
}

}  // namespace orv::term
