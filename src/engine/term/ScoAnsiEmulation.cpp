// SCO-ANSI: the VT100 family with S and T as final bytes (scroll the region by one line) and no
// device-attributes answer (the answer table gives none for this type).
#include "term/Emulations.h"
#include "term/SequenceText.h"
#include "term/Terminal.h"
#include "term/Vt100FamilyEmulation.h"

namespace orv::term {

namespace {

class ScoAnsiEmulation final : public Vt100FamilyEmulation {
  public:
    using Vt100FamilyEmulation::Vt100FamilyEmulation;

  protected:
    bool extraFinal(uint8_t b) const override { return b == 'S' || b == 'T'; }
    bool lineDrawingAllowed() const override { return true; }

    // A count before S or T is ignored: always one line; the cursor stays.
    bool parseExtra(const SequenceText& s) override {
        ScreenModel& scr = t_.screen();
        if (s.finalByte() == 'S')  // SU
            scr.scrollRegionUp();
        else if (s.finalByte() == 'T')  // SD
            scr.scrollRegionDown();
        else
            return false;
        scr.damage().markAll();
        return true;
    }
};

}  // namespace

std::unique_ptr<Emulation> makeScoAnsi(Terminal& t) {
    return std::make_unique<ScoAnsiEmulation>(t);
}

}  // namespace orv::term
