// motionlist_test.cpp - the motion list's lookups and its block of the skeleton file: round
// trips, old versions, and blocks refused with their reasons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skeletal/motionlist.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"

// Checks the motion list by saving one as text, changing that text and loading it again.
// fillControllerList builds a list of four motions, blockText gives its file form, and readBlock
// puts a text in data/block.skl and loads it. A good block must save to the same text again, while
// a bad one must end the process with a reason and a fatal message, so those loads run inside
// EXPECT_EXIT, in a child process. The edits match exact pieces of the saved text, so a change to
// the format or to fillControllerList means changing them too.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr const char* BLOCK_PATH = "data\\block.skl";
constexpr const char* READ_ERROR = "Error reading motion list.\ndata\\block.skl";

// The file is opened under its host path, while the loader is handed BLOCK_PATH, the form its
// messages show. The default of 100 table frames just holds the controller list, whose last motion
// takes frames 90..99. If the open fails, the ASSERT leaves only this helper and the caller goes
// on with its list unread.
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
    // A piece that is not in the text fails the test here. Otherwise the good block would be
    // loaded in place of a damaged one.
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
    // The second argument decides what a missing name does: 0 returns -1, 1 ends the program with
    // the name in the message.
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
    // These pieces pin the written form itself, which a round trip alone does not. The run line
    // holds name, fps, state, first frame and frame count, and PATCH_FRAME is written as -1.
    EXPECT_NE(text.find("// motion 1 marker count, list\n2 10 20\n"), std::string::npos);
    EXPECT_NE(text.find("\"run\",30,2,60,30\n// motion 2: exitForwardFromFrameNumber,"
                        "exitForwardToMotionNumber,exitForwardToFrameNumber\n30,3,-1\n"),
              std::string::npos);
    CMotionList back;
    readBlock(back, text);
    EXPECT_EQ(skeltest::blockText(back), text);
    // Equal texts could also come from a reader and a writer that mix up the same two fields, so
    // some loaded fields are compared with the values fillControllerList gave.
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
        // Removes the heading and the line after it. For motion 1 the heading has 31 characters
        // with its line end and "2 10 20" has 8, so 39 go.
        text.erase(at, text.find('\n', at + head.size()) + 1 - at);
    }
    const std::string crlf = textdamage::withCrlf(text);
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
    // The fatal text is kept per case because a version that is too new has its own, while the
    // other damage ends in READ_ERROR.
    struct SBad {
        const char* what;
        std::string text;
        int32_t tableFrames;
        std::string reason, fatal;
    };
    const std::string tooNew = "Can't read motion list - it's version 3, and I can only handle up "
                               "to version 2.  (Probably you have an old .exe)";
    // The last case leaves the block intact and shortens the table: fall needs frames 90..99, and
    // a table of 99 frames ends at 98.
    std::vector<SBad> cases = {
        {"version 3", replaced(good, "version\n2\n", "version\n3\n"), 100,
         "the motion list has versions 0 to 2", tooNew},
        {"a cut block", good.substr(0, good.size() / 2), 100,
         "line 40: the file ends before line 41 (signal count)", READ_ERROR},
        {"a table too short", good, 99,
         "motion 3: frames 90..99 outside the frame table of 99 frames", READ_ERROR},
    };
    // The good block with its first `from` replaced by `to`, against a table of 100 frames,
    // stops with the read error and the reason.
    const std::string longState(30, 's'), longName(32, 'w');
    // Walk has 30 frames, so its markers must rise within 0..29, yet run's exit may start at 30,
    // its frame count. A to-frame is held against the length of the target motion: fall has 10
    // frames, so 9.5 and 10 are refused while -1 passes.
    const struct {
        const char* what;
        std::string from, to, reason;
    } edits[] = {
        {"no version", "version\n2\n", "version\nx\n", "line 2: the version is not a number"},
        {"negative version", "version\n2\n", "version\n-1\n", "line 2: version -1"},
        {"81 states", "state list\n4\n", "state list\n81\n",
         "line 4: state count 81 outside 0..80"},
        {"a state name of 30", "\nidle\n", "\n" + longState + "\n",
         "line 5: state 0: a name of 30 characters, at most 29 fit"},
        {"a blank state name", "\nidle\n", "\n \n", "line 5: state 0 has no name"},
        {"121 motions", "motion count\n4\n", "motion count\n121\n",
         "line 10: motion count 121 outside 0..120"},
        {"a state outside", "\"walk\",30,1,", "\"walk\",30,4,",
         "line 30: motion 1: state 4 outside 0..3"},
        {"no frames", "\"fall\",30,3,90,10", "\"fall\",30,3,90,0", "line 59: motion 3: 0 frames"},
        {"a value missing", "\"walk\",30,1,30,30", "\"walk\",30,1,30",
         "line 30: motion: a comma expected"},
        {"a name of 32", "\"walk\"", "\"" + longName + "\"",
         "line 30: motion 1: a name of 32 characters, at most 31 fit"},
        {"a target outside", "30,3,-1\n", "30,4,-1\n",
         "line 47: motion 2: exit target 4 outside 0..3"},
        {"46 transitions", "setNewStateAsDesired\n3\n", "setNewStateAsDesired\n46\n",
         "line 20: transition count 46 outside 0..45"},
        {"markers out of order", "\n2 10 20\n", "\n2 20 10\n",
         "line 43: motion 1: marker 1 at frame 10, after frame 20 and at most 29"},
        {"a marker at the end", "\n2 10 20\n", "\n2 10 30\n",
         "line 43: motion 1: marker 1 at frame 30, after frame 10 and at most 29"},
        {"an exit frame past the motion", "30,3,-1\n", "31,3,-1\n",
         "motion 2: exit from-frame 31 outside 0..30"},
        {"a to-frame past its target", "30,3,-1\n", "30,3,10\n",
         "motion 2: exit frame 10 of motion 3 outside 0..9 (or -1)"},
        {"a transition to-frame", "3,2,3,0,0,0\n", "3,2,3,9.5,0,0\n",
         "motion 0: transition frame 9.5 of motion 3 outside 0..9 (or -1)"},
        {"an endless fps", "\"walk\",30,", "\"walk\",inf,",
         "line 30: motion: inf is not a finite float"},
    };
    for (const auto& e : edits)
        cases.push_back({e.what, replaced(good, e.from, e.to), 100, e.reason, READ_ERROR});
    for (const SBad& c : cases) {
        SCOPED_TRACE(c.what);
        CMotionList list;
        // The load ends the child process only, so the loop goes on to the next case.
        EXPECT_EXIT(readBlock(list, c.text, c.tableFrames), testing::ExitedWithCode(1),
                    refusal::stops(reasonHead + c.reason, c.fatal));
    }
}

} // namespace
