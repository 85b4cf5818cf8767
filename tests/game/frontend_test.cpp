// frontend_test.cpp - the title screen in-process on the headless display with the sample
// folder: the screen after 2 s, Escape ending it with 99, too short a screen returning 1 at
// once, and Ctrl+D with hardware rendering flagged (the notice, a key awaited, hardware rendering
// left off, the debug/editor menu entered).
#include "tests/game/titlerig.h"

#include "foundation/editorentries.h"
#include "game/frontend.h"
#include "game/moon.h"

namespace {

int sPodIniAsked = 0;
int declinePodIni() {
    ++sPodIniAsked;
    return 0;
}

class TitleScreen : public titlerig::CTitleTest {
protected:
    void SetUp() override {
        CTitleTest::SetUp();
        mEntries = gEditorEntries;
        gEditorEntries.ensurePodIni = declinePodIni;
        gEditorEntries.fileManager = nullptr;
        sPodIniAsked = 0;
    }
    void TearDown() override {
        gEditorEntries = mEntries;
        CTitleTest::TearDown();
    }
    SEditorEntries mEntries{};
};

TEST_F(TitleScreen, ShowsTheMenuOverTheSceneAndEscapeQuits) {
    // The scene's clocks run on from one front end to the next: start them from 0.
    gMenuOverlayClock = 0.0f;
    gMenuCloudOffset[0] = gMenuCloudOffset[1] = 0;
    script({{60, "shot " + shotPath("title")}, {62, "key 1"}});
    EXPECT_EQ(frontEndLoop(), 99);
    EXPECT_EQ(gMoon.loaded, 0); // torn down at the end
    // The moon in the lower left corner is shaded by the set's lighting state, which other tests
    // of the program leave behind; the rest of the frame is the title screen's own.
    golden::expectImage("game/titlescreen", 640, 480, shot("title", {0, 0, 639, 479}),
                        golden::SRect{0, 400, 159, 479});
}

TEST_F(TitleScreen, QuitEntryEndsLikeEscape) {
    script({{5, "key 80"}, {8, "key 80"}, {11, "key 80"}, {14, "key 28"}});
    EXPECT_EQ(frontEndLoop(), 99);
    EXPECT_LT(int(plat::frameCount() - mBase), 40);
}

TEST_F(TitleScreen, ShortScreenReturnsOneAtOnce) {
    ASSERT_EQ(setScreenResolution(640, 400, 32), 1);
    const uint32_t before = plat::frameCount();
    EXPECT_EQ(frontEndLoop(), 1);
    EXPECT_EQ(plat::frameCount(), before);
}

TEST_F(TitleScreen, CtrlDWithHardwareShowsTheNoticeAndTurnsItOff) {
    useDirect3D = 1;
    script({{5, "down 29"},
            {6, "key 32"},
            {9, "shot " + shotPath("notice")},
            {12, "up 29"},
            {14, "char x"},
            {30, "key 1"}});
    EXPECT_EQ(frontEndLoop(), 99);
    EXPECT_EQ(useDirect3D, 0);
    EXPECT_EQ(sPodIniAsked, 1); // the debug/editor menu was entered (and declined)
    golden::expectImage("game/hardwarenotice", 320, 24, shot("notice", {0, 0, 319, 23}));
}

} // namespace
