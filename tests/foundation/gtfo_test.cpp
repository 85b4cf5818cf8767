// gtfo_test.cpp - the fatal stop: the gtfo.txt record, the box, the exit code, re-entry.
//
// Every case runs in a child process whose program folder (GRIM_HOME) is a temporary folder of
// this test, so that gtfo.txt is the test's own.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <sstream>
#include <string>

#include "foundation/gtfo.h"
#include "sound/sound.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

using testhome::readFile;
using testing::HasSubstr;
using testing::Not;

namespace {

// Each case starts from an empty program folder.
class GtfoTest : public testing::Test {
protected:
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

const std::string DASHES(64, '-');

[[noreturn]] void failAt(const char* file, int line, const char* message) {
    gGtfoFile = file;
    gGtfoLine = line;
    gtfo("%s", message);
}

} // namespace

TEST_F(GtfoTest, RecordAndBoxNameTheBaseFileAndLineThenExitWithOne) {
    struct SCase { const char* file; const char* base; int line; const char* message; };
    const SCase cases[] = {
        {"..\\wincore\\wddvmem.cpp", "wddvmem.cpp", 1234,
         "openScreenDevice - Unable to lock screen!"},
        {"/work/main/foundation/screendevice.cpp", "screendevice.cpp", 77, "second failure"},
        {"main.cpp", "main.cpp", 1, "plain name"},
    };
    std::string expectedLog;
    for (const SCase& c : cases) {
        const std::string box = std::string(c.message) + "\n\nFile: " + c.base + "\nLine: " +
                                std::to_string(c.line);
        EXPECT_EXIT(failAt(c.file, c.line, c.message), testing::ExitedWithCode(1),
                    testing::AllOf(HasSubstr("Grimholt Editor"), HasSubstr(box)))
            << c.file;
        expectedLog += DASHES + "\nMsg: " + c.message + "\nFile: " + c.base + " line " +
                       std::to_string(c.line) + "\nTime: ";
    }

    // Each report is appended: three records, in order, each with its time line; an errno line
    // only where errno was set.
    std::string text = readFile("gtfo.txt");
    std::istringstream lines(text);
    std::string line, withoutVariableLines;
    int records = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("Time: ", 0) == 0) {
            EXPECT_THAT(line, testing::MatchesRegex("Time: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                                    "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}"));
            withoutVariableLines += "Time: ";
            ++records;
            continue;
        }
        if (line.rfind("errno = ", 0) == 0) {
            EXPECT_THAT(line, testing::MatchesRegex("errno = [1-9][0-9]* \\(.*\\)"));
            continue;
        }
        withoutVariableLines += line + "\n";
    }
    EXPECT_EQ(records, 3);
    EXPECT_EQ(withoutVariableLines, expectedLog);
}

TEST_F(GtfoTest, ReportKeepsTheFailuresErrorNumber) {
    EXPECT_EXIT(
        {
            errno = ENOENT;
            failAt("x.cpp", 5, "Can't open thing");
        },
        testing::ExitedWithCode(1), HasSubstr("Can't open thing"));
    EXPECT_THAT(readFile("gtfo.txt"), HasSubstr("errno = 2 (No such file or directory)\n"));
}

// A stop with errno clear (a failure no system call reported, such as a damaged line in a file
// that opened and read well) has no errno line: a number left from earlier would mislead.
TEST_F(GtfoTest, ReportWithoutAnErrorNumberHasNoErrnoLine) {
    EXPECT_EXIT(
        {
            errno = 0;
            failAt("x.cpp", 6, "Error reading thing");
        },
        testing::ExitedWithCode(1), HasSubstr("Error reading thing"));
    const std::string text = readFile("gtfo.txt");
    EXPECT_THAT(text, HasSubstr("Msg: Error reading thing\n"));
    EXPECT_THAT(text, Not(HasSubstr("errno")));
}

TEST_F(GtfoTest, FailureWhileReportingAddsOneLineAndAbortsWithoutABox) {
    EXPECT_EXIT(
        {
            setSoundShutdownTestHook([] { GTFO("CSound::shutdown - second failure"); });
            failAt("..\\core\\main.c", 10, "first failure");
        },
        testing::KilledBySignal(SIGABRT), Not(HasSubstr("Line: ")));
    std::string text = readFile("gtfo.txt");
    EXPECT_EQ(text.rfind(DASHES, 0), 0u);
    EXPECT_THAT(text, HasSubstr("Msg: first failure\nFile: main.c line 10\n"));
    EXPECT_THAT(text, Not(HasSubstr("second failure")));
    EXPECT_THAT(text, testing::EndsWith("\nRecursive GTFO!\n"));
}

// A test's hook takes the stop in place of the report: it gets the formatted message, nothing
// is written, the process goes on when the hook throws, and a later stop is reported again as
// usual once the hook is gone.
TEST_F(GtfoTest, TestHookTakesTheStopInPlaceOfTheReport) {
    struct SStop {
        std::string message;
    };
    static std::string seen;
    setFatalTestHook([](const char* message) {
        seen = message;
        throw SStop{message};
    });
    bool caught = false;
    try {
        GTFO("Unable to read %s (%d)", "edge list", 7);
    } catch (const SStop& stop) {
        caught = stop.message == "Unable to read edge list (7)";
    }
    setFatalTestHook(nullptr);
    EXPECT_TRUE(caught) << seen;
    EXPECT_EQ(gGtfoActive.load(), 0);
    EXPECT_FALSE(testhome::exists("gtfo.txt"));
    EXPECT_EXIT(GTFO("after the hook"), testing::ExitedWithCode(1), HasSubstr("after the hook"));
}

TEST_F(GtfoTest, MacroRecordsThisFileAndLine) {
    const int line = __LINE__ + 1;
    EXPECT_EXIT(GTFO("macro %s", "site"), testing::ExitedWithCode(1),
                HasSubstr("macro site\n\nFile: gtfo_test.cpp\nLine: " + std::to_string(line)));
}
