#pragma once
// Factories of the emulation families; the terminal creates one of each.

#include <memory>

#include "term/Emulation.h"

namespace orv::term {

std::unique_ptr<Emulation> makeVt100Family(Terminal& t);  // types 2, 4, 5, 6, 7
std::unique_ptr<Emulation> makeScoAnsi(Terminal& t);      // type 9
std::unique_ptr<Emulation> makeVt52(Terminal& t);         // type 3
std::unique_ptr<Emulation> makeWyse50(Terminal& t);       // type 8
std::unique_ptr<Emulation> makeIbm3151(Terminal& t);      // type 10

}  // namespace orv::term
