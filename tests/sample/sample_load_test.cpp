// sample_load_test.cpp - the generated sample folder as the engine reads it, from a copy in a
// temporary program folder: the archive opens and passes its checks, the message table loads,
// the quick map finds near colours in the screen palette's ramps, and the six program fonts,
// loaded by the font table as start-up loads them, draw their text through CBitFont at 16 and 32
// bits per pixel as the golden images show (tests/data/sample/fonts_16.png, fonts_32.png;
// GRIM_UPDATE_GOLDEN=1 rewrites them), and every fixed text the program draws fits the width it
// is drawn in with the font it is drawn in.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "characters/stranger.h"
#include "foundation/fileio.h"
#include "foundation/msgtable.h"
#include "foundation/podfile.h"
#include "foundation/strutil.h"
#include "props/boxactor.h"
#include "props/door.h"
#include "props/lightactor.h"
#include "props/platform.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/filter.h"
#include "scene/models/keyframedmanager.h"
#include "skeletal/modelmanager.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace fs = std::filesystem;

namespace {

constexpr int WIDTH = 560;
constexpr int HEIGHT = 176;
constexpr int BACKGROUND_INDEX = 247;   // a dark slate of the screen palette
constexpr int EXIT_TEXT_INDEX = 7;      // the exit screen's text colour
constexpr int SHADOW_INDEX = 0;

// Latin letters, digits, accented capitals and small letters, sharp s, the euro sign.
const char* const SAMPLE_TEXT = "Grimholt 1024: \xC0\xC9\xD6\xDC \xE0\xE9\xF6\xFC \xDF \x80 & ?!";

// The screen mapped onto a buffer of its own at 16 or 32 bits per pixel, with the sample's
// screen palette.
class CFontScreen {
public:
    explicit CFontScreen(int bits)
        : mBits(bits), mPixels(size_t(WIDTH) * HEIGHT * size_t(bits / 8)) {
        loadVgaPalette("vga.act");
        mapFrameBuffer(mPixels.data(), WIDTH, HEIGHT, bits, 0);
        if (bits == 16)
            setPixelFormat(0xF800, 0x07E0, 0x001F);
        else
            setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
        buildPixelTables16();
        setWindow(0, 0, WIDTH - 1, HEIGHT - 1);
        setShadeLevel(0xFFFF);
        fillRect(0, 0, WIDTH - 1, HEIGHT - 1, BACKGROUND_INDEX);
    }
    ~CFontScreen() { unmapFrameBuffer(); }
    CFontScreen(const CFontScreen&) = delete;
    CFontScreen& operator=(const CFontScreen&) = delete;

    // The frame as 0xRRGGBB.
    std::vector<uint32_t> rgb() const {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < size_t(WIDTH) * HEIGHT; ++i) {
            if (mBits == 16) {
                const uint32_t p = uint32_t(mPixels[i * 2] | mPixels[i * 2 + 1] << 8);
                const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                out.push_back((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2));
            } else {
                out.push_back(uint32_t(mPixels[i * 4]) | uint32_t(mPixels[i * 4 + 1]) << 8 |
                              uint32_t(mPixels[i * 4 + 2]) << 16);
            }
        }
        return out;
    }

private:
    int mBits;
    std::vector<uint8_t> mPixels;
};

// Every test starts from a fresh copy of the sample folder as the program folder; files are
// found on the disk, as start-up arranges it.
void copySample() {
    testhome::startWithEmptyProgramFolder();
    std::error_code error;
    fs::copy(GRIM_TEST_SAMPLE, testhome::programFolder(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();
    static bool hooked = false;
    if (!hooked) addGetFileInfoHook(getDiskFileInfo);
    hooked = true;
}

class SampleLoadTest : public testing::Test {
protected:
    void SetUp() override { copySample(); }
};

TEST_F(SampleLoadTest, ArchiveOpensWithOneMemberAndPassesItsChecks) {
    CPodFile pod;
    ASSERT_EQ(pod.openPodFile("enemy.pod"), 1);
    EXPECT_EQ(pod.version, POD_VERSION_2);
    ASSERT_EQ(pod.count, 1);
    EXPECT_GE(pod.findMember("enemy.txt"), 0);
    EXPECT_EQ(pod.computeOneFileCRC(0), pod.directory[0].crc);
    EXPECT_EQ(pod.checkCrc(nullptr, nullptr), 1);
}

TEST_F(SampleLoadTest, MessageTableLoadsWithBitmapFonts) {
    gOsFontFlag = 1;
    loadMessageTable("msglist.txt");
    EXPECT_EQ(gOsFontFlag, 0);
    EXPECT_STREQ(translate("Press any key to continue..."), "Press any key to continue...");
}

// The fire system's models bind and every effect texture it names loads.
TEST_F(SampleLoadTest, FireEffectModelsAndTexturesLoad) {
    allocTextureCache();
    gFire.loadTextures();
    EXPECT_NE(gFire.stakeModel.getModelPtr(), nullptr);
    EXPECT_NE(gFire.gunFlashModel.getModelPtr(), nullptr);
    for (CKeyFramedModelInstance& m : gFire.fireballModels) EXPECT_NE(m.getModelPtr(), nullptr);
    for (CKeyFramedModelInstance& m : gFire.debrisModels) EXPECT_NE(m.getModelPtr(), nullptr);
    const char* const names[] = {"SPFB0050.RAW", "SPFB0089.RAW", "GRNSPARK.RAW", "REDSPARK.RAW",
                                 "LASER.RAW",    "BEAMFUZZ.RAW", "RETICLE.RAW",  "HEADLITE.RAW",
                                 "ZG01100.RAW",  "ZG01157.RAW",  "BLAST1.RAW",   "POPCORN.RAW",
                                 "RAINDRP1.RAW"};
    for (const char* name : names) EXPECT_GE(gTextureCache->load(name), 0) << name;
    freeAllKeyFramedModels();
    freeTextureCache();
}

// The props' models bind with their textures: a box with its default model, a flashlight and a
// lantern set up from their types (the lantern reading the eight flicker kernels).
TEST_F(SampleLoadTest, PropModelsAndLanternKernelsLoad) {
    allocTextureCache();
    makeLightFilters();
    CBoxActor box;
    copyString(box.name, sizeof box.name, "Box");
    box.setup();
    EXPECT_EQ(box.model.getModelPtr()->polyCount, 6);
    for (int32_t type : {LIGHT_TYPE_FLASHLIGHT, LIGHT_TYPE_LANTERN}) {
        CLightActor light;
        copyString(light.name, sizeof light.name, "Light");
        light.lightType = type;
        light.setup();
        EXPECT_GT(light.bLightPos.z, 0.0f) << type;
    }
    EXPECT_TRUE(lanternFiltersLoaded());
    for (int i = 0; i < LANTERN_FILTER_COUNT; ++i) EXPECT_EQ(lanternFilter(i)->width, 64) << i;
    for (const char* name : {"QUESTION.RAW", "FLASHLIT.RAW", "LANTERN.RAW"})
        EXPECT_GE(gTextureCache->load(name), 0) << name;
    freeAllKeyFramedModels();
    freeTextureCache();
}

// The player character's stand-in model, coat and hat carry what the player class looks up at
// set-up, and a frame of it runs.
TEST_F(SampleLoadTest, ThePlayerCharacterSetsUpFromItsStandIn) {
    CStranger* hero = new (__FILE__, __LINE__) CStranger();
    copyString(hero->name, sizeof hero->name, "Hero");
    hero->setup();
    EXPECT_GE(gStrangerShared.headPart, 0);
    EXPECT_GE(gStrangerShared.turnRightStart, 0);
    EXPECT_GE(hero->carryHands[1].bone, 0);
    EXPECT_EQ(hero->clothList.count, 1);
    EXPECT_EQ(hero->hatModel.getModelPtr()->polyCount, 6);
    hero->modelInstance.setMotion(19, 0.0f);
    hero->process();
    EXPECT_EQ(hero->getDeathState(), 0);
    destroyActor(hero);
    freeAllSkeletons();
    freeAllKeyFramedModels();
}

// The platform's and the door's default models bind.
TEST_F(SampleLoadTest, PlatformAndDoorModelsLoad) {
    allocTextureCache();
    CPlatform platform;
    copyString(platform.name, sizeof platform.name, "Lift");
    platform.setup();
    EXPECT_EQ(platform.model.getModelPtr()->polyCount, 6);
    CDoor door;
    copyString(door.name, sizeof door.name, "Door");
    door.setup();
    door.reposition();
    EXPECT_EQ(door.model.getModelPtr()->polyCount, 6);
    EXPECT_NEAR(door.standPoint.x, 2.7f, 1e-4f) << "the leaf runs along +x from its hinge";
    freeAllKeyFramedModels();
    freeTextureCache();
}

// Every texture the blood system names loads: the droplets' grid, the first and last of each
// kind of splat, drip and pool frame, and the footprint.
TEST_F(SampleLoadTest, GoreTexturesLoad) {
    allocTextureCache();
    gGore->loadTextures();
    const char* const names[] = {"BGLOB.RAW",    "BHSP1.RAW",    "BHSP4.RAW",    "BVSP1-01.RAW",
                                 "BVSP4-16.RAW", "BPOL1-01.RAW", "BPOL4-29.RAW", "FOOTSTEP.RAW"};
    for (const char* name : names) {
        EXPECT_GE(gTextureCache->load(name), 0) << name;
        std::string file = name;
        for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
        const fs::path art = fs::path(testhome::programFolder()) / "art";
        std::error_code error;
        EXPECT_EQ(fs::file_size(art / file, error), 64u * 64u) << name;
        EXPECT_TRUE(fs::exists(art / (file.substr(0, file.size() - 4) + ".act"))) << name;
    }
    freeTextureCache();
}

// The quick map, built by the engine from the screen palette, finds for everyday colours an
// entry of the ramps 10..229 that is close to them.
TEST_F(SampleLoadTest, QuickMapFindsNearColoursInTheRamps) {
    loadVgaPalette("vga.act");
    loadQuickMap("vga.act");
    EXPECT_TRUE(fs::exists(fs::path(testhome::programFolder()) / "fog" / "vga.map"));
    const int colours[][3] = {{248, 0, 0},   {0, 200, 0},    {40, 64, 232},  {240, 232, 64},
                              {224, 168, 136}, {96, 64, 32}, {128, 128, 128}, {200, 120, 200},
                              {16, 48, 24},  {248, 248, 248}};
    for (const auto& c : colours) {
        const int index = gScreen.quickMap[(c[0] / 8) << 10 | (c[1] / 8) << 5 | c[2] / 8];
        EXPECT_GE(index, 10);
        EXPECT_LE(index, 229);
        const uint8_t* e = gScreen.screenPalette + index * 3;
        const double d =
            std::sqrt((3.0 * (e[0] - c[0]) * (e[0] - c[0]) + 4.0 * (e[1] - c[1]) * (e[1] - c[1]) +
                       2.0 * (e[2] - c[2]) * (e[2] - c[2])) /
                      9.0);
        EXPECT_LT(d, 40.0) << c[0] << "," << c[1] << "," << c[2] << " -> index " << index;
    }
}

// The program's fixed texts in the sample fonts. The centred screens (monitor calibration, exit
// screen) centre on x 320 of the 640-pixel screen; a box is as wide as its longest line plus
// four characters and must fit on the screen too.
TEST_F(SampleLoadTest, EveryFixedTextFitsItsWidth) {
    initFonts();
    ASSERT_NE(gMediumFont, nullptr);
    ASSERT_NE(gEdFont, nullptr);
    const int boxWidth = 640 - 4 * gEdFont->maxWidth;
    const struct {
        CBitFont* font;
        int width;
        const char* text;
    } texts[] = {
        // The monitor calibration: the title and each page's instruction with its prompt.
        {gMediumFont, 640, "Monitor calibration"},
        {gMediumFont, 640, "1. Turn off all the lights in your room.  Press any key to continue."},
        {gMediumFont, 640,
         "2. Turn your brightness up, so that you see 3 bars on the left side of the screen.  "
         "Press any key to continue."},
        {gMediumFont, 640,
         "3. Turn down the brightness, so that the left 2 bars become the same color.  Press any "
         "key to continue."},
        {gMediumFont, 640, "4. Turn your contrast all the way up.  Press any key to continue."},
        {gMediumFont, 640, "You're done with calibration.  Press any key to continue."},
        // The exit screen.
        {gMediumFont, 640, "Thank you for playing Grimholt."},
        {gMediumFont, 640, "The whole adventure awaits in the complete game."},
        {gMediumFont, 640, "Press any key to continue..."},
        // Start-up's memory warning boxes, with the widest figures they can show.
        {gEdFont, boxWidth, "Windows is reporting 99999.9MB of system RAM."},
        {gEdFont, boxWidth, "Grimholt requires at least 64MB of system RAM."},
        {gEdFont, boxWidth, "If you think you have at least 64MB of system RAM"},
        {gEdFont, boxWidth, "then ignore this message."},
        {gEdFont, boxWidth, "See README.TXT for more information."},
        {gEdFont, boxWidth, "Windows is reporting 99999.9MB of free swap disk space."},
        {gEdFont, boxWidth, "Grimholt runs best with at least 200MB free."},
    };
    for (const auto& t : texts) EXPECT_LE(t.font->getTextWidth(t.text), t.width) << t.text;
    releaseFonts();
}

class SampleFontsTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override { copySample(); }
};

// Each font writes the sample text in its own colours with a black drop shadow; the medium font
// once more in the exit screen's colour.
TEST_P(SampleFontsTest, DrawTheirTextAsTheGoldenImage) {
    const int bits = GetParam();
    CFontScreen screen(bits);
    initFonts();
    CBitFont* const fonts[] = {gMediumFont, gTinyFont,    gThemeFont,
                               gDebugFont,  gConsoleFont, gMicroFont};
    int y = 4;
    for (CBitFont* font : fonts) {
        ASSERT_NE(font, nullptr);
        font->drawText(SAMPLE_TEXT, 6, y, FONT_OWN_COLOURS, SHADOW_INDEX);
        y += font->lineHeight + font->lineSpacing;
    }
    gMediumFont->drawText(SAMPLE_TEXT, 6, y, EXIT_TEXT_INDEX, SHADOW_INDEX);
    y += gMediumFont->lineHeight;
    EXPECT_LE(y, HEIGHT);
    releaseFonts();
    golden::expectImage("sample/fonts_" + std::to_string(bits), WIDTH, HEIGHT, screen.rgb());
}

INSTANTIATE_TEST_SUITE_P(Depths, SampleFontsTest, testing::Values(16, 32),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "bpp";
                         });

} // namespace
