#pragma once
// Screen edits shared by the one-letter emulations (VT52, Wyse50, IBM 3151). Each works on the
// cursor of the terminal's screen model and marks the rows it changes.

namespace orv::term {

class Terminal;

// Down one row, never below the bottom margin row (a cursor already below it stays).
void cursorDownToMargin(Terminal& t);
// Right one cell. With autowrap, a column past the last one continues at the start of the
// following rows, never below the bottom margin row. The column never passes 131, the last cell
// of a line: without autowrap the cursor may move on past the screen width, as text does.
void cursorForwardWrapping(Terminal& t);
// Erase to end of line from the cursor.
void eraseLineFromCursor(Terminal& t);
// Erase from the cursor to the end of the screen. At row 0, column 0 the screen is first pushed
// into the history pushAtHome times (0: never).
void eraseToEndOfScreen(Terminal& t, int pushAtHome);
// Cursor home, the whole screen pushed into the history, every row blank.
void clearScreenIntoHistory(Terminal& t);
// Insert or delete one line at the cursor row inside the scroll region.
void insertLineAtCursor(Terminal& t);
void deleteLineAtCursor(Terminal& t);
// Delete the character under the cursor: the rest of the line moves one cell left.
void deleteCharacter(Terminal& t);
// Insert one blank cell at the cursor: the rest of the line moves one cell right.
void insertBlankCell(Terminal& t);

}  // namespace orv::term
