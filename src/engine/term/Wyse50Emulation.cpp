#include "term/Emulations.h"

namespace orv::term {

// Not built yet: the dispatcher treats a missing emulation as one that collects nothing.
std::unique_ptr<Emulation> makeWyse50(Terminal&) { return nullptr; }

}  // namespace orv::term
