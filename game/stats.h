// stats.h - the statistics screens between levels and at the end of a mission, and the rolling
// credits (CGame::showLevelStats, CGame::showMissionStats, CGame::rollCredits, game/game.h): the
// time format and the reader of the credits file "credits.txt" (folder "data"). Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

constexpr int CREDIT_LINE_SIZE = 256;  // bytes of a credit line (255 characters and the NUL)
constexpr int MAX_CREDIT_LINES = 1024; // lines read at most
constexpr int CREDIT_COLOUR = 248;     // a plain line
constexpr int CREDIT_BOLD_COLOUR = 2;  // a line that started with "\b"
constexpr float CREDITS_SPEED = 32.0f; // pixels a second
constexpr float TO_BE_CONTINUED_SECONDS = 5.0f;

// One credit line: its text without the leading backslash pair, and its colour.
struct SCreditLine {
    char text[CREDIT_LINE_SIZE];
    int colour;
};
using CreditLines = std::vector<std::unique_ptr<SCreditLine>>;

// Seconds as "hh:mm:ss.hh" with two newlines ("%2d:%2d:%2d.%2d\n\n", every blank made 0), into
// out (size bytes): 3725.5 gives "01:02:05.50\n\n".
void formatStatsTime(float seconds, char* out, size_t size);

// Reads the credit lines of data\credits.txt into lines (emptied first): one line per text line
// (a longer line keeps its first 255 characters), until the end of the file, the line "end" or
// 1024 lines. "\b" first: colour 2 without the pair; a backslash and any other character first:
// colour 248 without the pair; otherwise colour 248. 0 when the file cannot be opened, else 1.
// A line that cannot be allocated is fatal "CGame::rollCredits - Out of memory".
int readCreditLines(CreditLines& lines);
