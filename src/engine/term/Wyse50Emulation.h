#pragma once
// Wyse50 clear screen, shared by ESC * / ESC + and the SUB control the dispatcher handles.

namespace orv::term {

class Terminal;

// Cursor to row 0, column 0; the screen goes into the history (a new bottom line rows times) and
// every row is erased from column 0.
void wyseClearScreen(Terminal& t);

}  // namespace orv::term
