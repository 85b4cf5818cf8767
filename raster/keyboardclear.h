// keyboardclear.h - emptying every kind of pending input before a prompt or a wait, and a
// menu's choice read after it.
#pragma once

// Empties the character queue and the held mouse buttons and clears the key-down table; then,
// until the clock's whole-tick counter (ticks >> 16, about 1/18 s) changes, keeps emptying the
// queue; then empties and clears everything once more.
void clearKeyboard();
// A menu's choice: empties pending input (clearKeyboard), then waits for the next character,
// upper-cased (getKeyUpper). Returns 0 for Escape (27) and when the program is quitting.
int readMenuChoice();
