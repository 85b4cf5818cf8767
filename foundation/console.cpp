// console.cpp - the developer console's grid, cursor, scrolling and console.txt log.
#include "foundation/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/formatargs.h"
#include "platform/platform.h"

namespace {

// Writes formatted messages into a fixed character grid through a wrapping cursor and, while the
// flag is set, appends them to a log file. One mutex covers both: consolePrintf holds it across
// putChar, scroll and the file write, and those two members take no lock themselves.
constexpr int MESSAGE_SIZE = 4096;
const char* const LOG_NAME = "console.txt";

std::mutex sConsoleMutex;   // before sConsole: its construction clears the grid under the lock

CConsole sConsole(40, 32, 1, 1);

} // namespace

CConsoleLock::CConsoleLock() { sConsoleMutex.lock(); }

CConsoleLock::~CConsoleLock() { sConsoleMutex.unlock(); }

CConsole* const gConsole = &sConsole;
int32_t& logConsoleFlag = sConsole.logFlag;

CConsole::CConsole(int widthValue, int heightValue, int xValue, int yValue) {
    width = std::clamp(widthValue, 1, CONSOLE_MAX_WIDTH);
    height = std::clamp(heightValue, 1, CONSOLE_MAX_HEIGHT);
    x = xValue > 0 ? xValue : 1;
    y = yValue > 0 ? yValue : 1;
    consoleOpenLog(this);
    logFlag = 0;
}

void CConsole::putChar(char c) {
    if (c != '\n') {
        text[line][column] = c;
        if (c == 0) return;
        // Wraps as soon as the last cell is filled: at width 40 the 40th character sends the
        // cursor to column 0 of the next line, so it never rests outside the grid.
        if (++column < width) return;
    }
    column = 0;
    if (++line < height) return;
    line = height - 1;
    scroll();
}

void CConsole::scroll() {
    for (int row = 1; row < height; ++row) std::memcpy(text[row - 1], text[row], size_t(width));
    std::memset(text[height - 1], 0, size_t(width));
}

void consoleOpenLog(CConsole* console) {
    // The mutex is not recursive, so consoleOpenLog must not be called with the lock held.
    CConsoleLock lock;
    std::memset(console->text, 0, sizeof console->text);
    console->line = 0;
    console->column = 0;
    removeFile(plat::programFile(LOG_NAME));
}

int consolePrintf(CConsole* console, const char* format, ...) {
    FORMAT_ARGS(message, MESSAGE_SIZE, format);

    // The grid and the log file together, so that lines of two threads never interleave.
    CConsoleLock lock;
    for (const char* p = message; *p; ++p) console->putChar(*p);
    // Ends the text at the cursor; putChar leaves column below width, so the index stays in range.
    console->text[console->line][console->column] = 0;

    if (!console->logFlag) return 0;
    std::FILE* log = DEBUG_FOPEN(plat::programFile(LOG_NAME), "a");
    if (!log) return 0;
    std::fputs(message, log);
    return DEBUG_FCLOSE(log);
}
