// console_test.cpp - the developer console: the grid, wrapping, scrolling and console.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/console.h"
#include "tests/support/testhome.h"

// Drives consoles through consolePrintf and reads the grid and cursor fields directly. The layout
// tests build their own CConsole objects, so they neither depend on the shared gConsole nor change
// it. The log tests do use gConsole, but in a child process: the parent removes or reads
// console.txt, and the child's exit code carries back what only the child can see.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// The length is bounded by the row's capacity, so a completely filled row without a terminating
// null is not read past its end.
std::string row(const CConsole& console, int line) {
    return std::string(console.text[line], strnlen(console.text[line], CONSOLE_MAX_WIDTH));
}

bool logExists() { return testhome::exists("console.txt"); }

} // namespace

TEST(ConsoleTest, TextWithoutANewlineContinuesTheLine) {
    CConsole console(40, 32, 1, 1);
    consolePrintf(&console, "abc");
    consolePrintf(&console, "%s", "def");
    EXPECT_EQ(row(console, 0), "abcdef");
    EXPECT_EQ(console.line, 0);
    EXPECT_EQ(console.column, 6);
    consolePrintf(&console, "\n%d", 42);
    EXPECT_EQ(row(console, 0), "abcdef");
    EXPECT_EQ(row(console, 1), "42");
}

// The 46 characters split into 40 on the first row and 6 on the second, with the cursor behind the
// last one.
TEST(ConsoleTest, LongMessagesWrapAtTheWidth) {
    CConsole console(40, 32, 1, 1);
    const std::string message(45, 'x');
    consolePrintf(&console, "%s!", message.c_str());
    EXPECT_EQ(row(console, 0), std::string(40, 'x'));
    EXPECT_EQ(row(console, 1), "xxxxx!");
    EXPECT_EQ(console.line, 1);
    EXPECT_EQ(console.column, 6);
    // Exactly a full line leaves the cursor at the start of the next.
    CConsole exact(10, 5, 1, 1);
    consolePrintf(&exact, "0123456789");
    EXPECT_EQ(exact.line, 1);
    EXPECT_EQ(exact.column, 0);
}

TEST(ConsoleTest, TheThirtySecondLineBreakScrolls) {
    CConsole console(40, 32, 1, 1);
    // 31 breaks move the cursor from row 0 to row 31, the last one, without scrolling yet.
    for (int i = 0; i < 31; ++i) consolePrintf(&console, "line %d\n", i);
    EXPECT_EQ(console.line, 31);
    EXPECT_EQ(row(console, 0), "line 0");
    consolePrintf(&console, "line 31\n"); // the 32nd break
    EXPECT_EQ(console.line, 31);
    EXPECT_EQ(row(console, 0), "line 1");
    EXPECT_EQ(row(console, 30), "line 31");
    EXPECT_EQ(row(console, 31), "");
    consolePrintf(&console, "tail");
    EXPECT_EQ(row(console, 31), "tail");
}

TEST(ConsoleTest, SizeAndPositionAreKeptInRange) {
    // Too large a size is cut to the maximum, and positions below 1 are raised to 1.
    CConsole console(200, 90, 0, -5);
    EXPECT_EQ(console.width, CONSOLE_MAX_WIDTH);
    EXPECT_EQ(console.height, CONSOLE_MAX_HEIGHT);
    EXPECT_EQ(console.x, 1);
    EXPECT_EQ(console.y, 1);
    EXPECT_EQ(console.logFlag, 0);
    // A message longer than the format buffer is cut, never overrun.
    const std::string huge(10000, 'y');
    consolePrintf(&console, "%s", huge.c_str());
    // 4095 characters survive the cut; after the full rows have scrolled by, the remainder stands
    // on the bottom row.
    EXPECT_EQ(row(console, CONSOLE_MAX_HEIGHT - 1).size(), size_t(4095 % CONSOLE_MAX_WIDTH));
}

TEST(ConsoleTest, TheProgramConsoleIsFortyByThirtyTwoWithLoggingOff) {
    EXPECT_EQ(gConsole->width, 40);
    EXPECT_EQ(gConsole->height, 32);
    EXPECT_EQ(gConsole->x, 1);
    EXPECT_EQ(gConsole->y, 1);
    // Compares addresses, not values: logConsoleFlag must be the very field of gConsole, so that
    // setting either switches the logging.
    EXPECT_EQ(&logConsoleFlag, &gConsole->logFlag);
    EXPECT_EQ(logConsoleFlag, 0);
}

// The log cases run in a child process whose program folder is this test's temporary folder.
TEST(ConsoleTest, WithLoggingOffNoLogFileIsCreated) {
    // A log left by an earlier test would make the final check fail for the wrong reason.
    std::filesystem::remove(testhome::hostFile("console.txt"));
    EXPECT_EXIT(
        {
            consolePrintf(gConsole, "damage %5.2f\n", 3.5);
            consolePrintf(gConsole, "more");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(logExists());
}

// The two messages must be joined with no line break or other text added. A nonzero result from
// consolePrintf turns into exit code 2 and fails the test.
TEST(ConsoleTest, WithLoggingOnEveryMessageIsAppendedAsItIs) {
    std::filesystem::remove(testhome::hostFile("console.txt"));
    EXPECT_EXIT(
        {
            logConsoleFlag = 1;
            consolePrintf(gConsole, "%s causing %5.2f damage to %s\n", "hero", 12.5, "orc");
            const int result = consolePrintf(gConsole, "no newline");
            std::exit(result == 0 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(testhome::readFile("console.txt"), "hero causing 12.50 damage to orc\nno newline");
}

TEST(ConsoleTest, ClearingDeletesTheLog) {
    EXPECT_EXIT(
        {
            logConsoleFlag = 1;
            consolePrintf(gConsole, "old text\n");
            consoleOpenLog(gConsole);
            std::exit(gConsole->line == 0 && gConsole->text[0][0] == 0 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(logExists());
}
