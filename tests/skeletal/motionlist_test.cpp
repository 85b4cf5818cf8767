// motionlist_test.cpp - the motion list's lookups and its block of the skeleton file: round
// trips, old versions, and blocks refused with their reasons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skeletal/motionlist.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr const char* BLOCK_PATH = "data\\block.skl";
constexpr const char* READ_ERROR = "Error reading motion list.\ndata\\block.skl";

void readBlock(CMotionList& list, const std::string& text, int32_t tableFrames = 100) {
    testhome::writeFile("data/block.skl", text);
    std::FILE* f = std::fopen(testhome::hostFile("data/block.skl").c_str(), "r");
    ASSERT_NE(f, nullptr);
    list.loadStream(f, BLOCK_PATH, tableFrames);
    std::fclose(f);
}

std::string controllerBlock() {
    CMotionList list;
    skeltest::fillControllerList(list);
    return skeltest::blockText(list);
}

// The text with the first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class MotionList : public testing::Test {
protected:
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

TEST_F(MotionList, FindsMotionsAndStatesWhateverTheCase) {
    CMotionList list;
    skeltest::fillControllerList(list);
    EXPECT_EQ(list.findMotion("WALK", 1), 1);
    EXPECT_EQ(list.findMotion("Fall", 0), 3);
    EXPECT_EQ(list.findMotion("swim", 0), -1);
    EXPECT_EQ(list.findState("Run", 1), 2);
    EXPECT_EQ(list.findState("swim", 0), -1);
    EXPECT_EXIT(list.findMotion("swim", 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Can't find motion \"swim\" in motion list"));
    EXPECT_EXIT(list.findState("swim", 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Can't find state \"swim\" in motion list"));
}

TEST_F(MotionList, ABlockReadsBackAndWritesAgainByteForByte) {
    CMotionList list;
    skeltest::fillControllerList(list);
    const std::string text = skeltest::blockText(list);
    EXPECT_NE(text.find("// motion 1 marker count, list\n2 10 20\n"), std::string::npos);
    EXPECT_NE(text.find("\"run\",30,2,60,30\n// motion 2: exitForwardFromFrameNumber,"
                        "exitForwardToMotionNumber,exitForwardToFrameNumber\n30,3,-1\n"),
              std::string::npos);
    CMotionList back;
    readBlock(back, text);
    EXPECT_EQ(skeltest::blockText(back), text);
    ASSERT_EQ(back.motionCount, 4);
    EXPECT_EQ(back.stateCount, 4);
    EXPECT_STREQ(back.stateNames[3], "fall");
    EXPECT_EQ(back.motions[0].transitions[0].cmd, eTweenMotionToMotion);
    EXPECT_FLOAT_EQ(back.motions[0].transitions[0].tweenTime, 0.5f);
    EXPECT_EQ(back.motions[0].signals[0].value, 7);
    EXPECT_EQ(back.motions[2].exitForward.toFrameNumber, PATCH_FRAME);
}

TEST_F(MotionList, AVersionOneBlockHasNoMarkersAndCrlfLinesRead) {
    // Version 1 has no marker lines: drop them from a version-2 block.
    std::string text =
        replaced(controllerBlock(), "// motion list version\n2\n", "// motion list version\n1\n");
    for (int i = 0; i < 4; ++i) {
        const std::string head = "// motion " + std::to_string(i) + " marker count, list\n";
        const size_t at = text.find(head);
        ASSERT_NE(at, std::string::npos);
        text.erase(at, text.find('\n', at + head.size()) + 1 - at);
    }
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    CMotionList list;
    list.motions[1].markerCount = 5; // what was there before is replaced
    readBlock(list, crlf);
    ASSERT_EQ(list.motionCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.motions[i].markerCount, 0) << i;
    EXPECT_EQ(list.motions[3].frameCount, 10);
}

TEST_F(MotionList, BadBlocksStopWithTheirReasons) {
    const std::string good = controllerBlock();
    const std::string reasonHead = std::string(BLOCK_PATH) + ": ";
    struct SBad {
        const char* what;
        std::string text;
        int32_t tableFrames;
        std::string reason, fatal;
    };
    const std::string tooNew = "Can't read motion list - it's version 3, and I can only handle up "
                               "to version 2.  (Probably you have an old .exe)";
    const std::string longState(30, 's');
    const std::vector<SBad> cases = {
        {"version 3", replaced(good, "version\n2\n", "version\n3\n"), 100,
         "the motion list has versions 0 to 2", tooNew},
        {"no version", replaced(good, "version\n2\n", "version\nx\n"), 100,
         "line 2: the version is not a number", READ_ERROR},
        {"negative version", replaced(good, "version\n2\n", "version\n-1\n"), 100,
         "line 2: version -1", READ_ERROR},
        {"81 states", replaced(good, "state list\n4\n", "state list\n81\n"), 100,
         "line 4: state count 81 outside 0..80", READ_ERROR},
        {"a state name of 30", replaced(good, "\nidle\n", "\n" + longState + "\n"), 100,
         "line 5: state 0: a name of 30 characters, at most 29 fit", READ_ERROR},
        {"a blank state name", replaced(good, "\nidle\n", "\n \n"), 100,
         "line 5: state 0 has no name", READ_ERROR},
        {"121 motions", replaced(good, "motion count\n4\n", "motion count\n121\n"), 100,
         "line 10: motion count 121 outside 0..120", READ_ERROR},
        {"a state outside", replaced(good, "\"walk\",30,1,", "\"walk\",30,4,"), 100,
         "line 30: motion 1: state 4 outside 0..3", READ_ERROR},
        {"no frames", replaced(good, "\"fall\",30,3,90,10", "\"fall\",30,3,90,0"), 100,
         "line 59: motion 3: 0 frames", READ_ERROR},
        {"a value missing", replaced(good, "\"walk\",30,1,30,30", "\"walk\",30,1,30"), 100,
         "line 30: motion: a comma expected", READ_ERROR},
        {"a name of 32", replaced(good, "\"walk\"", "\"" + std::string(32, 'w') + "\""), 100,
         "line 30: motion 1: a name of 32 characters, at most 31 fit", READ_ERROR},
        {"a target outside", replaced(good, "30,3,-1\n", "30,4,-1\n"), 100,
         "line 47: motion 2: exit target 4 outside 0..3", READ_ERROR},
        {"46 transitions",
         replaced(good, "setNewStateAsDesired\n3\n", "setNewStateAsDesired\n46\n"), 100,
         "line 20: transition count 46 outside 0..45", READ_ERROR},
        {"markers out of order", replaced(good, "\n2 10 20\n", "\n2 20 10\n"), 100,
         "line 43: motion 1: marker 1 at frame 10, after frame 20 and at most 29", READ_ERROR},
        {"a marker at the end", replaced(good, "\n2 10 20\n", "\n2 10 30\n"), 100,
         "line 43: motion 1: marker 1 at frame 30, after frame 10 and at most 29", READ_ERROR},
        {"a cut block", good.substr(0, good.size() / 2), 100,
         "line 40: the file ends before line 41 (signal count)", READ_ERROR},
        {"a table too short", good, 99,
         "motion 3: frames 90..99 outside the frame table of 99 frames", READ_ERROR},
        {"an exit frame past the motion", replaced(good, "30,3,-1\n", "31,3,-1\n"), 100,
         "motion 2: exit from-frame 31 outside 0..30", READ_ERROR},
        {"a to-frame past its target", replaced(good, "30,3,-1\n", "30,3,10\n"), 100,
         "motion 2: exit frame 10 of motion 3 outside 0..9 (or -1)", READ_ERROR},
        {"a transition to-frame", replaced(good, "3,2,3,0,0,0\n", "3,2,3,9.5,0,0\n"), 100,
         "motion 0: transition frame 9.5 of motion 3 outside 0..9 (or -1)", READ_ERROR},
        {"an endless fps", replaced(good, "\"walk\",30,", "\"walk\",inf,"), 100,
         "line 30: motion: inf is not a finite float", READ_ERROR},
    };
    for (const SBad& c : cases) {
        SCOPED_TRACE(c.what);
        CMotionList list;
        EXPECT_EXIT(readBlock(list, c.text, c.tableFrames), testing::ExitedWithCode(1),
                    refusal::stops(reasonHead + c.reason, c.fatal));
    }
}

} // namespace
