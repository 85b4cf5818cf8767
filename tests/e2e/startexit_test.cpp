// startexit_test.cpp - grimedit started for real, headless with an input script, on a fresh copy
// of the generated sample program folder in a temporary folder of each test's own: the loading
// picture it shows, a clean shutdown with the settings written back, the monitor calibration of
// a first start, and the exit screen of a folder without "enemy.pod".
//
// A key that types a character answers "Press any key" as a typed character does, and a fatal
// stop at start-up tells why on the standard error the program was started with.
//
// GRIM_UPDATE_GOLDEN=1 rewrites the golden images: tests/data/e2e/loading.png from the last frame
// shot before Escape, calibration_first.png and calibration_last.png from the calibration's
// first and last pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace fs = std::filesystem;

namespace {

// Start-up presents a few frames of its own (mode sets, the loading picture); the front end
// takes over after them. Every frame up to LAST_SHOT_FRAME is saved; Escape follows.
constexpr int LAST_SHOT_FRAME = 24;
constexpr int ESCAPE_FRAME = 28;
constexpr int RUN_TIMEOUT_MS = 120000;

const std::string GOLDEN = std::string(GRIM_TEST_DATA) + "/e2e/loading.png";

struct SImage {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;   // 0xRRGGBB, rows top first
};

bool readImage(const std::string& path, SImage& image) {
    image.rgb = golden::readImage(path, &image.width, &image.height);
    return !image.rgb.empty();
}

// The keys that shutdown writes into the settings file, section by section.
struct SSectionKeys {
    const char* section;
    std::vector<const char*> keys;
};

const SSectionKeys SAVED_KEYS[] = {
    {"Graphics",
     {"gamePIXX", "gamePIXY", "gameBPP", "useAGPFlag", "rendererDLLPath", "gamma", "heroNumber",
      "haloMode", "firstTimeFlag", "subtitleMode", "bloodFlag", "nudityFlag", "foulLanguageFlag",
      "shadowFlag", "ostrikFlag", "currentBoard"}},
    {"Sound",
     {"DeviceName", "Bits", "Channels", "Hz", "HwMixingEnabled", "MaxSwLatency", "Mute",
      "SfxChannel0Enabled", "SfxChannel0Vol", "SfxChannel1Enabled", "SfxChannel1Vol",
      "SfxChannel2Enabled", "SfxChannel2Vol"}},
    {"Control",
     {"gameControl", "keyWalk", "keyBackup", "keyRun", "keyStrafe", "keyStrafeLeft",
      "keyStrafeRight", "keyRight", "keyLeft", "keyFire", "keyUseItem", "keyLight", "keyInfrared",
      "keyDraw", "keyJump", "keyPointUp", "keyPointDown", "keyWeapon1", "keyWeapon2",
      "keyWeapon3", "keyWeapon4", "keyWeapon5", "keyNextWeapon", "keyPrevWeapon", "keyNextItem",
      "keyPrevItem", "keyItemDesc", "keyNextAmmo", "invertMouseYAxis", "alwaysRun",
      "xMouseSensitivity", "yMouseSensitivity", "xCenter", "yCenter", "xStickMin", "xStickMax",
      "yStickMin", "yStickMax", "aimMode", "autoUseHealth"}},
    {"Debug", {"logConsoleFlag", "headOfHorrorCheat"}},
    {"Editor",
     {"renderSkyInEditor", "renderWaterInEditor", "fullLightInEditor",
      "disableMouseHitOnBarriers", "dynamicRenderMode", "confirmNewActorNames",
      "groundTypeDirectory"}},
};

// The section each key line of a settings file stands in ("" before the first header).
std::vector<std::pair<std::string, std::string>> keysBySection(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            out.emplace_back(section, line.substr(0, eq));
        start = end + 1;
    }
    return out;
}

class SampleRunTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mTemp.path().empty());
        mHome = mTemp.path() + "/home";
        ASSERT_TRUE(testhome::prepareGrimeditFolder(mHome));
    }

    // Runs grimedit on the folder with the script; returns how it ended.
    testhome::SChildRun run(const std::string& script) {
        const std::string path = mTemp.file("input.txt");
        std::ofstream(path) << script;
        testhome::CChildProcess child = testhome::startGrimedit(mHome, path);
        EXPECT_TRUE(child.started());
        return child.finish(RUN_TIMEOUT_MS);
    }

    std::string shot(int frame) const {
        return mTemp.file("frame" + std::to_string(frame) + ".png");
    }

    // Shot commands for the frames first..last.
    std::string shots(int first, int last) const {
        std::string script;
        for (int frame = first; frame <= last; ++frame)
            script += std::to_string(frame) + " shot " + shot(frame) + "\n";
        return script;
    }

    fs::path home(const std::string& relative) const { return fs::path(mHome) / relative; }

    void expectCleanEnd(const testhome::SChildRun& result) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_FALSE(fs::exists(home("memdbg.txt"))) << testhome::readFile(home("memdbg.txt"));
        EXPECT_FALSE(fs::exists(home("gtfo.txt"))) << testhome::readFile(home("gtfo.txt"));
    }

    testhome::CTempFolder mTemp;
    std::string mHome;
};

TEST_F(SampleRunTest, ShowsTheLoadingPictureAndShutsDownWithTheSettingsWritten) {
    const testhome::SChildRun result =
        run(shots(1, LAST_SHOT_FRAME) + std::to_string(ESCAPE_FRAME) + " key 1\n");
    expectCleanEnd(result);

    // One of the frames is the loading picture.
    if (const char* update = std::getenv("GRIM_UPDATE_GOLDEN"); update && *update == '1') {
        fs::create_directories(fs::path(GOLDEN).parent_path());
        fs::copy_file(shot(LAST_SHOT_FRAME), GOLDEN, fs::copy_options::overwrite_existing);
    }
    SImage golden;
    ASSERT_TRUE(readImage(GOLDEN, golden)) << GOLDEN;
    int matching = 0;
    for (int frame = 1; frame <= LAST_SHOT_FRAME; ++frame) {
        SImage image;
        if (readImage(shot(frame), image) && image.width == golden.width &&
            image.height == golden.height && image.rgb == golden.rgb)
            ++matching;
    }
    EXPECT_GT(matching, 0) << "no frame of 1.." << LAST_SHOT_FRAME << " matches " << GOLDEN;

    // Every key that shutdown saves is in its section, once; the first start is over.
    const std::string settings = testhome::readFile(home("system/grimholt.ini"));
    const auto keys = keysBySection(settings);
    for (const SSectionKeys& section : SAVED_KEYS)
        for (const char* key : section.keys) {
            int found = 0;
            for (const auto& [where, name] : keys)
                if (name == key) {
                    ++found;
                    EXPECT_EQ(where, section.section) << key;
                }
            EXPECT_EQ(found, 1) << section.section << " " << key << "\n" << settings;
        }
    EXPECT_NE(settings.find("firstTimeFlag=0\n"), std::string::npos) << settings;
    // Headless, sound opened the automatic choice of the silent audio backend.
    EXPECT_NE(settings.find("DeviceName=DirectSound: Null audio output\n"), std::string::npos)
        << settings;

    // The file stays valid for the next start, which changes nothing in it.
    expectCleanEnd(run(std::to_string(ESCAPE_FRAME) + " key 1\n"));
    EXPECT_EQ(testhome::readFile(home("system/grimholt.ini")), settings);
}

// A Sound section that names the silent backend's wave output and a rate of its own: the run
// opens that device and writes both back.
TEST_F(SampleRunTest, TheSoundSectionChoosesTheDeviceAndTheRate) {
    {
        std::string settings = testhome::readFile(home("system/grimholt.ini"));
        const size_t at = settings.find("[Sound]\n");
        ASSERT_NE(at, std::string::npos) << settings;
        settings.insert(at + 8, "DeviceName=WavOutWrite: Null audio output\nHz=44100\n");
        std::ofstream(home("system/grimholt.ini"), std::ios::binary) << settings;
    }
    expectCleanEnd(run(std::to_string(ESCAPE_FRAME) + " key 1\n"));
    const std::string settings = testhome::readFile(home("system/grimholt.ini"));
    for (const char* line : {"DeviceName=WavOutWrite: Null audio output\n", "Hz=44100\n",
                             "Bits=16\n", "Channels=2\n", "Mute=0\n"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << settings;
}

// A first start: the copy keeps the sample's firstTimeFlag=1 and a game resolution of its own.
// The black frames of start-up's display mode sets are no frames of the script: the monitor
// calibration's first page is frame 1. It shows its five pages, each presented once and again
// while it waits, and a key typed in the waiting frame leaves it; the loading picture follows.
constexpr int FIRST_PAGE_FRAME = 1;
constexpr int CALIBRATION_PAGES = 5;
constexpr int LOADING_FRAME = FIRST_PAGE_FRAME + 2 * CALIBRATION_PAGES;

TEST_F(SampleRunTest, FirstStartRunsTheMonitorCalibrationBeforeTheLoadingPicture) {
    ASSERT_TRUE(testhome::prepareGrimeditFolder(mHome, true));
    {
        std::string settings = testhome::readFile(home("system/grimholt.ini"));
        ASSERT_EQ(settings.rfind("[Graphics]\nfirstTimeFlag=1\n", 0), 0u) << settings;
        settings.insert(11, "gamePIXX=800\ngamePIXY=600\ngameBPP=16\n");
        std::ofstream(home("system/grimholt.ini"), std::ios::binary) << settings;
    }
    std::string script = shots(1, LOADING_FRAME + 2);
    for (int page = 0; page < CALIBRATION_PAGES; ++page)
        script += std::to_string(FIRST_PAGE_FRAME + 2 * page + 1) + " char k\n";
    script += std::to_string(LOADING_FRAME + 4) + " key 1\n";
    expectCleanEnd(run(script));

    // Each page shown again while it waits for its key, the first and last pages as the golden
    // images, the loading picture after the fifth key.
    std::vector<SImage> frames(LOADING_FRAME + 3);
    for (int frame = 1; frame <= LOADING_FRAME + 2; ++frame)
        ASSERT_TRUE(readImage(shot(frame), frames[size_t(frame)])) << frame;
    for (int page = 0; page < CALIBRATION_PAGES; ++page) {
        const SImage& shown = frames[size_t(FIRST_PAGE_FRAME + 2 * page)];
        EXPECT_EQ(shown.rgb, frames[size_t(FIRST_PAGE_FRAME + 2 * page + 1)].rgb) << page;
        if (page > 0) {
            EXPECT_NE(shown.rgb, frames[size_t(FIRST_PAGE_FRAME + 2 * page - 1)].rgb) << page;
        }
    }
    const SImage& first = frames[FIRST_PAGE_FRAME];
    const SImage& last = frames[FIRST_PAGE_FRAME + 2 * (CALIBRATION_PAGES - 1)];
    golden::expectImage("e2e/calibration_first", first.width, first.height, first.rgb);
    golden::expectImage("e2e/calibration_last", last.width, last.height, last.rgb);
    SImage loading;
    ASSERT_TRUE(readImage(GOLDEN, loading)) << GOLDEN;
    EXPECT_EQ(frames[LOADING_FRAME].rgb, loading.rgb);

    // The first start is over and the game resolution was reset.
    const std::string settings = testhome::readFile(home("system/grimholt.ini"));
    for (const char* line : {"firstTimeFlag=0\n", "gamePIXX=640\n", "gamePIXY=480\n",
                             "gameBPP=32\n"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << settings;

    // The next start shows the loading picture without a calibration page.
    expectCleanEnd(run(shots(1, LAST_SHOT_FRAME) + std::to_string(ESCAPE_FRAME) + " key 1\n"));
    bool loadingShown = false;
    for (int frame = 1; frame <= LAST_SHOT_FRAME; ++frame) {
        SImage image;
        ASSERT_TRUE(readImage(shot(frame), image)) << frame;
        EXPECT_NE(image.rgb, first.rgb) << frame;
        EXPECT_NE(image.rgb, last.rgb) << frame;
        loadingShown = loadingShown || image.rgb == loading.rgb;
    }
    EXPECT_TRUE(loadingShown);
}

// A full-screen picture of the sample folder as the 32-bit frame shows it: black pixels are
// transparent over the cleared (black) frame, every other pixel is drawn unblended.
SImage pictureOf(const std::string& name) {
    const std::string raw =
        testhome::readFile(fs::path(GRIM_TEST_SAMPLE) / "art" / (name + ".raw"));
    const std::string act =
        testhome::readFile(fs::path(GRIM_TEST_SAMPLE) / "art" / (name + ".act"));
    SImage image{640, 480, std::vector<uint32_t>(640 * 480, 0)};
    if (raw.size() != image.rgb.size() || act.size() != 768) return {};
    for (size_t i = 0; i < image.rgb.size(); ++i) {
        const size_t c = uint8_t(raw[i]) * 3u;
        image.rgb[i] = uint32_t(uint8_t(act[c])) << 16 | uint32_t(uint8_t(act[c + 1])) << 8 |
                       uint8_t(act[c + 2]);
    }
    return image;
}

// The rows of a frame that the exit screen's text leaves alone equal those of the picture.
bool showsPicture(const SImage& frame, const SImage& picture) {
    if (frame.width != 640 || frame.height != 480 || picture.rgb.size() != frame.rgb.size())
        return false;
    for (int y = 0; y < 480; ++y) {
        if ((y >= 200 && y < 260) || y >= 380) continue;   // the text lines
        for (int x = 0; x < 640; ++x)
            if (frame.rgb[size_t(y) * 640 + size_t(x)] != picture.rgb[size_t(y) * 640 + size_t(x)])
                return false;
    }
    return true;
}

// Pixels that differ between two frames in rows top..bottom.
int differingPixels(const SImage& a, const SImage& b, int top, int bottom) {
    if (a.rgb.size() != b.rgb.size() || a.width != 640) return -1;
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < 640; ++x)
            count += a.rgb[size_t(y) * 640 + size_t(x)] != b.rgb[size_t(y) * 640 + size_t(x)];
    return count;
}

TEST_F(SampleRunTest, WithoutTheArchiveShowsTheExitScreenUntilShiftEscapeAndAKey) {
    fs::remove(home("enemy.pod"));
    // Escape ends the front end; the exit screen then shows its picture and waits up to ten
    // seconds, cut short while left Shift and Escape are held; "Press any key to continue..."
    // follows, and one typed key ends it.
    constexpr int firstExitFrame = ESCAPE_FRAME + 2, lastExitFrame = ESCAPE_FRAME + 8;
    constexpr int keysFrame = lastExitFrame + 2, pressAnyKeyFrame = keysFrame + 4;
    const std::string script = std::to_string(ESCAPE_FRAME) + " key 1\n" +
                               shots(firstExitFrame, lastExitFrame) +
                               std::to_string(keysFrame) + " down 42\n" +
                               std::to_string(keysFrame) + " down 1\n" +
                               shots(pressAnyKeyFrame, pressAnyKeyFrame) +
                               std::to_string(pressAnyKeyFrame + 6) + " char x\n";
    const testhome::SChildRun result = run(script);
    expectCleanEnd(result);

    std::vector<SImage> pictures;
    for (int i = 1; i <= 4; ++i) pictures.push_back(pictureOf("load" + std::to_string(i)));
    int shown = 0;
    for (int frame = firstExitFrame; frame <= lastExitFrame; ++frame) {
        SImage image;
        if (!readImage(shot(frame), image)) continue;
        for (const SImage& picture : pictures)
            if (showsPicture(image, picture)) ++shown;
    }
    EXPECT_GT(shown, 0) << "no frame of " << firstExitFrame << ".." << lastExitFrame
                        << " shows one of the pictures load1..load4";

    // Shift and Escape cut the wait short: a few frames later the third line is on the screen,
    // over the same picture.
    SImage waiting, prompting;
    ASSERT_TRUE(readImage(shot(lastExitFrame), waiting));
    ASSERT_TRUE(readImage(shot(pressAnyKeyFrame), prompting));
    EXPECT_EQ(differingPixels(waiting, prompting, 0, 379), 0);
    EXPECT_GT(differingPixels(waiting, prompting, 380, 479), 200);
}

// Space pressed as a key (not typed as a character) answers the exit screen's "Press any key".
TEST_F(SampleRunTest, SpaceAnswersTheExitScreensPressAnyKey) {
    fs::remove(home("enemy.pod"));
    constexpr int keysFrame = ESCAPE_FRAME + 10;
    const std::string script =
        std::to_string(ESCAPE_FRAME) + " key 1\n" + std::to_string(keysFrame) + " down 42\n" +
        std::to_string(keysFrame) + " down 1\n" + std::to_string(keysFrame + 2) + " up 42\n" +
        std::to_string(keysFrame + 2) + " up 1\n" + std::to_string(keysFrame + 10) + " key 57\n";
    expectCleanEnd(run(script));
}

// A damaged message table stops start-up: the reason reaches the terminal or pipe the program
// was started with, not only stderr.txt, and gtfo.txt has no error number that no failing call
// set.
TEST_F(SampleRunTest, AFatalStopAtStartTellsWhyOnTheOriginalStandardError) {
    std::string table = testhome::readFile(home("msglist.txt"));
    table += "stray line\n";
    std::ofstream(home("msglist.txt"), std::ios::binary) << table;
    const testhome::SChildRun result = run(std::to_string(ESCAPE_FRAME) + " key 1\n");
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const size_t reason = result.err.find("msglist.txt: line ");
    EXPECT_NE(reason, std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the English text does not start with a double quote"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Fatal: Error reading msglist.txt"), std::string::npos) << result.err;
    const std::string gtfo = testhome::readFile(home("gtfo.txt"));
    EXPECT_NE(gtfo.find("Msg: Error reading msglist.txt"), std::string::npos) << gtfo;
    EXPECT_EQ(gtfo.find("errno"), std::string::npos) << gtfo;
}

} // namespace
