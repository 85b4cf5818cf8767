// motionscript_test.cpp - the motion script compiler over scripts and .BON files the test
// writes: the default motion, frame ranges, cancel masks, reverse, the patch exit, biases, the
// script errors (frame counts the .BON files do not hold among them), the checkout question, the
// frame-token and command parsers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editors/skeletal/motionscript.h"
#include "platform/headless.h"
#include "skeletal/skeleton.h"
#include "tests/skeletal/bon_testutil.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using bontest::SBonFrame;

// Escape on every frame: closes every box and answers every question with no.
void pressEscape(uint32_t, void*) {
    // Press and release go in together, so the key is never left held from one frame to the next.
    plat::headless::injectKey(1, true);
    plat::headless::injectKey(1, false);
}

// Frames of the three-bone chain: the root at x = 0.5 f, z = f (or f squared), the root turned
// about x by `pitchStep` degrees per frame.
std::vector<SBonFrame> walkFrames(int count, bool squared = false, float pitchStep = 0) {
    std::vector<SBonFrame> frames = bontest::chainFrames(count, 1.0f);
    for (int f = 0; f < count; ++f) {
        // Each bone gets the same x and z, so the chain travels as a whole and keeps its shape; y
        // stays as chainFrames() made it. Frame 4 is at x = 2 and z = 4, or z = 16 when squared.
        for (auto& pose : frames[size_t(f)]) {
            pose.position.x = 0.5f * float(f);
            pose.position.z = squared ? float(f * f) : float(f);
        }
        // Degrees to radians. Only bone 0 is turned, by rotating its y and z axes about x: with a
        // step of 10, frame 4 is turned 40 degrees. A step of 0 gives the plain axes (0,1,0) and
        // (0,0,1).
        const float a = pitchStep * float(f) * 0.0174533f;
        frames[size_t(f)][0].y = CVector(0, std::cos(a), std::sin(a));
        frames[size_t(f)][0].z = CVector(0, -std::sin(a), std::cos(a));
    }
    return frames;
}

// Once the mismatch list is open: Down twice, then Enter (the dump), then Escape on every
// frame.
void dumpThenEscape(uint32_t, void*) {
    static int frame = 0;
    // Counting begins when a window opens, so the number of status frames before it does not
    // matter. From 14 on the window is no longer asked for, and Escape keeps being pressed after
    // the list has closed as well.
    if (gEdToolsState.windowCount == 0 && frame < 14) return; // frames of status lines
    ++frame;
    // Down on counts 3 and 5, Enter on 8, Escape from 14 on. The counts between type nothing,
    // which gives the list frames to act on one key before the next arrives.
    const int key = frame == 3 || frame == 5 ? 336 : frame == 8 ? 28 : frame >= 14 ? 1 : 0;
    if (key) {
        plat::headless::injectKey(key, true);
        plat::headless::injectKey(key, false);
    }
}

// What one compile gave: 1 or 0, and the text left in the error message slot. A result of 0 with
// an empty text means the run was ended without an error message.
struct SCompiled {
    int32_t result;
    std::string error;
};

// Compiles scripts from files in an emptied program folder. The frame hook answers any box that
// opens, since no dialog driver is used here and a compile that shows an error would otherwise
// wait for a key.
class MotionScript : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        // The folder is emptied before anything is written to it; the .BON files below have to
        // come after.
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        plat::headless::setFrameHook(pressEscape, nullptr);
        // The tests' numbers rest on these lengths: one frame for the home pose, 10 frames for
        // walk (last frame 9), and 60 for run, which is 2 s at the default 30 fps.
        testhome::writeFile("home.bon", bontest::bonText(bontest::chainBones(), walkFrames(1)));
        testhome::writeFile("walk.bon", bontest::bonText(bontest::chainBones(), walkFrames(10)));
        testhome::writeFile("run.bon", bontest::bonText(bontest::chainBones(), walkFrames(60)));
    }
    void TearDown() override {
        // The hook is taken out first, so no Escape is typed while the base class shuts down.
        plat::headless::setFrameHook(nullptr, nullptr);
        CToolkitTest::TearDown();
    }
    // Compiles a script of states "idle walk run" whose statements follow the header.
    SCompiled compile(const std::string& statements, const std::string& states = "3") {
        // The header is the state count, that many names, and the home pose. The names may run
        // over several lines and are numbered from 0: idle 0, walk 1, run 2. With a count of "4"
        // the reader takes the next comment's "//" for the fourth name, which is how ScriptErrors
        // provokes that message.
        testhome::writeFile("test.mot", "// states\n" + states +
                                            "\n// names\nidle walk\nrun\n// home pose\n"
                                            "\"home.bon\"\n// statements\n" +
                                            statements);
        // The slot keeps its text between compiles, so without this a clean run would report the
        // error of an earlier one.
        gEdToolsState.messages[eEdError][0] = 0;
        const int32_t result = compileMotionScript(&mSkeleton, "test.mot");
        return {result, gEdToolsState.messages[eEdError]};
    }
    // Frames are numbered through the whole skeleton, not per motion: after the 10 frames of walk,
    // the first frame of a second motion is 10.
    CVector offset(int f) const { return mSkeleton.rootOffsets[f]; }
    // The root movement taken out of a frame: the step towards the next frame on the canceled
    // axes, not a running total.
    CVector moved(int f) const { return mSkeleton.canceledMovements[f]; }
    CSkeleton mSkeleton;
};

TEST_F(MotionScript, OneBlockWithoutStatements) {
    const SCompiled c = compile("animation \"walk\" : walk\n");
    ASSERT_EQ(c.result, 1) << c.error;
    const CMotionList& l = mSkeleton.motionList;
    ASSERT_EQ(l.motionCount, 1);
    EXPECT_EQ(l.stateCount, 3);
    const SMotion& m = l.motions[0];
    EXPECT_STREQ(m.name, "walk");
    EXPECT_EQ(m.state, 1);
    EXPECT_EQ(m.frameCount, 10);
    EXPECT_FLOAT_EQ(m.fps, 30);
    // Without a "->" statement the motion ends by skipping to its own last frame: from 10, the
    // frame count, back to frame 9 of motion 0, so it stays on its last pose.
    EXPECT_EQ(m.exitForward.cmd, eSkipTo);
    EXPECT_EQ(m.exitForward.toMotionNumber, 0);
    EXPECT_FLOAT_EQ(m.exitForward.toFrameNumber, 9);
    EXPECT_EQ(m.exitForwardFromFrameNumber, 10);
    EXPECT_EQ(m.transitionCount, 0);
    EXPECT_EQ(mSkeleton.boneCount, 3);
    EXPECT_EQ(mSkeleton.frameCount, 10);
    EXPECT_EQ(mSkeleton.boneList[2].parent, 1);
    // This comes from the home pose, where bone 1 is one unit above the root.
    EXPECT_NEAR(mSkeleton.referenceBoneOrigins[1].y, 1.0f, 1e-5f);
    for (int f = 0; f < 10; ++f) {
        // By default only Z is canceled: its one unit a frame moves from the offsets to the
        // canceled movements, while X stays in the offsets.
        EXPECT_FLOAT_EQ(offset(f).z, 0) << f;
        EXPECT_NEAR(offset(f).x, 0.5f * float(f), 1e-5f) << f;
        EXPECT_NEAR(moved(f).z, 1.0f, 1e-5f) << f; // the last repeats the one before
        EXPECT_FLOAT_EQ(moved(f).x, 0) << f;
    }
}

TEST_F(MotionScript, StatementsOfABlock) {
    // With z squared each step has a different length, so the offsets show which file frames were
    // taken. An even walk would give the same differences from any start.
    testhome::writeFile("long.bon", bontest::bonText(bontest::chainBones(), walkFrames(30, true)));
    testhome::writeFile("turn.bon",
                        bontest::bonText(bontest::chainBones(), walkFrames(5, false, 10)));
    // Each script compiles, and its check looks at the one thing the name tells. In the bias case
    // skeleton frame 10 is run's first frame; it ends at z = 9, the last frame of walk, although
    // displace had moved it by 100. In the last case 20 units over the ten frames 0 to 9 make 2 a
    // frame, where walk alone has 1.
    const struct {
        const char* name;
        std::string statements;
        std::function<void(const CSkeleton&)> check;
    } cases[] = {
        {"frames ( touching the dash takes the whole file",
         "animation \"walk\" : walk\nframes (- )\n",
         [](const CSkeleton& s) { EXPECT_EQ(s.motionList.motions[0].frameCount, 10); }},
        {"frames 10 - 19 take ten frames from file frame 10",
         "animation \"long\" : walk\nframes 10 - 19\ncancel none\n",
         [](const CSkeleton& s) {
             EXPECT_EQ(s.frameCount, 10);
             EXPECT_NEAR(s.rootOffsets[1].z, 21.0f, 1e-3f); // 11 x 11 - 10 x 10
             // 19 x 19 - 10 x 10: the last of the ten frames is file frame 19, measured from file
             // frame 10.
             EXPECT_NEAR(s.rootOffsets[9].z, 261.0f, 1e-3f);
         }},
        {"cancel none keeps the root movement", "animation \"walk\" : walk\ncancel none\n",
         [](const CSkeleton& s) {
             EXPECT_NEAR(s.rootOffsets[4].z, 4.0f, 1e-5f);
             // Nothing is taken out, so the whole movement shows in the offsets; a movement
             // appears in one of the two arrays or the other.
             EXPECT_FLOAT_EQ(s.canceledMovements[4].z, 0);
         }},
        {"cancel XZ moves X and Z", "animation \"walk\" : walk\ncancel XZ\n",
         [](const CSkeleton& s) {
             EXPECT_FLOAT_EQ(s.rootOffsets[4].x, 0);
             // X covers half a unit a frame, so that is its canceled step beside the 1 of Z.
             EXPECT_NEAR(s.canceledMovements[4].x, 0.5f, 1e-5f);
             EXPECT_NEAR(s.canceledMovements[4].z, 1.0f, 1e-5f);
         }},
        {"cancel P holds the root's pitch", "animation \"turn\" : walk\ncancel P\n",
         [](const CSkeleton& s) {
             for (int f = 0; f < 5; ++f) {
                 const CQuat* q = s.getFrameRotation(0, f);
                 // A w of 1 or -1 is no rotation; both signs stand for the same one, hence the
                 // fabs. Without the cancel, frame 4 is turned 40 degrees and w is cos 20, about
                 // 0.94, which the next case tells apart with its limit of 0.99.
                 EXPECT_NEAR(std::fabs(q->w), 1.0f, 1e-4f) << f;
             }
         }},
        {"without cancel P the root turns", "animation \"turn\" : walk\n",
         [](const CSkeleton& s) { EXPECT_LT(std::fabs(s.getFrameRotation(0, 4)->w), 0.99f); }},
        {"reverse stores the frames last to first", "animation \"walk\" : walk\nreverse\n",
         [](const CSkeleton& s) {
             // The file's last frame, at x = 0.5 x 9, is stored first.
             EXPECT_NEAR(s.rootOffsets[0].x, 4.5f, 1e-5f);
             EXPECT_NEAR(s.rootOffsets[9].x, 0.0f, 1e-5f);
             // Z now falls by one unit a frame. The last frame has no next one and repeats the
             // step before it.
             EXPECT_NEAR(s.canceledMovements[8].z, -1.0f, 1e-5f);
             EXPECT_NEAR(s.canceledMovements[9].z, -1.0f, 1e-5f);
         }},
        {"the patch exit over half a second",
         "animation \"run\" : run\n-> \"walk\" [patch] tweenMotionToMotion over 0.5 keepState\n"
         "animation \"walk\" : walk\n",
         [](const CSkeleton& s) {
             const SMotion& m = s.motionList.motions[0];
             // Half a second at 30 fps is 15 frames, so the exit begins at 60 - 15 = 45, and the
             // tween ends together with the motion.
             EXPECT_EQ(m.exitForwardFromFrameNumber, 45);
             // The frame number that "patch" is parsed to, in place of a real frame.
             EXPECT_FLOAT_EQ(m.exitForward.toFrameNumber, -1);
             // "walk" is defined after the motion that names it, so exits may point forward in the
             // script.
             EXPECT_EQ(m.exitForward.toMotionNumber, 1);
             EXPECT_EQ(m.exitForward.cmd, eTweenMotionToMotion);
             EXPECT_FLOAT_EQ(m.exitForward.tweenTime, 0.5f);
             EXPECT_EQ(m.exitForward.setNewStateAsDesired, 1);
         }},
        {"transitions, signals, markers, fps and a loop",
         "animation \"walk\" : walk\nfps 15\nif run tweenPoseToMotion \"run\" [ 3 ] over 0.25\n"
         "signal 7 at )\nmarkers 2 5\n-> (loop)\nanimation \"run\" : run\n",
         [](const CSkeleton& s) {
             const SMotion& m = s.motionList.motions[0];
             EXPECT_FLOAT_EQ(m.fps, 15);
             ASSERT_EQ(m.transitionCount, 1);
             EXPECT_EQ(m.transitions[0].desiredState, 2);
             EXPECT_EQ(m.transitions[0].cmd, eTweenPoseToMotion);
             EXPECT_EQ(m.transitions[0].toMotionNumber, 1);
             EXPECT_FLOAT_EQ(m.transitions[0].toFrameNumber, 3);
             EXPECT_FLOAT_EQ(m.transitions[0].tweenTime, 0.25f);
             ASSERT_EQ(m.signalCount, 1);
             // ")" means the last frame, here 9 of 10.
             EXPECT_EQ(m.signals[0].frameNumber, 9);
             EXPECT_EQ(m.signals[0].value, 7);
             ASSERT_EQ(m.markerCount, 2);
             EXPECT_EQ(m.markers[1], 5);
             // "(loop)" leads back to frame 0, unlike the default exit, which goes to the last
             // frame.
             EXPECT_FLOAT_EQ(m.exitForward.toFrameNumber, 0);
         }},
        {"a bias moves a motion onto another's frame",
         "animation \"walk\" : walk\ncancel none\nanimation \"run\" : run\ncancel none\n"
         "displace 0,0,100\nbias frame 0 to \"walk\" frame )\n",
         [](const CSkeleton& s) { EXPECT_NEAR(s.rootOffsets[10].z, 9.0f, 1e-4f); }},
        {"a total displacement spreads its correction",
         "animation \"walk\" : walk\ntotalDisplacement Z:=20 [0 - 9]\n",
         [](const CSkeleton& s) { EXPECT_NEAR(s.canceledMovements[3].z, 2.0f, 1e-4f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks use fixed positions such as motions[0] and frame 4, so each case starts from
        // a skeleton without the motions of the one before.
        mSkeleton.freeMemory();
        const SCompiled r = compile(c.statements);
        // An ASSERT, because the check would otherwise read motions and frames that a failed
        // compile did not make.
        ASSERT_EQ(r.result, 1) << r.error;
        c.check(mSkeleton);
    }
}

TEST_F(MotionScript, ScriptErrors) {
    // `states` is the state count written into the header, "3" being the right one. `error` only
    // has to occur somewhere in the message, so a case can leave out the changeable rest.
    const struct {
        const char* name;
        std::string statements;
        std::string states;
        const char* error;
    } cases[] = {
        {"a blank between ( and the dash", "animation \"walk\" : walk\nframes ( - )\n", "3",
         "Error parsing \"frames\" statement for animation walk in test.mot:\nframes ( - )"},
        {"an end past the file", "animation \"walk\" : walk\nframes 0 - 12\n", "3",
         "Invalid frame start/end for animation walk.bon in test.mot"},
        {"a bias cycle",
         "animation \"walk\" : walk\nbias frame 0 to \"run\" frame 0\nanimation \"run\" : run\n"
         "bias frame 0 to \"walk\" frame 0\n",
         "3", "Cyclic bias detected in test.mot"},
        {"a state count one too high", "animation \"walk\" : walk\n", "4",
         "State name begins with '/', state count is probably wrong in test.mot"},
        {"two ifs for one state",
         "animation \"walk\" : walk\nif run skipTo \"walk\"\nif run skipTo \"walk\"\n", "3",
         "Duplicate if run's for animation walk in test.mot"},
        {"an unknown keyword", "animation \"walk\" : walk\njump\n", "3",
         "Invalid keyword for animation walk in test.mot:\njump"},
        {"a statement before any animation", "fps 30\n", "3",
         "Expected animation keyword in test.mot but instead found this:\nfps 30"},
        {"an unknown state", "animation \"walk\" : swim\n", "3",
         "Invalid state swim for animation walk.bon in test.mot"},
        {"a missing bone file", "animation \"fly\" : walk\n", "3",
         "Can't open fly.bon mentioned in test.mot"},
        {"flowTo as the exit", "animation \"walk\" : walk\n-> \"walk\" flowTo\n", "3",
         "Invalid transition command in \"->\" statement for animation walk in test.mot:\n"},
        {"a tween longer than the motion",
         "animation \"walk\" : walk\n-> \"walk\" tweenMotionToPose over 1\n", "3",
         "Tween time for \"->\" statement is longer than animation time in animation walk"},
        {"extra parameters after (stop)", "animation \"walk\" : walk\n-> (stop) now\n", "3",
         "Extra parms: \"now\""},
        {"markers not increasing", "animation \"walk\" : walk\nmarkers 3 3\n", "3",
         "Frame numbers are not strictly increasing"},
        {"a signal of value 0", "animation \"walk\" : walk\nsignal 0 at 1\n", "3",
         "Signal value cannot be 0"},
        {"a motion name of 32 characters", "animation \"" + std::string(32, 'm') + "\" : walk\n",
         "3", "is longer than 31 characters"},
        // Headers that count 2,000,000,000 frames: the frames of three bones are not in the
        // file; those of no bones are, but two such motions add up past 32 bits.
        {"a .BON counting more frames than it holds",
         "animation \"huge\" : walk\nanimation \"huge\" : run\n", "3",
         "huge.bon mentioned in test.mot counts 2000000000 frames, more than the file holds"},
        {"motions adding up past 32 bits",
         "animation \"empty\" : walk\nanimation \"empty\" : run\n", "3",
         "The motions of test.mot add up to more than 2147483647 frames"},
    };
    std::string huge = bontest::bonText(bontest::chainBones(), walkFrames(10));
    // "3,10" is the header's bone and frame count; only the count is raised and the ten frames
    // stay. If the header's format changed, find() would miss and replace() would throw, so the
    // case cannot pass unnoticed with an unedited file.
    huge.replace(huge.find("3,10\n"), 5, "3,2000000000\n");
    testhome::writeFile("huge.bon", huge);
    testhome::writeFile("empty.bon", bontest::bonText({}, {}));
    std::string empty = testhome::readFile("empty.bon");
    // One such motion still fits in 32 bits; two make 4,000,000,000, past the limit of 2147483647.
    empty.replace(empty.find("0,0\n"), 4, "0,2000000000\n");
    testhome::writeFile("empty.bon", empty);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SCompiled r = compile(c.statements, c.states);
        EXPECT_EQ(r.result, 0);
        EXPECT_THAT(r.error, testing::HasSubstr(c.error));
    }
    // A missing home pose.
    testhome::writeFile("test.mot", "// s\n1\n// n\nidle\n// h\n\"nohome\"\n// st\n");
    // compile() always writes the same names and home pose, so this script and the next are
    // written out in full, with a single state.
    EXPECT_EQ(compileMotionScript(&mSkeleton, "test.mot"), 0);
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "Can't open nohome.pos mentioned in test.mot");
    // A state name of 30 characters.
    testhome::writeFile("test.mot",
                        "// s\n1\n// n\n" + std::string(30, 's') + "\n// h\n\"home.bon\"\n// st\n");
    // 30 characters is the shortest name past the limit of 29.
    EXPECT_EQ(compileMotionScript(&mSkeleton, "test.mot"), 0);
    EXPECT_THAT(std::string(gEdToolsState.messages[eEdError]),
                testing::HasSubstr("is longer than 29 characters"));
}

TEST_F(MotionScript, CheckoutAndMismatchedHierarchies) {
    const char* savedUser = std::getenv("USER");
    const char* savedName = std::getenv("USERNAME");
    // Copied before the environment is changed, since setenv() and unsetenv() may invalidate what
    // getenv() returned. After this the two pointers are only tested for null.
    const std::string user = savedUser ? savedUser : "", name = savedName ? savedName : "";
    // With USERNAME gone, USER alone can name the user. The script says "tester" against "Tester"
    // here, so the comparison ignores case.
    unsetenv("USERNAME");
    setenv("USER", "Tester", 1);
    // The named user is this one: nothing is asked (Escape would answer no).
    EXPECT_EQ(compile("checkout tester\nanimation \"walk\" : walk\n").result, 1);
    // Someone else: the question, answered no, ends the run without an error box.
    const SCompiled other = compile("checkout someone\nanimation \"walk\" : walk\n");
    EXPECT_EQ(other.result, 0);
    EXPECT_EQ(other.error, "");
    // A variable that was not set before is removed again, not left as an empty string. USERNAME
    // is already unset, so it needs only the one case.
    if (savedUser)
        setenv("USER", user.c_str(), 1);
    else
        unsetenv("USER");
    if (savedName) setenv("USERNAME", name.c_str(), 1);

    // A bone file of another hierarchy: the list is shown (Escape leaves it), the run ends.
    testhome::writeFile("odd.bon", bontest::bonText({{"root", -1}, {"tail", 0}}, {SBonFrame(2)}));
    // Two bones, root and tail, against the three of home.bon. The mismatch is shown as a list and
    // not as an error message, so the result is 0 while the error text stays empty.
    const SCompiled odd = compile("animation \"odd\" : walk\n");
    EXPECT_EQ(odd.result, 0);
    EXPECT_EQ(odd.error, "");

    // Down twice and Enter dump the list (without its last entry) on the clipboard; Escape leaves it.
    plat::headless::setFrameHook(dumpThenEscape, nullptr);
    EXPECT_EQ(compile("animation \"odd\" : walk\n").result, 0);
    EXPECT_STREQ(gEdTools->getClipboardText(), "odd.bon\r\nhome.bon\r\n");
}

// A plain TEST: the parsers work on their arguments alone and need neither files nor the toolkit.
TEST(MotionScriptParsers, FrameTokensAndCommands) {
    // `patch` tells whether the word "patch" is accepted, and then only in lower case. `valid` is
    // the expected return value. With 10 frames, ")" is 9, "5" is allowed, and "10" and "-1" are
    // out of range. A blank after a number is tolerated, but not one after "(".
    const struct {
        const char* text;
        int32_t patch;
        int32_t valid, frame;
    } tokens[] = {{"(", 0, 1, 0},     {")", 0, 1, 9},  {"patch", 1, 1, -1},
                  {"PATCH", 0, 0, 0}, {"5", 0, 1, 5},  {"10", 0, 0, 0},
                  {"-1", 0, 0, 0},    {"( ", 0, 0, 0}, {"4 ", 0, 1, 4}};
    for (const auto& t : tokens) {
        int32_t frame = 0;
        EXPECT_EQ(parseFrameToken(t.text, &frame, 10, t.patch), t.valid) << t.text;
        // The frame is compared only for accepted tokens; for a refused one nothing is expected of
        // it.
        if (t.valid) {
            EXPECT_EQ(frame, t.frame) << t.text;
        }
    }
    // Commands are matched without regard to case, and a word that is no command, such as "over",
    // gives 0.
    EXPECT_EQ(parseTransitionCommand("SKIPTO"), 1);
    EXPECT_EQ(parseTransitionCommand("tweenMotionToMotion"), 6);
    EXPECT_EQ(parseTransitionCommand("over"), 0);
}

} // namespace
