// console.h - the developer console: a scrolling grid of characters that the game loop draws
// over the frame, copied to console.txt (in the program folder) while logging is on.
//
// One console exists for the whole run (40 columns, 32 lines, at screen position (1, 1)),
// reached through gConsole. The sound thread prints on it too: consolePrintf and CConsole::draw
// hold the console lock (CConsoleLock) while they touch a console's grid; the other members are
// for the main thread.
#pragma once

#include <cstdint>

constexpr int CONSOLE_MAX_WIDTH = 80;
constexpr int CONSOLE_MAX_HEIGHT = 50;

class CConsole {
public:
    // Stores the size (clamped to 1..80 columns and 1..50 lines) and the screen position of the
    // top-left character cell (values of 0 or less become 1), clears the console (which deletes
    // console.txt) and switches logging off.
    CConsole(int width, int height, int x, int y);

    // Stores a character at the cursor and advances it; '\n' or a full line moves to the next
    // line, and a line break on the last line scrolls. A 0 is stored without moving the cursor.
    void putChar(char c);
    // Moves every line up by one and clears the last.
    void scroll();
    // Draws the grid (small screen font, 7 x 11 pixel cells, colour 248) with a frame one pixel
    // outside it. Defined with the screen's 2D primitives.
    void draw();

    int32_t logFlag;   // non-zero: every message is also appended to console.txt
    char text[CONSOLE_MAX_HEIGHT][CONSOLE_MAX_WIDTH];   // a 0 byte ends a line's text
    int32_t line;      // cursor line, 0 = top
    int32_t column;    // cursor column
    int32_t width;     // columns in use
    int32_t height;    // lines in use
    int32_t x, y;      // screen position of the top-left character cell
};

// Held while a console's grid is written or drawn (one lock for every console; not recursive).
class CConsoleLock {
public:
    CConsoleLock();
    ~CConsoleLock();
    CConsoleLock(const CConsoleLock&) = delete;
    CConsoleLock& operator=(const CConsoleLock&) = delete;
};

// The program's console.
extern CConsole* const gConsole;
// The console's log flag, bound to the settings key logConsoleFlag (section Debug).
extern int32_t& logConsoleFlag;

// Clears the grid, puts the cursor at the top left and deletes console.txt.
void consoleOpenLog(CConsole* console);
// Formats a message (at most 4,095 characters are kept), writes it to the grid and, while
// logging is on, appends it as it is to console.txt. Returns the close result of the log file,
// or 0 (also when the log does not open: the message is then lost from the file only).
int consolePrintf(CConsole* console, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
