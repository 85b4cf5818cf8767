// hwdriver_test.cpp - the hardware driver interface against the test driver libraries: the load
// with its information check, binding and init record, names outside the drivers folder, the
// video mode, frame lock and flip, the list fallbacks, the clears, polygons and textures that
// reach the driver from the rasteriser, the card wrappers, switching drivers, and every wrapper
// doing nothing without a driver.
#include "tests/raster/screen_testutil.h"
#include "tests/raster/renderer_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "raster/backend.h"
#include "raster/hwdriver.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/scanconvert.h"
#include "raster/texturecache.h"
#include "tests/support/testdriver.h"

namespace {

using drivertest::firstCall;
using screentest::CMappedScreen;

// One in 16.16 fixed point, the format of the vertex coordinates and matrix cells set up below.
constexpr int32_t ONE = 65536;
// Only the address matters: it stands for a window handle that is not null, which the test driver
// logs as window=1.
int sWindowToken;

// Starts each case from reset raster and renderer state, with the full variant installed and named
// but not yet loaded. A case picks another variant with use(), then calls load() or activate(),
// and judges the result mainly from the lines the driver has logged. Those lines pile up, so
// clearLog() has to come just before the calls being checked.
class HwDriver : public testing::Test {
protected:
    // The order counts: the program folder must be the current one before the log is cleared,
    // because the log is found there. The variant is installed last, once the settings that a load
    // reads are back at known values.
    void SetUp() override {
        rastertest::resetRasterState();
        screentest::resetRenderer();
        plat::enterProgramFolder(); // the driver logs into the current folder
        drivertest::clearProgramLog();
        unloadRendererDllIfLoaded();
        // A failed load sets this back to 0, so it must be raised again here or the next case
        // would not try to load at all.
        useDirect3D = 1;
        useAGPFlag = 0;
        currentBoard = 0;
        // The words start at zero; a case that depends on their usual values calls
        // initDriverStateWords() itself before it loads.
        gDriverWords = SDriverStateWords{};
        // Zeroed vertices are the reason why the polygon lines expected further down begin each
        // vertex with 0,0,0: only the texture coordinates differ.
        std::fill(std::begin(gVertexPool), std::end(gVertexPool), SVertex48{});
        use("full");
    }
    // The driver is unloaded first, while the texture cache and the mapped screen it has been
    // working with still exist.
    void TearDown() override {
        unloadRendererDllIfLoaded();
        freeTextureCache();
        mScreen.reset();
    }

    // The variant installed in the drivers folder and named by the setting.
    static void use(const std::string& variant) {
        // install() returns the bare file name, which is what the setting must hold; a name with a
        // folder in it is refused.
        const std::string name = drivertest::install(testhome::programFolder(), variant);
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", name.c_str());
    }
    // Gives 1 once a driver is loaded and initialised, otherwise 0. A driver that is already
    // loaded is killed first, so calling this again replaces it.
    static int load() { return loadRendererDllForWindow(&sWindowToken); }
    static std::vector<std::string> log() { return drivertest::programLog(); }
    static std::vector<std::string> calls() { return drivertest::callNames(log()); }
    // Forgets what the driver logged so far.
    static void clearLog() { drivertest::clearProgramLog(); }

    // A mapped software screen and the variant loaded and active at its size and depth.
    void activate(const std::string& variant, int width, int height, int bitsPerPixel) {
        // The screen has to exist before the mode is set, since the mode set locks a frame and
        // puts the screen's own depth back afterwards. The log is cleared last, so a case sees
        // only its own calls. A failed ASSERT here leaves this helper only, and the calling test
        // goes on.
        mScreen = std::make_unique<CMappedScreen>(width, height, bitsPerPixel);
        use(variant);
        ASSERT_EQ(load(), 1);
        ASSERT_EQ(setRendererVideoMode(width, height, bitsPerPixel), 1);
        ASSERT_EQ(gRendererActive, 1);
        clearLog();
    }

    // The driver's frame read through a lock: the value of the pixel at (x, y).
    static uint32_t driverPixel(int x, int y) {
        // During the lock gScreen describes the driver's frame, so both the row table and the
        // depth must be read before the unlock. On an 8 bit screen with a 16 bit driver frame, x
        // is scaled by 2 and two bytes are copied.
        EXPECT_EQ(lockRendererFrame(), 1);
        // Starts at zero because a 16 bit pixel fills only two of the four bytes.
        uint32_t value = 0;
        std::memcpy(&value, gScreen.rowTable[y] + x * (gScreen.bitsPerPixel / 8),
                    size_t(gScreen.bitsPerPixel / 8));
        // Passing 1 keeps this read from counting as drawing: a later rendererFlip(0) still copies
        // the software frame. After an unlock with 0 that flip would only toggle.
        unlockRendererFrame(1);
        return value;
    }

    // Null until a case makes a screen; cases that only load a driver never need one.
    std::unique_ptr<CMappedScreen> mScreen;
};

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

TEST_F(HwDriver, FailedChecksLeaveSoftwareWithNothingLoaded) {
    // One driver that must be turned away, with the calls it may receive before that happens.
    struct SCase {
        const char* variant; // null: no such file
        std::vector<std::string> calls;
    };
    // The first two rows end before any driver function runs. The other four are asked for their
    // information and then rejected, so APIDLLinit must not appear for them.
    const SCase cases[] = {
        {nullptr, {}},
        {"noinfo", {}},
        {"version2", {"APIDLLInformation"}},
        {"kind2", {"APIDLLInformation"}},
        {"word524", {"APIDLLInformation"}},
        {"noclearzbox", {"APIDLLInformation"}},
    };
    for (const SCase& c : cases) {
        const std::string what = c.variant ? c.variant : "missing";
        // Cleared for each row, otherwise the calls of the rows before it would be compared as
        // well.
        clearLog();
        if (c.variant)
            use(c.variant);
        else
            std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", "absent.so");
        // The previous row's failure cleared this. Left at 0, load() would return 0 without
        // looking at the file, and the expected calls would be missing.
        useDirect3D = 1;
        EXPECT_EQ(load(), 0) << what;
        EXPECT_EQ(useDirect3D, 0) << what;
        EXPECT_EQ(gRendererLoaded, 0) << what;
        EXPECT_EQ(isRendererDllLoaded(), 0) << what;
        EXPECT_EQ(calls(), c.calls) << what;
        // Nothing is there to set a mode or draw.
        EXPECT_EQ(setRendererVideoMode(64, 48, 16), 0) << what;
        EXPECT_EQ(rendererClear(), 0) << what;
        EXPECT_EQ(rendererSelectCard(0), 0) << what;
    }
}

TEST_F(HwDriver, NotWantedLoadsNothing) {
    // SetUp has installed and named a valid driver, so this switch alone is what stops the load.
    // The empty log shows that not even the information call was made.
    useDirect3D = 0;
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(gRendererLoaded, 0);
    EXPECT_TRUE(log().empty());
}

TEST_F(HwDriver, FullDriverGetsInformationInitAndTheCard) {
    // Fills the words that SetUp zeroed. The flag, board and shade level set after it are distinct
    // values, so each can be recognised in the init record or in the card selection.
    initDriverStateWords();
    useAGPFlag = 2;
    currentBoard = 3;
    gRaster.shadeLevel = 255;
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(gRendererLoaded, 1);
    // Loading does not make the driver active; that takes a successful setRendererVideoMode().
    EXPECT_EQ(gRendererActive, 0);
    EXPECT_EQ(useDirect3D, 1);
    const std::vector<std::string> lines = log();
    EXPECT_EQ(drivertest::callNames(lines),
              (std::vector<std::string>{"APIDLLInformation", "APIDLLinit", "APIDLLselectCard"}));
    EXPECT_EQ(lines[0], "APIDLLInformation 1"); // called with the library's handle
    const std::vector<std::string> init = drivertest::fields(lines[1]);
    // The init line holds the call name, the window, DRIVER_INIT_POINTERS words and seven closing
    // numbers. Word n is therefore field 2 + n, and the size is asserted before any of them is
    // indexed.
    ASSERT_EQ(init.size(), 2u + DRIVER_INIT_POINTERS + 7u);
    EXPECT_EQ(init[1], "window=1");
    EXPECT_EQ(init[2 + eInitShadeLevel], "w11=255");
    EXPECT_EQ(init[2 + eInitTextureWord], "w17=1");
    EXPECT_EQ(init[2 + eInitDepthConstant], "w20=65536");
    EXPECT_EQ(init[2 + eInitOption22], "w22=64");
    EXPECT_EQ(init[2 + eInitOption24], "w24=1");
    EXPECT_EQ(init[2 + eInitAgpFlag], "w25=2");
    EXPECT_EQ(init[2 + eInitScanOption], "w26=0");
    EXPECT_EQ(init[2 + eInitRasterFlag], "w27=1");
    // The seven closing numbers are taken from the end of the line, so this check does not depend
    // on how many pointer words come before them.
    EXPECT_EQ(std::vector<std::string>(init.end() - 7, init.end()),
              (std::vector<std::string>{"48", "44", "12", "32", "40", "36", "44"}));
    EXPECT_EQ(lines[2], "APIDLLselectCard 3");

    // The driver reads the words through the record while it is loaded; the export sees the same
    // lines as the log file. The library may stay mapped between tests of this program (its log
    // in memory then holds the earlier tests' lines before this one's), so the file's lines are
    // the end of the export.
    void* self = plat::loadLibrary(
        (testhome::programFolder() + "/drivers/" + drivertest::fileName("full")).c_str());
    ASSERT_NE(self, nullptr);
    auto exported = reinterpret_cast<const char* (*)()>(plat::findSymbol(self, "driverTestLog"));
    ASSERT_NE(exported, nullptr);
    // The export returns a pointer to the library's own text; it is copied into a string before
    // the handle is given back.
    const std::string inMemory = exported(), inFile = testhome::readFile("drivertest.log");
    ASSERT_FALSE(inFile.empty());
    ASSERT_GE(inMemory.size(), inFile.size());
    EXPECT_EQ(inMemory.substr(inMemory.size() - inFile.size()), inFile);
    // Gives back only the reference taken above. The renderer keeps its own, so the driver can
    // still be killed in the steps that follow.
    plat::freeLibrary(self);

    // A later load for "no window" takes the remembered one; the first is unloaded with its kill.
    clearLog();
    ASSERT_EQ(loadRendererDllForWindow(nullptr), 1);
    EXPECT_EQ(drivertest::callNames(log()),
              (std::vector<std::string>{"APIDLLkill", "APIDLLInformation", "APIDLLinit",
                                        "APIDLLselectCard"}));
    // The null argument did not reach the driver: window=1 means it was given the address from the
    // first load.
    EXPECT_EQ(drivertest::fields(firstCall(log(), "APIDLLinit"))[1], "window=1");
    clearLog();
    EXPECT_EQ(unloadRendererDllIfLoaded(), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"APIDLLkill"});
    EXPECT_EQ(gRendererLoaded, 0);
}

// A refused init differs from a failed check: the load returns 0 and the wish for hardware is
// cleared, yet gRendererLoaded stays 1. The later unload therefore still has something to release
// and still sends the kill. No card is selected, as that step follows a successful init.
TEST_F(HwDriver, RefusedInitClearsWantedAndKeepsTheLibrary) {
    use("initfails");
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(useDirect3D, 0);
    EXPECT_EQ(gRendererLoaded, 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"APIDLLInformation", "APIDLLinit"}));
    clearLog();
    unloadRendererDllIfLoaded();
    EXPECT_EQ(calls(), std::vector<std::string>{"APIDLLkill"});
}

TEST_F(HwDriver, OnlyPlainNamesInTheDriversFolderLoad) {
    // A valid driver beside the program and in a folder of its own.
    drivertest::install(testhome::programFolder(), "full", ".", "beside.so");
    // With these copies in place several of the names below lead to a real driver, so their
    // refusal comes from the form of the name or its folder and not from a missing file.
    drivertest::install(testhome::programFolder(), "full", "other", "full.so");
    // Covers both kinds of slash, a parent folder, a drive prefix and a leading slash. beside.so
    // is a plain name, but its file lies outside the drivers folder.
    const char* names[] = {"drivers/full.so", "drivers\\full.so", "..", "..\\drivers\\full.so",
                           "C:full.so",       "beside.so",        "",   "other/full.so",
                           "/full.so"};
    for (const char* name : names) {
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", name);
        // Raised for every name, because the refusal before it cleared the flag and an unwanted
        // load would return 0 for the wrong reason.
        useDirect3D = 1;
        EXPECT_EQ(load(), 0) << name;
        EXPECT_EQ(useDirect3D, 0) << name;
        EXPECT_EQ(gRendererLoaded, 0) << name;
    }
    EXPECT_TRUE(log().empty());
}

TEST_F(HwDriver, SwitchingUnloadsStoresTheNameAndTheCardAndLoads) {
    ASSERT_EQ(load(), 1);
    // Installed without use(), so the setting still names the full driver and only the switch
    // itself can change it.
    drivertest::install(testhome::programFolder(), "nolists");
    clearLog();
    EXPECT_EQ(switchRendererDll("nolists.so", 2), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"APIDLLkill", "APIDLLInformation", "APIDLLinit",
                                                 "APIDLLselectCard"}));
    EXPECT_EQ(firstCall(log(), "APIDLLselectCard"), "APIDLLselectCard 2");
    // Starts at a value that is no card number, so a getter that wrote nothing would be noticed.
    int32_t card = -1;
    EXPECT_STREQ(getRendererDll(&card), "nolists.so");
    EXPECT_EQ(card, 2);

    // From a list entry: the name after the information record.
    static SDriverListEntry entry{};
    std::snprintf(entry.fileName, sizeof entry.fileName, "%s", "full.so");
    EXPECT_EQ(switchRendererDllFromList(&entry, 1), 1);
    // The card pointer may be null when only the name is wanted.
    EXPECT_STREQ(getRendererDll(nullptr), "full.so");
    // A name too long for the setting loads nothing and keeps the old name.
    const std::string tooLong(RENDERER_DLL_PATH_SIZE, 'x');
    // The name has exactly RENDERER_DLL_PATH_SIZE characters, which leaves no room for the closing
    // zero. It must be refused whole and not cut short, and like other failed loads this clears
    // useDirect3D.
    EXPECT_EQ(switchRendererDll(tooLong.c_str(), 0), 0);
    EXPECT_STREQ(rendererDLLPath, "full.so");
    EXPECT_EQ(useDirect3D, 0);
}

TEST_F(HwDriver, CardWrappersWorkOnceLoaded) {
    int32_t count = -1;
    intptr_t cards[4][DRIVER_CARD_WORDS] = {};
    // Without a driver the wrapper returns 0 and leaves its outputs alone, which is why count is
    // still -1 afterwards.
    EXPECT_EQ(rendererBuildCardList(&count, cards[0], cards[1], cards[2], cards[3]), 0);
    EXPECT_EQ(count, -1);
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(gRendererActive, 0);
    // Loaded is enough for the card wrappers; they work before any video mode has made the driver
    // active, so a card can be chosen first.
    EXPECT_EQ(rendererBuildCardList(&count, cards[0], cards[1], cards[2], cards[3]), 1);
    EXPECT_EQ(count, 2);
    // Each of the four arrays has one word per card, so cards[1][1] is the second array's entry
    // for the second card. Here the word holds a pointer to text, hence the cast.
    EXPECT_STREQ(reinterpret_cast<const char*>(cards[1][1]), "test card two");
    EXPECT_EQ(cards[2][0], 0x10DE);
    int32_t total = 0, free = 0, textures = 0;
    EXPECT_EQ(rendererGetVideoMemory(&total, &free, &textures), 1);
    EXPECT_EQ(total, 8 << 20);
    EXPECT_EQ(rendererSelectCard(1), 1);
    // The display wrappers wait for a video mode.
    EXPECT_EQ(rendererClear(), 0);
}

// ---------------------------------------------------------------------------------------------
// Video mode, frame lock and flip
// ---------------------------------------------------------------------------------------------

TEST_F(HwDriver, VideoModeAsksAtLeastSixteenBitsAndPutsTheFirstPixelBack) {
    // An 8 bit screen separates the two depths: the driver is asked for 16 bits while gScreen must
    // go on saying 8.
    mScreen = std::make_unique<CMappedScreen>(64, 48, 8);
    ASSERT_EQ(load(), 1);
    setRendererFogColor(10, 20, 30); // remembered while nothing is active
    clearLog();
    ASSERT_EQ(setRendererVideoMode(64, 48, 8), 1);
    EXPECT_EQ(gRendererActive, 1);
    // The colour table and the remembered fog colour go out right after the mode, before the lock
    // that touches the first pixel.
    EXPECT_EQ(calls(), (std::vector<std::string>{"APIDLLsetVideoMode2", "APIDLLsetColorTable16",
                                                 "APIDLLsetFogColor", "APIDLLlockFrame",
                                                 "APIDLLunlockFrame"}));
    EXPECT_EQ(firstCall(log(), "APIDLLsetVideoMode2"), "APIDLLsetVideoMode2 64 48 16");
    EXPECT_EQ(firstCall(log(), "APIDLLsetFogColor"), "APIDLLsetFogColor 10 20 30");
    EXPECT_EQ(firstCall(log(), "APIDLLunlockFrame"), "APIDLLunlockFrame 0");
    EXPECT_EQ(gScreen.bitsPerPixel, 8); // the screen's depth back after the lock
    // The read covers two bytes because the locked frame is 16 bits deep. They still hold the
    // driver's own fill, so the mode set left the first pixel as it found it.
    EXPECT_EQ(driverPixel(0, 0), 0x5A5Au);
    EXPECT_EQ(gScreen.bitsPerPixel, 8);

    // At 32 bits likewise; a refused mode leaves the driver inactive.
    ASSERT_EQ(setRendererVideoMode(64, 48, 32), 1);
    EXPECT_EQ(driverPixel(0, 0), 0x5A5A5A5Au);
    use("modefails");
    ASSERT_EQ(load(), 1);
    // The driver before this one was active, so the 0 checked next also shows that the active
    // state does not carry over to a driver whose mode was refused.
    EXPECT_EQ(setRendererVideoMode(64, 48, 32), 0);
    EXPECT_EQ(gRendererActive, 0);
    // Restoring clears active and tells the driver.
    clearLog();
    // The call reaches the driver although no mode is active. The result is 0 here as well as
    // without a driver, so only the log tells the two apart.
    EXPECT_EQ(restoreRendererVideoMode(), 0);
    EXPECT_EQ(log(), std::vector<std::string>{"APIDLLrestoreVideoMode 0"});
}

TEST_F(HwDriver, FlipCopiesTheSoftwareFrameUnlessLockedOrTold) {
    // From here on the software screen and the driver's frame are separate memory, and each pixel
    // check tells which of them a flip has shown.
    activate("full", 16, 8, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) mScreen->setPixel(x, y, uint32_t(y * 100 + x));
    // The mode set drew straight into the driver's frame: the first flip only shows it.
    EXPECT_EQ(rendererFlip(0), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"APIDLLtoggle"});
    EXPECT_EQ(driverPixel(3, 2), 0x5A5A5A5Au);
    // Now every row is copied, inside one lock, before the toggle.
    clearLog();
    EXPECT_EQ(rendererFlip(0), 1);
    EXPECT_EQ(log(),
              (std::vector<std::string>{"APIDLLlockFrame", "APIDLLunlockFrame 0", "APIDLLtoggle"}));
    // Pixels were set to y * 100 + x, which is unique while x stays below 100: (3, 2) gives 203,
    // and the last pixel (15, 7) gives 715. Checking the far corner shows that the copy reaches
    // the last row and column.
    EXPECT_EQ(driverPixel(3, 2), 203u);
    EXPECT_EQ(driverPixel(15, 7), 715u);
    // The no-copy flag, and a frame locked since the last flip, only toggle.
    mScreen->setPixel(3, 2, 7);
    clearLog();
    EXPECT_EQ(rendererFlip(1), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"APIDLLtoggle"});
    ASSERT_EQ(lockRendererFrame(), 1);
    EXPECT_EQ(gScreen.bitsPerPixel, 32);
    // The 0 marks the frame as drawn in, unlike the 1 used by driverPixel(), and so the next flip
    // leaves out the copy.
    unlockRendererFrame(0);
    clearLog();
    EXPECT_EQ(rendererFlip(0), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"APIDLLtoggle"});
    // Still the old 203 although the software pixel is now 7, so neither of the two flips copied.
    EXPECT_EQ(driverPixel(3, 2), 203u);
    // That flip ended the locked state: the next one copies again.
    EXPECT_EQ(rendererFlip(0), 1);
    EXPECT_EQ(driverPixel(3, 2), 7u);
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

TEST_F(HwDriver, ListsWithoutTheirEntryPointDrawPolygonByPolygon) {
    activate("nolists", 64, 48, 16);
    // Each triangle gives three pool indices, then three u and three v values. Texture coordinates
    // are multiplied by 256 on the way to the driver: u 1 and v 4 arrive as 256 and 1024, and u
    // 0xFFFF as 16776960.
    const SPackedTriangle triangles[3] = {
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}},
        {{4, 5, 20000}, {0, 0, 0}, {0, 0, 0}}, // an index outside the pool: left out
        {{7, 8, 9}, {0x100, 0, 0xFFFF}, {0, 0x80, 1}},
    };
    const SPackedTriangle* list[3] = {&triangles[0], &triangles[1], &triangles[2]};
    const uint32_t drawn = gPolygonsDrawn;
    EXPECT_EQ(rendererDrawPolyList2(gVertexPool, list, 3, 205), 1);
    // The counter rises by the length of the list, including the triangle that was left out,
    // although only two polygons are logged.
    EXPECT_EQ(gPolygonsDrawn, drawn + 3);
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_EQ(drivertest::fields(line)[0], "APIDLLdrawPolygon2");
    // Field 0 is the call, 1 the vertex count, 2 the mode, and the vertices start at field 3.
    EXPECT_EQ(drivertest::fields(lines[0])[3], "[0,0,0,256,1024]");
    EXPECT_EQ(drivertest::fields(lines[1])[3], "[0,0,0,65536,0]");
    EXPECT_EQ(drivertest::fields(lines[1])[5], "[0,0,0,16776960,256]");
    EXPECT_EQ(drivertest::fields(lines[1])[2], "205");

    // UV faces: 3 or 4 entries of (index, u, v); other counts are left out.
    const std::vector<int32_t> quad = {0, 4, 0, 0, 0, 0, 10, 1, 2, 11, 3, 4, 12, 5, 6, 13, 7, 8};
    const std::vector<int32_t> five = {0, 5,  0, 0, 0,  0, 10, 1,  2, 11, 3,
                                       4, 12, 5, 6, 13, 7, 8,  14, 9, 9};
    const int32_t* faces[2] = {quad.data(), five.data()};
    clearLog();
    EXPECT_EQ(rendererDrawPolyList(gVertexPool, faces, 2, 717), 1);
    lines = log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "APIDLLdrawPolygon2 4 717 [0,0,0,1,2] [0,0,0,3,4] [0,0,0,5,6] "
                        "[0,0,0,7,8]");
    // Index triangles.
    const uint16_t indexed[6] = {1, 2, 3, 4, 5, 6};
    clearLog();
    EXPECT_EQ(rendererDrawPolyList3(gVertexPool, indexed, 2, 1), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"APIDLLdrawPolygon2", "APIDLLdrawPolygon2"}));
}

TEST_F(HwDriver, ListsGoToTheDriversListEntryPoints) {
    activate("full", 64, 48, 16);
    const SPackedTriangle triangle = {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}};
    const SPackedTriangle* list[1] = {&triangle};
    const int32_t face[] = {0, 3, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
    const int32_t* faces[1] = {face};
    const uint16_t indexed[3] = {1, 2, 3};
    // One polygon goes through each of the three lists, so the counter must rise by 3 even though
    // the driver takes every list in a single call.
    const uint32_t drawn = gPolygonsDrawn;
    rendererDrawPolyList(gVertexPool, faces, 1, 717);
    rendererDrawPolyList2(gVertexPool, list, 1, 205);
    rendererDrawPolyList3(gVertexPool, indexed, 1, 1);
    EXPECT_EQ(log(),
              (std::vector<std::string>{"APIDLLdrawPolyList 1 717", "APIDLLdrawPolyList2 1 205",
                                        "APIDLLdrawPolyList3 1 1"}));
    EXPECT_EQ(gPolygonsDrawn, drawn + 3);
}

TEST_F(HwDriver, ClearsReachTheDriver) {
    // SetUp zeroed the words, so they are filled before activate() loads the driver.
    initDriverStateWords();
    activate("full", 64, 48, 16);
    setWindow(2, 3, 40, 20);
    clearWindow(7);
    // Clearing a window becomes a polygon of four corners in 16.16: left 2 is 131072, top 3 is
    // 196608, right 40 is 2621440 and bottom 20 is 1310720. The right and bottom edges go out as
    // given, without adding one.
    EXPECT_EQ(log(),
              std::vector<std::string>{"APIDLLdrawPolygon 4 16 [131072,196608,65536,0,0] "
                                       "[2621440,196608,65536,0,0] [2621440,1310720,65536,0,0] "
                                       "[131072,1310720,65536,0,0]"});
    EXPECT_EQ(gScreen.currentColor, 7);
    clearLog();
    clearZRect(1, 2, 3, 4);
    clearFrameBuffer();
    EXPECT_EQ(log(), (std::vector<std::string>{"APIDLLclearZBox 1 2 3 4", "APIDLLclear"}));
    // With the driver active none of the clears may write to the software frame, not even the
    // window clear with colour 7.
    EXPECT_EQ(mScreen->countNonZero(), 0);
}

TEST_F(HwDriver, AnInsideTriangleGoesToTheDriverNotTheFrame) {
    activate("full", 64, 48, 32);
    gView.matrix = {};
    // Cells 0, 4 and 8 are the diagonal, so this is the identity and the corners below keep their
    // coordinates.
    gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = ONE;
    for (int y = 0; y < 48; ++y) std::memset(gScreen.zRowTable[y], 0, 64 * 4);
    // At depth 4 with x and y no further out than 1, the triangle lies wholly inside the view.
    // Nothing is clipped, so the driver should receive exactly three vertices.
    const int32_t corners[3][3] = {{-ONE, ONE, 4 * ONE}, {ONE, ONE, 4 * ONE}, {ONE, -ONE, 4 * ONE}};
    for (int i = 0; i < 3; ++i) {
        SVertex48& v = gVertexPool[i];
        v = SVertex48{};
        v.x = corners[i][0], v.y = corners[i][1], v.z = corners[i][2];
        // Runs after the coordinates are stored, because the flags are worked out from them.
        computeClipFlags(&v);
    }
    gScreen.currentColor = 0xFFFFFF;
    const int32_t poly[] = {0, 3, 0, 0, 0, 0, 0, 1, 2};
    gRenderer->drawPolygon(poly, 0);
    // Either polygon entry point is accepted, as the point is only that the triangle reaches the
    // driver. firstCall() gives an empty string when there was no such call.
    const std::string line = firstCall(log(), "APIDLLdrawPolygon2").empty()
                                 ? firstCall(log(), "APIDLLdrawPolygon")
                                 : firstCall(log(), "APIDLLdrawPolygon2");
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(drivertest::fields(line)[1], "3");
    EXPECT_EQ(mScreen->countNonZero(), 0);
}

TEST_F(HwDriver, LoadedTexturesAreUpdatedAndCachedOnesSelected) {
    activate("full", 64, 48, 16);
    // 4096 bytes are one 64 by 64 texture. The side 64 and the texel value 9 both come back in the
    // logged lines.
    testhome::writeFile("art/brick.raw", std::vector<uint8_t>(4096, 9));
    allocTextureCache();
    STextureRef ref{};
    ref.type = TEXTURE_REF_TYPE;
    std::snprintf(ref.name, sizeof ref.name, "%s", "brick.raw");
    // The first call has to load the file, so the driver gets an update. The second finds the
    // texture in the cache and only selects it.
    selectTexture72(&ref.type);
    selectTexture72(&ref.type);
    EXPECT_EQ(log(), (std::vector<std::string>{"APIDLLupdateTexture 0 64 9 palette null",
                                               "APIDLLselectTexture 0 64 9 palette null"}));
    // With a palette of the caller's; BGRA texels of the current side.
    clearLog();
    const uint8_t palette[768] = {};
    const uint8_t texels[4] = {1, 2, 3, 4};
    EXPECT_EQ(rendererUpdateTexturePalette(0, palette), 1);
    // The side of 64 is not passed in; it comes from the texture that is current after the
    // selections above. The 1 in the logged line matches the first byte of texels.
    EXPECT_EQ(rendererSelectTextureBGRA(0, texels), 1);
    EXPECT_EQ(log(), (std::vector<std::string>{"APIDLLupdateTexture 0 64 9 palette null",
                                               "APIDLLselectTextureBGRA 0 64 1 null null"}));
}

// ---------------------------------------------------------------------------------------------
// Without a driver
// ---------------------------------------------------------------------------------------------

TEST_F(HwDriver, WithoutADriverEveryWrapperDoesNothing) {
    mScreen = std::make_unique<CMappedScreen>(16, 8, 32);
    // A value to watch: rendererClearWindow(5) is among the calls below and must not change the
    // current colour when there is no driver.
    gScreen.currentColor = 3;
    SVertex48 vertices[3] = {};
    const SVertex48* pointers[3] = {&vertices[0], &vertices[1], &vertices[2]};
    const int32_t face[] = {0, 3, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
    const int32_t* faces[1] = {face};
    const SPackedTriangle triangle = {{1, 2, 3}, {}, {}};
    const SPackedTriangle* triangles[1] = {&triangle};
    const uint16_t indexed[3] = {1, 2, 3};
    uint8_t palette[768] = {};
    int32_t count = 0, a = 0, b = 0, c = 0;
    intptr_t cards[4][DRIVER_CARD_WORDS] = {};
    // Some of these lambdas capture locals and some do not, so std::function gives them one type.
    // Their order matters for the fog colour: the index version runs before setRendererFogColor(1,
    // 2, 3), which leaves 1, 2, 3 as the remembered value.
    const std::function<int()> wrappers[] = {
        [] { return restoreRendererVideoMode(); },
        [] { return rendererResendColorTable(); },
        [] { return lockRendererFrame(); },
        [] { return unlockRendererFrame(1); },
        [] { return rendererFlip(0); },
        [] { return rendererBeginScene(); },
        [] { return rendererEndScene(); },
        [] { return rendererClear(); },
        [] { return rendererSync(); },
        [] { return rendererClearZBuffer(); },
        [] { return rendererClearZBox(0, 1, 2, 3); },
        [] { return rendererMasterZBuffer(1); },
        [] { return rendererRestoreZBuffer(1, 2, 3, 4, 5); },
        [] { return rendererClearWindow(5); },
        [] { return setRendererFogColorIndex(4); },
        [] { return setRendererFogColor(1, 2, 3); },
        [] { return setRendererVideoModeX(1, 2, 16, 4); },
        [] { return restoreRendererVideoModeX(0); },
        [] { return lockRendererFrameX(0); },
        [] { return unlockRendererFrameX(0); },
        [] { return rendererToggleX(0); },
        [&] { return rendererDrawPolygon(vertices, 3, 16); },
        [&] { return rendererDrawPolygon2(pointers, 3, 16); },
        [&] { return rendererDrawPolyList(gVertexPool, faces, 1, 717); },
        [&] { return rendererDrawPolyList2(gVertexPool, triangles, 1, 205); },
        [&] { return rendererDrawPolyList3(gVertexPool, indexed, 1, 1); },
        [] { return rendererAddParticle(1, 2); },
        [] { return rendererFlushParticles(0); },
        [] { return rendererAdd3dLine(1, 2, 3); },
        [] { return rendererFlushLines(0); },
        [] { return rendererSelectTexture(0); },
        [] { return rendererUpdateTexture(0); },
        [&] { return rendererSelectTexturePalette(0, palette); },
        [&] { return rendererUpdateTexturePalette(0, palette); },
        [&] { return rendererSelectTextureBGRA(0, palette); },
        [&] { return rendererUpdateTextureBGRA(0, palette); },
        [] { return rendererSetMipMapLevel(1); },
        [] { return rendererGetTextureInfo(0); },
        [] { return rendererLockTexture(0); },
        [] { return rendererUnlockTexture(0); },
        [] { return rendererLockHoldBuffer(); },
        [] { return rendererUnlockHoldBuffer(); },
        [&] { return rendererBuildCardList(&count, cards[0], cards[1], cards[2], cards[3]); },
        [&] { return rendererGetVideoMemory(&a, &b, &c); },
        [] { return rendererSelectCard(0); },
    };
    const uint32_t drawn = gPolygonsDrawn;
    // The index is printed on failure, as it is the only thing that tells which wrapper returned
    // something other than 0.
    for (size_t i = 0; i < std::size(wrappers); ++i) EXPECT_EQ(wrappers[i](), 0) << i;
    // Draw calls that go nowhere must not be counted either, so the polygon counter has to stay
    // where it was.
    EXPECT_EQ(gPolygonsDrawn, drawn);
    EXPECT_EQ(gScreen.currentColor, 3);
    EXPECT_EQ(gScreen.bitsPerPixel, 32);
    EXPECT_EQ(mScreen->countNonZero(), 0);
    EXPECT_EQ(count, 0);

    // The fog colour was remembered all the same and goes out with the next mode set.
    ASSERT_EQ(load(), 1);
    clearLog();
    // Becoming active is what sends the stored colour; the load by itself does not need to.
    ASSERT_EQ(setRendererVideoMode(16, 8, 32), 1);
    EXPECT_EQ(firstCall(log(), "APIDLLsetFogColor"), "APIDLLsetFogColor 1 2 3");
}

} // namespace
