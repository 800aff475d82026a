#pragma once
// The VT100 family (types 2, 4, 5, 6, 7): the collector that decides when a sequence is complete,
// the parser that carries it out on the screen model, the C1 translation of VT220/VT320 and the
// device-control strings. SCO-ANSI derives from it and changes only what differs.

#include <cstdint>

#include "term/Emulation.h"
#include "term/Vt100Answers.h"

namespace orv::term {

class SequenceText;
struct SgrState;

class Vt100FamilyEmulation : public Emulation {
  public:
    explicit Vt100FamilyEmulation(Terminal& t) : Emulation(t) {}

    void collect(uint8_t b) override;
    std::size_t collectRun(SequenceBuffer& seq, const uint8_t* p, std::size_t n) override;
    void deviceControlByte(uint8_t b) override;
    void translateC1(uint8_t b) override;
    void endDeviceControl() override;
    void reset() override;

  protected:
    // Final bytes beyond the family's own that end a sequence and call the parser.
    virtual bool extraFinal(uint8_t) const { return false; }
    // Carries out a final byte the family does not know; returns false when unknown.
    virtual bool parseExtra(const SequenceText&) { return false; }
    virtual bool lineDrawingAllowed() const;
    // Sends the answer to a request, if this type gives one.
    void answer(Vt100Request request);

    // Screen operations shared with SCO-ANSI.
    void index();
    void reverseIndex();

  private:
    struct SavedCursor {
        int row = 0;
        int col = 0;
    };

    bool isParserFinal(uint8_t b) const;
    void endSequence();
    std::size_t directCsi(const uint8_t* p, std::size_t n);
    std::size_t directCsiRun(const uint8_t* p, std::size_t n);
    void openDeviceControl();
    void closeDeviceControl();
    void startWith(uint8_t letter);
    void screenAlignment();
    void saveCursor(SavedCursor& slot);
    void restoreCursor(const SavedCursor& slot);

    // Parser (Vt100Parser.cpp).
    void parse();
    void cursorDownOrScs(const SequenceText& s);
    void cursorForward(int n);  // in Vt100DirectCsi.cpp, with the direct reading
    void indexOrCursorBack(const SequenceText& s);
    void cursorPosition(const SequenceText& s);
    void deviceStatus(const SequenceText& s);
    void scrollRegion(const SequenceText& s);
    void setMode(const SequenceText& s, bool on);
    void setOneMode(bool dec, int mode, bool on);
    static bool isDeviceAttributesRequest(const SequenceText& s);
    void selectGraphicRendition(const SequenceText& s);
    void applyGraphicRendition(const int* numbers, int count);
    void plainGraphicRendition();
    void finishGraphicRendition(const SgrState& st);
    void printerController(const SequenceText& s);
    void selectCharacterAttribute(const SequenceText& s);
    void nextLine();

    // Erasing and editing (Vt100Editing.cpp).
    int eraseParameter(const SequenceText& s) const;
    void eraseInDisplay(int parameter);
    void eraseInLine(int parameter);  // in Vt100DirectCsi.cpp, with the direct reading
    void insertLines(int n);
    void deleteLines(int n);
    void deleteCharacters(int n);
    void insertCharacters(int n);
    void eraseCharacters(int n);

    SavedCursor savedEsc_;  // ESC 7 / ESC 8
    SavedCursor savedCsi_;  // CSI s / CSI u
};

}  // namespace orv::term
