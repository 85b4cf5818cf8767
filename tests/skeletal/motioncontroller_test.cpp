// motioncontroller_test.cpp - the motion controller over one list built in memory: playing time,
// signals, exits, transitions and tweens, desired states, marker phases, blend frames and the
// controller line of saved games.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skeletal/motioncontroller.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"
#include "tests/support/written.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float FRAME = 1.0f / 30; // seconds of one frame at 30 fps

enum EMotion { eIdle, eWalk, eRun, eFall };

// A controller that records the frames it plays and answers "patch" with a frame of its own.
class CTestController : public CMotionController {
public:
    struct SSpan {
        float from, to, weight;
    };
    std::vector<SSpan> spans;
    std::vector<std::vector<float>> patches; // fromMotion, fromFrame, toMotion
    int32_t patchFrame = 4;

    int32_t findPatchToFrame(int32_t fromMotion, float fromFrame, int32_t toMotion) override {
        patches.push_back({float(fromMotion), fromFrame, float(toMotion)});
        return patchFrame;
    }
    void accumulateMovement(float from, float to, float weight) override {
        spans.push_back({from, to, weight});
    }
};

class MotionController : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        skeltest::fillControllerList(mList);
        mC.setMotionList(&mList);
    }
    // Plays dt seconds, handling any signals; returns the signals in order.
    std::vector<int32_t> play(float dt) {
        std::vector<int32_t> signals;
        while (dt > 0)
            if (const int32_t s = mC.advance(dt)) signals.push_back(s);
        return signals;
    }

    CMotionList mList;
    CTestController mC;
};

TEST_F(MotionController, PlaysTimeAtTheMotionsRate) {
    mC.setMotion(eWalk, 0);
    float dt = 0.1f;
    EXPECT_EQ(mC.advance(dt), 0);
    EXPECT_EQ(dt, 0);
    EXPECT_NEAR(mC.curFrameNumber, 3, 1e-4);
    ASSERT_EQ(mC.spans.size(), 1u);
    EXPECT_EQ(mC.spans[0].from, 30);
    EXPECT_NEAR(mC.spans[0].to, 33, 1e-4);

    // Too little time moves nothing.
    dt = 0.00001f;
    EXPECT_EQ(mC.advance(dt), 0);
    EXPECT_EQ(dt, 0);
    EXPECT_NEAR(mC.curFrameNumber, 3, 1e-4);
    EXPECT_EQ(mC.spans.size(), 1u);
}

TEST_F(MotionController, ASignalStopsTheStepOnceAndLeavesTheTimeNotPlayed) {
    mC.setMotion(eIdle, 4);
    float dt = 4 * FRAME;
    EXPECT_EQ(mC.advance(dt), 7);
    EXPECT_FLOAT_EQ(mC.curFrameNumber, 5.001f);
    EXPECT_NEAR(dt, (4 - 1.001f) * FRAME, 1e-6);
    EXPECT_EQ(mC.advance(dt), 0); // not again
    EXPECT_NEAR(mC.curFrameNumber, 8, 1e-4);

    // A signal at the current frame fires.
    mC.setMotion(eIdle, 5);
    dt = 0.1f;
    EXPECT_EQ(mC.advance(dt), 7);
    EXPECT_FLOAT_EQ(mC.curFrameNumber, 5.001f);
}

TEST_F(MotionController, StopHoldsTheLastFrameAndLoopWrapsToTheFirst) {
    mC.setMotion(eFall, 8);
    float dt = 1.0f;
    EXPECT_EQ(mC.advance(dt), 0);
    EXPECT_EQ(mC.currentMotion, eFall);
    EXPECT_EQ(mC.curFrameNumber, 9);

    mC.setMotion(eWalk, 28);
    EXPECT_TRUE(play(3 * FRAME).empty());
    EXPECT_EQ(mC.currentMotion, eWalk);
    EXPECT_NEAR(mC.curFrameNumber, 1, 1e-4);
}

TEST_F(MotionController, AFramePastTheEndLeavesThroughTheExitAtOnce) {
    mC.setMotion(eWalk, 35);
    EXPECT_EQ(mC.curFrameNumber, 35); // stored as given
    int32_t a = 0, b = 0;
    float t = 0;
    mC.getBlendFrames(eWalk, 35, a, b, t); // a whole frame past the last: the exit's target
    EXPECT_EQ(a, 30);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(t, 0);
    mC.getBlendFrames(eFall, 12, a, b, t); // "(stop)": the last frame
    EXPECT_EQ(a, 99);
    EXPECT_EQ(b, 99);

    // The first round leaves (using no time), the second plays the 0.1 s from frame 0.
    float dt = 0.1f;
    EXPECT_EQ(mC.advance(dt), 0);
    ASSERT_GE(mC.spans.size(), 1u);
    EXPECT_EQ(mC.spans[0].from, 65);
    EXPECT_EQ(mC.spans[0].to, 60);
    EXPECT_EQ(mC.currentMotion, eWalk);
    EXPECT_NEAR(mC.curFrameNumber, 3, 1e-4);
}

TEST_F(MotionController, ATweenBlendsAndSwapsAtItsMidpoint) {
    mC.setMotion(eIdle, 6);
    EXPECT_EQ(mC.setDesiredState(1, 1), 0);
    EXPECT_EQ(mC.tweenType, eTweenMotionToMotion);
    EXPECT_FLOAT_EQ(mC.getStateWeight(0), 0.999f);
    EXPECT_FLOAT_EQ(mC.getStateWeight(1), 0.001f);
    EXPECT_EQ(mC.getStateWeight(2), 0);
    EXPECT_EQ(mC.pendingTransition, &mList.motions[eIdle].transitions[0]);

    EXPECT_TRUE(play(0.3f).empty());
    EXPECT_EQ(mC.getCurrentMotion(), &mList.motions[eWalk]);
    EXPECT_EQ(mC.tweenPastMidpoint, 1);
    EXPECT_STREQ(mC.getStateName(), "walk");
    EXPECT_GT(mC.getStateWeight(1), 0.5f);
    EXPECT_NEAR(mC.curFrameNumber, 9, 1e-3); // walk played the whole 0.3 s
    EXPECT_EQ(mC.pendingTransition, nullptr);

    play(0.3f); // past the end of the tween
    EXPECT_LT(mC.tweenPosition, 0);
    EXPECT_EQ(mC.getStateWeight(1), 1.0f);
    EXPECT_EQ(mC.currentMotion, eWalk);
}

TEST_F(MotionController, ATweenOfNoTimeSwitchesAtOnce) {
    mC.setMotion(eWalk, 12);
    EXPECT_EQ(mC.setDesiredState(0, 1), 0);
    EXPECT_EQ(mC.currentMotion, eIdle);
    EXPECT_EQ(mC.curFrameNumber, 3);
    EXPECT_LT(mC.tweenPosition, 0);
}

TEST_F(MotionController, DesiredStatesAreRequestedClearedAndChecked) {
    mC.setMotion(eIdle, 2);
    EXPECT_EQ(mC.setDesiredState(2, 1), 1); // skipTo
    EXPECT_EQ(mC.currentMotion, eRun);
    EXPECT_EQ(mC.setDesiredState(-1, 1), 0);
    EXPECT_EQ(mC.desiredState, -1);
    EXPECT_EQ(mC.currentMotion, eRun);
    EXPECT_EQ(mC.setDesiredStateByName("RUN", 0), 0);
    EXPECT_EQ(mC.desiredState, 2);
    EXPECT_EXIT(mC.setDesiredState(4, 0), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CMotionController::setDesiredState - invalid state "
                                   "index"));
}

TEST_F(MotionController, AFlowToWaitsForTheExitAndANewWishClearsIt) {
    mC.setMotion(eIdle, 10);
    EXPECT_EQ(mC.setDesiredState(3, 1), 0);
    EXPECT_EQ(mC.pendingTransition, &mList.motions[eIdle].transitions[2]);
    EXPECT_EQ(mC.setDesiredState(1, 0), 0);
    EXPECT_EQ(mC.pendingTransition, nullptr);
    EXPECT_EQ(mC.currentMotion, eIdle);
    EXPECT_EQ(mC.curFrameNumber, 10);

    // The flowTo lands on its target at the exit and is no longer pending.
    mC.setMotion(eIdle, 28);
    mC.setDesiredState(3, 1);
    EXPECT_TRUE(play(3 * FRAME).empty());
    EXPECT_EQ(mC.currentMotion, eFall);
    EXPECT_NEAR(mC.curFrameNumber, 1, 1e-4);
    EXPECT_EQ(mC.pendingTransition, nullptr);
}

TEST_F(MotionController, MarkersDivideAMotionIntoPhases) {
    mC.setMotion(eWalk, 15);
    EXPECT_FLOAT_EQ(mC.getFramePosition(), 1.5f);
    mC.setMotion(eWalk, 25);
    EXPECT_FLOAT_EQ(mC.getFramePosition(), 2.5f);
    mC.setMotion(eWalk, 30);
    EXPECT_FLOAT_EQ(mC.getFramePosition(), 3);
    EXPECT_FLOAT_EQ(mC.getFrameForTime(eWalk, 1.5f), 15);
    EXPECT_FLOAT_EQ(mC.getFrameForTime(eWalk, 0.5f), 5);
    EXPECT_FLOAT_EQ(mC.getFrameForTime(eWalk, 3), 29);
    EXPECT_FLOAT_EQ(mC.getFrameForTime(eWalk, 2.99f), 29);
    EXPECT_FLOAT_EQ(mC.getFrameForTime(eWalk, -1), 0);
}

TEST_F(MotionController, BlendFramesFollowASkipToExitAndHoldAtAPatch) {
    int32_t a = 0, b = 0;
    float t = 0;
    mC.getBlendFrames(eWalk, 29.5f, a, b, t);
    EXPECT_EQ(a, 59);
    EXPECT_EQ(b, 30);
    EXPECT_FLOAT_EQ(t, 0.5f);
    mC.getBlendFrames(eWalk, 12.25f, a, b, t);
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 43);
    EXPECT_FLOAT_EQ(t, 0.25f);
    mC.getBlendFrames(eWalk, -3, a, b, t);
    EXPECT_EQ(a, 30);
    EXPECT_EQ(b, 30);
    // The run's exit goes to fall at "patch": the last frame stands until the exit is taken.
    mC.getBlendFrames(eRun, 29.5f, a, b, t);
    EXPECT_EQ(a, 89);
    EXPECT_EQ(b, 89);
    EXPECT_EQ(t, 0);

    // Taken, the exit goes on at the frame findPatchToFrame gives.
    mC.setMotion(eRun, 28);
    EXPECT_TRUE(play(3 * FRAME).empty());
    EXPECT_EQ(mC.currentMotion, eFall);
    EXPECT_NEAR(mC.curFrameNumber, 5, 1e-4);
    ASSERT_EQ(mC.patches.size(), 1u);
    EXPECT_EQ(mC.patches[0], (std::vector<float>{eRun, 28, eFall}));
}

TEST_F(MotionController, BadCommandsAndTheBaseClassPatchAreFatal) {
    mList.motions[eFall].exitForward.cmd = 0;
    mC.setMotion(eFall, 9);
    float dt = 0.1f;
    EXPECT_EXIT(mC.advance(dt), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Invalid transition command returned by "
                                   "CMotionControler::advanceComplex: 0"));
    mC.tweenPosition = 0.2f;
    mC.tweenRate = 1;
    mC.tweenType = 9;
    EXPECT_EXIT(mC.advance(dt), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CMotionController::advance: Tweening active but "
                                   "invalid tweenType: 9"));
    CMotionController base;
    base.setMotionList(&mList);
    EXPECT_EXIT(base.setMotion(eFall, PATCH_FRAME), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CMotionController::findPatchToFrame should never be "
                                   "called for this base class!"));
}

// The controller line: written with the motion's name, read in both forms.
std::string lineOf(const CMotionController& c, const char* prefix) {
    return written::textOf([&](std::FILE* f) { c.save(f, prefix); });
}

void loadLine(CMotionController& c, const std::string& text) {
    testhome::writeFile("line.txt", text);
    std::FILE* f = std::fopen(testhome::hostFile("line.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    c.load(f);
    std::fclose(f);
}

TEST_F(MotionController, TheSavedLineReadsBackInBothForms) {
    mC.setMotion(eWalk, 12.5f);
    EXPECT_EQ(lineOf(mC, "    "), "    \"walk\",12.5 // current motion name, curFrameNumber\n");

    CTestController named;
    loadLine(named, "  \t\"Fall\" ,  3.25 // current motion name, curFrameNumber\r\nnext\n");
    EXPECT_EQ(named.currentMotion, -1);
    EXPECT_STREQ(named.pendingMotionName, "Fall");
    EXPECT_EQ(named.curFrameNumber, 3.25f);
    // Saved before the list is set, the name read is written again.
    EXPECT_EQ(lineOf(named, ""), "\"Fall\",3.25 // current motion name, curFrameNumber\n");
    named.setMotionList(&mList);
    EXPECT_EQ(named.currentMotion, eFall);
    EXPECT_STREQ(named.pendingMotionName, "");

    CTestController numbered;
    numbered.setMotionList(&mList);
    loadLine(numbered, "\n 2,7.5\n");
    EXPECT_EQ(numbered.currentMotion, 2);
    EXPECT_EQ(numbered.curFrameNumber, 7.5f);

    // The rest of the line is taken: the next read starts on the next line.
    testhome::writeFile("two.txt", "1,2 // one\n\"idle\",4\n");
    std::FILE* f = std::fopen(testhome::hostFile("two.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    numbered.load(f);
    numbered.load(f);
    std::fclose(f);
    EXPECT_STREQ(numbered.pendingMotionName, "idle");
    EXPECT_EQ(numbered.curFrameNumber, 4);
}

TEST_F(MotionController, LinesInNeitherFormAreFatal) {
    const char* const ERROR = "Fatal: CMotionController::load - error parsing file";
    const std::string name31(31, 'n');
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"no frame", "\"walk\"\n"},         {"a name of 32", "\"" + name31 + "x\",1\n"},
        {"an empty name", "\"\",1\n"},      {"blank before the comma", "2 ,1\n"},
        {"not a number", "\"walk\",nan\n"}, {"an index beyond the list", "4,1\n"},
        {"a negative index", "-1,0\n"},     {"an empty file", ""},
    };
    for (const auto& [what, text] : bad) {
        SCOPED_TRACE(what);
        CTestController c;
        c.setMotionList(&mList);
        EXPECT_EXIT(loadLine(c, text), testing::ExitedWithCode(1), testing::HasSubstr(ERROR));
    }
    // An index read before the list is set is checked by the next list.
    CTestController early;
    loadLine(early, "7,0\n");
    EXPECT_EQ(early.currentMotion, 7);
    EXPECT_EXIT(early.setMotionList(&mList), testing::ExitedWithCode(1), testing::HasSubstr(ERROR));
    // A name the list lacks stops when the list is set.
    CTestController unknown;
    loadLine(unknown, "\"swim\",0\n");
    EXPECT_EXIT(unknown.setMotionList(&mList), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Can't find motion \"swim\" in motion list"));
    CTestController unset;
    unset.motionList = nullptr;
    EXPECT_EXIT(lineOf(unset, ""), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Tried to save motion controller state without "
                                   "setting motion list pointer!"));
}

} // namespace
