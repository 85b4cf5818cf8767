// gameloop_test.cpp - the game loop in-process on the headless display: a one-set mission (the
// sets' test room) with a test hero, run through the mission run with keys typed as the frames
// show: the pause menu and its Quit, the console's start lines, death with the Game Over menu
// and the iris fade 4 s after it, the pause menu during cinematics, and the queued full-screen
// picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/mission.h"
#include "actors/script.h"
#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/fileio.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/herolight.h"
#include "game/heroplaceholder.h"
#include "game/herotable.h"
#include "game/inventory.h"
#include "game/inventoryhud.h"
#include "platform/headless.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/models/keyframedmanager.h"
#include "scene/filter.h"
#include "sets/set.h"
#include "sets/water.h"
#include "tests/actors/missiontest.h"
#include "tests/sets/setscene.h"
#include "tests/support/dialogs.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"

namespace {

constexpr golden::SRect MENU = {258, 170, 382, 306};
constexpr int MENU_WIDTH = MENU.right - MENU.left + 1, MENU_HEIGHT = MENU.bottom - MENU.top + 1;

// The lens-flare and water textures the set loads at a level's start (the sample folder has
// none): plain 64 x 64 grey ones.
void writeSetTextures() {
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i / 3);
    std::vector<std::string> names = {"sun06", "sun07", "sun09",    "suncram", "sun11",
                                      "sun12", "sun13", "headlite", "litefuzz"};
    for (int i = 0; i < WATER_TEXTURE_COUNT; ++i) names.push_back("water" + std::to_string(i));
    for (const std::string& name : names) {
        testhome::writeFile("art/" + name + ".raw", std::vector<uint8_t>(64 * 64, 128));
        testhome::writeFile("art/" + name + ".act", palette);
    }
}

// The sample folder (fonts, fire effects), the headless display at 640 x 480 x 32, a clock that
// moves 0.44 s a read (every frame is the longest step, 0.25 s), the test room as the set and a
// mission of that one set with a test hero made from a placeholder.
class GameLoop : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
        writeSetTextures();
        static bool hooked = false;
        if (!hooked) addGetFileInfoHook(getDiskFileInfo);
        hooked = true;
        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        loadVgaPalette("vga.act");
        ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
        initFonts();
        allocTextureCache();
        makeLightFilters();
        edtest::startClock(0, edtest::STEADY_STEP);

        setscene::buildTestSet("setcam");
        gSet.resetLights(); // the loop prepares the scene itself
        missiontest::install();
        gSit->init();
        gGame->heroNumber = 2;
        gHeroCount = 0;
        gSit->setCount = 1;
        copyString(gSit->setNames[0], sizeof gSit->setNames[0], "room.set");
        gSit->currentSet = 0;
        gSit->actorsPrepared = 1;
        auto* place = static_cast<CHeroPlaceholder*>(missiontest::place("CHeroPlaceholder", "P0"));
        place->index = 0;
        place->location = SLocation4D{0.0f, 0.0f, 4.0f, 0};
        ASSERT_EQ(gSit->createHeros(), 1);
        hero = static_cast<CHero*>(gLocalHero);
        gScript.reset();
        gScript.focusActor = nullptr;
        gGame->letterboxMode = 0;
    }
    void TearDown() override {
        gGame->letterboxMode = 0;
        gScript.ended = 0;
        gSit->release();
        freeInventoryImages();
        parseItemTexts("", 0); // the HUD read the sample folder's item text table
        setscene::resetSet();
        freeAllKeyFramedModels(); // the fire system's effect models
        gHeroLight.freeBuffers();
        releaseFonts();
        freeTextureCache();
        setClockSource(nullptr);
        freeScreenBuffers();
        resetWindowProcState();
    }
    // Plays the mission; true when the hero was destroyed at the end of the run.
    bool play() {
        missiontest::gDestroyed.clear();
        gSit->run();
        return gLocalHero == nullptr;
    }
    // The inside of the menus' window in the last shown frame (the scene around it depends on
    // what earlier tests left in the renderer's caches).
    static std::vector<uint32_t> menuArea() {
        plat::HostVector<uint32_t> rgb;
        int width = 0, height = 0;
        if (!plat::headless::frameRgb(rgb, &width, &height) || width != 640) return {};
        return golden::cutImage(std::vector<uint32_t>(rgb.begin(), rgb.end()), width,
                                golden::SRect{MENU.left, MENU.top, MENU.right, MENU.bottom});
    }
    static bool consoleHolds(const char* text) {
        for (const auto& line : gConsole->text)
            if (std::strstr(line, text)) return true;
        return false;
    }
    void cinematicPause(int mode);
    CHero* hero = nullptr;
};

} // namespace

TEST_F(GameLoop, EscapeShowsThePauseMenuAndQuitEndsTheLoop) {
    std::vector<uint32_t> shown;
    dialogs::CDialogDriver driver;
    driver.on("", "esc");
    driver.on("Game paused", "down|down|down|down|enter", [&] { shown = menuArea(); });
    driver.on("Quit", "enter");
    gGame->heroBeingEatenFlag = 1; // left by a monster of the last game
    EXPECT_TRUE(play());
    EXPECT_EQ(gGame->heroBeingEatenFlag, 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gSit->countActors(), 0);
    golden::expectImage("game/pausemenu", MENU_WIDTH, MENU_HEIGHT, shown);
    EXPECT_TRUE(consoleHolds("System RAM:"));
    EXPECT_TRUE(consoleHolds("Swap file:"));
    EXPECT_TRUE(consoleHolds("ESP: "));
}

TEST_F(GameLoop, EscapeAfterDeathShowsGameOverAgainUntilAnswered) {
    hero->wasCreated = 2; // dead
    dialogs::CDialogDriver driver;
    driver.on("", "esc");
    driver.on("Game Over", "esc"); // shown again
    driver.on("Game Over", "down|enter");
    const int before = gGame->presentedFrames;
    EXPECT_TRUE(play());
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_FALSE(driver.wasShown("Game paused"));
    EXPECT_LT(gGame->presentedFrames - before, 17); // ended by Escape, before the fade
}

TEST_F(GameLoop, EnterAfterDeathEndsThePassesAtOnce) {
    hero->wasCreated = 2;
    dialogs::CDialogDriver driver;
    driver.on("", "enter");
    driver.on("Game Over", "down|enter");
    const int before = gGame->presentedFrames;
    EXPECT_TRUE(play());
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_LT(gGame->presentedFrames - before, 17);
}

TEST_F(GameLoop, WithoutInputTheFadeStartsFourSecondsAfterDeath) {
    hero->wasCreated = 2;
    dialogs::CDialogDriver driver;
    driver.on("Game Over", "down|enter");
    const int before = gGame->presentedFrames;
    EXPECT_TRUE(play());
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // Every pass is a quarter second: 16 passes make 4.0 s, the 17th passes it and starts the
    // fade. The iris closes from the screen's width (640) by 64 pixels a step: the 11th step
    // takes it below 0 (closed), the 12th makes it done, and that pass ends the loop.
    EXPECT_EQ(gGame->presentedFrames - before, 17 + 12);
}

// During a cinematic (letterbox mode 1 skippable, 2 not) the pause menu is shown with Escape,
// then the script ends the mission.
void GameLoop::cinematicPause(int mode) {
    gGame->letterboxMode = mode;
    std::vector<uint32_t> shown;
    dialogs::CDialogDriver driver;
    driver.on("", "esc");
    driver.on("Game paused", "esc", [&] {
        shown = menuArea();
        gScript.ended = 1;
    });
    EXPECT_TRUE(play());
    EXPECT_TRUE(driver.finished()) << driver.pending();
    golden::expectImage("game/pausemenu_cinematic" + std::to_string(mode), MENU_WIDTH, MENU_HEIGHT,
                        shown);
}

TEST_F(GameLoop, ASkippableCinematicsPauseMenuHasSixEntriesWithoutSaving) { cinematicPause(1); }

TEST_F(GameLoop, AnUnskippableCinematicsPauseMenuHasFiveEntriesWithoutSaving) { cinematicPause(2); }

TEST_F(GameLoop, AQueuedPictureFillsTheScreenAndAWronglySizedOrUnreadableOneIsDropped) {
    std::vector<uint8_t> pixels(320 * 200), palette(768);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels[size_t(y) * 320 + size_t(x)] = uint8_t(x * 7 + y * 3);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i * 5 + i / 3);
    testhome::writeFile("art/picture.raw", pixels);
    testhome::writeFile("art/picture.act", palette);
    testhome::writeFile("art/short.raw", std::vector<uint8_t>(100));
    testhome::writeFile("art/short.act", palette);
    testhome::writeFile("art/nopalette.raw", pixels);
    testhome::writeFile("art/nopalette.act", std::vector<uint8_t>(700)); // short

    std::vector<uint32_t> shown;
    dialogs::CDialogDriver driver;
    driver.on("", "", [] { gGame->displayBitmap("nopalette.raw", 320, 200); });
    driver.on("Can't open nopalette.act", "enter");
    driver.on("", "", [] { gGame->displayBitmap("short.raw", 320, 200); });
    driver.on("short.raw is 100 bytes, but expected 320x200=64000 byte file", "enter");
    driver.on("", "", [] { gGame->displayBitmap("picture.raw", 320, 200); });
    driver.on("", ""); // the cleared screen first, then the picture waiting for a key
    driver.on("", "");
    driver.on("", "key:57", [&] { // Space, the fire key, leaves the picture
        plat::HostVector<uint32_t> rgb;
        int width = 0, height = 0;
        if (plat::headless::frameRgb(rgb, &width, &height)) shown.assign(rgb.begin(), rgb.end());
    });
    driver.on("", "esc");
    driver.on("Game paused", "down|down|down|down|enter");
    driver.on("Quit", "enter");
    EXPECT_TRUE(play());
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gGame->queuedBitmap[0], 0);

    // Row r shows source row r x 200 / 480, column c source column c / 2: every source pixel
    // at least twice in both directions.
    ASSERT_EQ(shown.size(), size_t(640 * 480));
    int wrong = 0;
    for (int r = 0; r < 480; ++r)
        for (int c = 0; c < 640; ++c) {
            const uint8_t* rgb =
                palette.data() + 3 * pixels[size_t(r * 200 / 480) * 320 + size_t(c / 2)];
            wrong += shown[size_t(r) * 640 + size_t(c)] !=
                     (uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
        }
    EXPECT_EQ(wrong, 0);
}
