// kfmeditor_test.cpp - the keyframed model editor driven through the headless backend's input
// scripts: its screen with the menu and a textured model (a golden image of its F4 screenshot),
// frame stepping, the held keys with Alt, Shift and the pitch limit, the cram questions, the trip
// through the shape editor, save and load, the network copies, and what leaving leaves behind.
#include "tests/raster/renderer_testutil.h"
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/models/kfmeditor.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "raster/fixedmath.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/models/keyframedmanager.h"
#include "shape/cram.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

using Events = std::vector<std::pair<int, std::string>>;
using testing::HasSubstr;

// The text typed from `frame` on, at most 15 characters a frame (the character queue holds 19);
// returns the frame after the last piece.
int typeText(Events& events, int frame, const std::string& text) {
    for (size_t at = 0; at < text.size(); at += 15)
        events.push_back({frame++, "char " + text.substr(at, 15)});
    return frame;
}

constexpr int32_t UV = 65536 * 256; // the whole texture

// A square of 4 x 4 units in the plane z = 0 around the origin, "stone" on one half and "moss" on
// the other, tilted a little towards the camera in its second frame; `frames` frames, frame f
// moved by f units along x.
kfmtest::SModel texturedModel(int32_t frames = 1) {
    kfmtest::SModel m;
    m.frames = frames;
    m.vertices = 6;
    for (int32_t f = 0; f < frames; ++f) {
        const int32_t x = f * 256;
        for (const auto& p : std::vector<std::array<int32_t, 3>>{{-512, -512, 0},
                                                                 {-512, 512, 0},
                                                                 {0, 512, 0},
                                                                 {0, -512, 0},
                                                                 {512, 512, 0},
                                                                 {512, -512, 0}})
            m.positions.push_back({p[0] + x, p[1], p[2]});
    }
    m.polys = {kfmtest::poly(0, {0, 1, 2, 3}, UV), kfmtest::poly(1, {3, 2, 4}, UV),
               kfmtest::poly(1, {3, 4, 5}, UV)};
    // The second triangle takes the texture corners (1, 1) and (0, 1) of the "moss" square.
    m.polys[2].corner[1][1] = UV, m.polys[2].corner[1][2] = UV;
    m.polys[2].corner[2][1] = 0, m.polys[2].corner[2][2] = UV;
    m.textures = {"stone.raw", "moss.raw"};
    m.parts = {{6, 3}};
    return m;
}

// A file-information hook that finds models\NET.KFM in a mounted archive.
int inMountedArchive(SFileInfo* info) {
    if (!equalFolded(info->name, "models\\NET.KFM")) return 0;
    copyString(info->containerPath, sizeof info->containerPath, "\\shared\\levels.pod");
    info->inArchive = 1;
    info->size = 10;
    return 1;
}

class KfmEditor : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        freeAllKeyFramedModels();
        fillReciprocalTable(); // the start-up tables the textured spans read
        initSinCosTables();
        screentest::resetRenderer();
        allocTextureCache();
        kfmtest::writeTexture("stone", 4, 200, 190, 170, true);
        kfmtest::writeTexture("moss", 8, 60, 200, 80);
        gKfmEditorSession = SKfmEditorSession{};
        gGame->gamePIXX = 640;
        gGame->gamePIXY = 480;
    }
    void TearDown() override {
        freeAllKeyFramedModels();
        freeTextureCache();
        CToolkitTest::TearDown();
    }
    // Loads the model from models/<name> into m.
    static void load(CKeyFramedModel& m, const kfmtest::SModel& model, const char* name) {
        testhome::writeFile(std::string("models/") + name, kfmtest::text(model, 8));
        m.load(name);
    }
    // Runs the editor on m with the events, then Escape (and more, should a box be left open),
    // each followed by N for "Save changes?" after an edit.
    void run(CKeyFramedModel& m, Events events) {
        const int last = events.empty() ? 0 : events.back().first;
        for (int i = 1; i <= 4; ++i) {
            events.push_back({last + 20 * i - 10, "key 1"});
            events.push_back({last + 20 * i, "char n"});
        }
        script(events);
        keyFramedModelEditor(&m);
    }
    static std::vector<int32_t> positions(const CKeyFramedModel& m) {
        return std::vector<int32_t>(m.positions,
                                    m.positions + int64_t(m.frameCount) * m.vertexCount * 3);
    }
    static std::string lastError() { return gEdToolsState.messages[eEdError]; }
};

TEST_F(KfmEditor, ScreenWithMenuAndTexturedModel) {
    CKeyFramedModel m;
    load(m, texturedModel(), "cube.kfm");
    // The entry presents three frames of its own; then vertex numbers on, F4.
    run(m, {{5, "char v"}, {8, "key 62"}});
    const std::string shot = testhome::readFile("zyr1.RAW");
    ASSERT_EQ(shot.size(), size_t(640 * 480 * 3));
    std::vector<uint32_t> rgb(640 * 480);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint32_t(uint8_t(shot[i * 3])) << 16 | uint32_t(uint8_t(shot[i * 3 + 1])) << 8 |
                 uint8_t(shot[i * 3 + 2]);
    golden::expectImage("scene/kfmeditor_menu", 640, 480, rgb);
    // Both textures show in the middle of the screen under the viewer's fixed light (the stone
    // grey at about half its level); the background is colour 248.
    const uint32_t background = rgbOf(248);
    EXPECT_EQ(rgb[size_t(470) * 640 + 630], background);
    int stone = 0, moss = 0;
    for (int y = 180; y < 300; ++y)
        for (int x = 260; x < 380; ++x) {
            const uint32_t p = rgb[size_t(y) * 640 + size_t(x)];
            const int red = int(p >> 16), green = int((p >> 8) & 255);
            stone += p != background && red > 70 && green > 65 && std::abs(red - green) < 40;
            moss += ((p >> 8) & 255) > 150 && (p >> 16) < 100;
        }
    EXPECT_GT(stone, 200);
    EXPECT_GT(moss, 200);
}

TEST_F(KfmEditor, FrameKeysWrapAround) {
    // Recenter ("R") works on the frame shown: frame f's box is centred on x = f.
    const struct {
        Events keys;
        int32_t x; // vertex 0's x in frame 0 afterwards
    } cases[] = {
        {{{3, "key 51"}}, -512 - 512},                         // ',' on frame 0: frame 2
        {{{3, "key 52"}, {5, "key 52"}, {7, "key 52"}}, -512}, // '.' on frame 2: frame 0
        {{{3, "key 52"}}, -512 - 256},                         // frame 1
    };
    for (const auto& c : cases) {
        CKeyFramedModel m;
        load(m, texturedModel(3), "frames.kfm");
        Events events = c.keys;
        events.push_back({events.back().first + 3, "char r"});
        run(m, events);
        EXPECT_EQ(m.positions[0], c.x);
    }
}

TEST_F(KfmEditor, HeldKeysTurnTheViewWithinThePitchLimit) {
    // Every frame is half a second apart, so every step is the longest, 0.25 s. "X" turns the
    // model by the view's angles, each snapped to a quarter turn.
    edtest::startFrameClock(CLOCK_TICKS_PER_SECOND / 2);
    const struct {
        const char* what;
        std::vector<int> keys;        // held together from frame 3 to frame 9
        std::array<int32_t, 3> point; // (0, 256, 512) afterwards
    } cases[] = {
        // Six steps of 0.25 pi would be 1.5 pi; the pitch stops at pi / 2.
        {"keypad - alone", {74}, {0, 512, -256}},
        // With Alt each step is a tenth: at most 0.15 pi, which snaps to no turn.
        {"Alt and keypad -", {56, 74}, {0, 256, 512}},
        // Alt and Shift: 0.075 pi a step; four to nine steps snap to a quarter turn of heading.
        {"Alt, Shift and keypad Ins", {56, 42, 82}, {-512, 256, 0}},
    };
    for (const auto& c : cases) {
        kfmtest::SModel model;
        model.vertices = 1;
        model.positions = {{0, 256, 512}};
        model.parts = {{1, 0}};
        CKeyFramedModel m;
        load(m, model, "point.kfm");
        Events events;
        for (int key : c.keys) events.push_back({3, "down " + std::to_string(key)});
        for (int key : c.keys) events.push_back({9, "up " + std::to_string(key)});
        events.push_back({12, "char x"});
        run(m, events);
        EXPECT_EQ((std::array<int32_t, 3>{m.positions[0], m.positions[1], m.positions[2]}), c.point)
            << c.what;
    }
}

TEST_F(KfmEditor, InteractiveBiasMovesTheModelWithTheArrowKeys) {
    edtest::startFrameClock(CLOCK_TICKS_PER_SECOND / 2);
    CKeyFramedModel m;
    load(m, texturedModel(), "cube.kfm");
    // 'I', then Right held for some steps of 0.25 s: 2.5 units (640) each.
    run(m, {{3, "char i"}, {6, "down 77"}, {9, "up 77"}});
    EXPECT_GT(m.positions[0], -512);
    EXPECT_EQ((m.positions[0] + 512) % 640, 0);
    EXPECT_EQ(m.positions[3] - m.positions[0], 0); // every vertex moved alike
    EXPECT_EQ(m.bounds.minimum.x, float(m.positions[0]) / 256.0f);
}

TEST_F(KfmEditor, CramSizeMustBeOneOfThree) {
    CKeyFramedModel m;
    load(m, texturedModel(), "cube.kfm");
    const std::vector<int32_t> before = positions(m);
    run(m, {{3, "char 6"},
            {13, "key 28"},   // one cram
            {23, "key 28"},   // the base name offered ("cube")
            {33, "char 100"}, // a size between 64 and 256 but not one of the three
            {35, "key 28"},
            {45, "key 28"},  // the error box
            {55, "key 1"}}); // Escape at the size question, asked again
    EXPECT_EQ(lastError(), "Cram size must be 64, 128, or 256");
    EXPECT_EQ(positions(m), before);
    EXPECT_STREQ(m.textures[0].name, "stone.raw");
}

// A used texture that the packer's list has no room for: the editor says so, and the model
// keeps its textures.
TEST_F(KfmEditor, ACramWithoutRoomForATextureSaysSo) {
    static const SKfmCramCalls noRoom = {
        [](int) {},
        [](int) {},
        [](const char*, int32_t, int32_t, int32_t, int32_t) { return -1; },
        [](SCramOptions* options) { std::memset(options, 0, sizeof *options); },
        [](const SCramOptions*) { return 1; },
        [] { return 1; },
        [](const char*) { return -1; },
        [](int, float*, float*) {},
        [](int) { return 0; },
        [](int) { return "page0"; },
    };
    CKeyFramedModel m;
    load(m, texturedModel(), "cube.kfm");
    const std::vector<int32_t> before = positions(m);
    setKfmCramCalls(&noRoom);
    run(m, {{3, "char 6"},
            {13, "key 28"},   // one cram
            {23, "key 28"},   // the base name offered
            {33, "key 28"},   // size 64
            {43, "key 28"}}); // the error box
    setKfmCramCalls(nullptr);
    EXPECT_EQ(lastError(),
              "Unable to cram: texture stone.raw does not fit the packer's list of 250 textures");
    EXPECT_EQ(positions(m), before);
    EXPECT_STREQ(m.textures[0].name, "stone.raw");
}

TEST_F(KfmEditor, ShapeEditorTripKeepsASingleFrameModel) {
    CKeyFramedModel multi;
    load(multi, texturedModel(3), "multi.kfm");
    const std::vector<int32_t> before = positions(multi);
    run(multi, {{3, "char d"}, {13, "key 28"}});
    EXPECT_EQ(lastError(), "Can't import multi-frame model into the zandrel shape editor...");
    EXPECT_EQ(positions(multi), before);
    EXPECT_EQ(multi.frameCount, 3);

    CKeyFramedModel single;
    load(single, texturedModel(), "single.kfm");
    CKeyFramedModel original;
    original.load("single.kfm");
    run(single, {{3, "char d"}});
    EXPECT_EQ(positions(single), positions(original));
    ASSERT_EQ(single.polyCount, original.polyCount);
    for (int32_t i = 0; i < single.polyCount; ++i) {
        EXPECT_EQ(single.polys[i].cornerCount, original.polys[i].cornerCount);
        EXPECT_EQ(0, std::memcmp(single.polys[i].corner, original.polys[i].corner,
                                 sizeof single.polys[i].corner))
            << i;
        EXPECT_STREQ(single.textures[single.polyTexture[i]].name,
                     original.textures[original.polyTexture[i]].name)
            << i;
    }
}

TEST_F(KfmEditor, SaveThenLoadGivesTheSameModel) {
    CKeyFramedModel m;
    load(m, texturedModel(2), "cube.kfm");
    CKeyFramedModel original;
    original.load("cube.kfm");
    // 'T' (transparent pixels on), save as "copy", 'T' again, then load COPY.KFM (the first
    // of the list).
    run(m, {{3, "char t"},
            {5, "char 2"},
            {15, "char copy"},
            {17, "key 28"},
            {27, "char t"},
            {30, "char 1"},
            {40, "key 28"}});
    EXPECT_STREQ(m.name, "COPY.KFM");
    EXPECT_EQ(m.transparentPixelFlag, 1);
    EXPECT_EQ(positions(m), positions(original));
    EXPECT_EQ(m.polyCount, original.polyCount);
    EXPECT_EQ(m.textureCount, 2);
}

// A save whose file cannot be written (its name is taken by a folder) shows a box naming the
// file; the model, the editor and the folder stay as they were, and the next command runs.
TEST_F(KfmEditor, AFailedSaveShowsABoxAndKeepsTheModel) {
    CKeyFramedModel m;
    load(m, texturedModel(2), "cube.kfm");
    const std::vector<int32_t> before = positions(m);
    testhome::writeFile("models/COPY.KFM/keep.txt", std::string("a folder in the way"));
    // Save as "copy", Enter on the box, then 'T' (transparent pixels on).
    run(m, {{3, "char 2"}, {13, "char copy"}, {15, "key 28"}, {25, "key 28"}, {35, "char t"}});
    EXPECT_THAT(lastError(), HasSubstr("Error writing model to "));
    EXPECT_THAT(lastError(), HasSubstr("COPY.KFM"));
    EXPECT_EQ(positions(m), before);
    EXPECT_EQ(m.frameCount, 2);
    EXPECT_EQ(m.transparentPixelFlag, 1);
    EXPECT_EQ(testhome::readFile("models/COPY.KFM/keep.txt"), "a folder in the way");
}

TEST_F(KfmEditor, PutWritesTheModelAndItsTexturesToATypedFolder) {
    testhome::CTempFolder shared;
    CKeyFramedModel m;
    load(m, texturedModel(), "cube.kfm");
    // A folder that does not exist gives an error box and the question again; a name without an
    // extension gets "kfm" and the question again.
    Events events = {{3, "char 5"}};
    int typed = typeText(events, 13, shared.path() + "/none/put.kfm");
    events.push_back({typed, "key 28"});
    events.push_back({typed + 10, "key 28"}); // the error box
    typed = typeText(events, typed + 20, shared.path() + "/put");
    events.push_back({typed, "key 28"});
    events.push_back({typed + 10, "key 28"});
    run(m, events);
    EXPECT_THAT(lastError(), HasSubstr("Can't create "));
    EXPECT_THAT(lastError(), HasSubstr("none\\put.kfm"));
    const std::string text = testhome::readFile(shared.file("put.kfm"));
    EXPECT_EQ(text.rfind("// .KFM version\n8\n", 0), 0u);
    for (const char* file : {"stone.raw", "stone.act", "stone.opa", "moss.raw", "moss.act"})
        EXPECT_EQ(testhome::readFile(shared.file(file)),
                  testhome::readFile(std::string("art/") + file))
            << file;
    EXPECT_FALSE(testhome::exists(shared.file("moss.opa")));
    std::string kept = shared.path() + "/put.kfm";
    std::replace(kept.begin(), kept.end(), '/', '\\');
    EXPECT_STREQ(gKfmEditorSession.networkFolder, kept.c_str());
}

// Put to the network: a model file that cannot be written gives a box naming it and the question
// again; the next name is saved.
TEST_F(KfmEditor, PutAsksAgainAfterASaveThatFails) {
    testhome::CTempFolder shared;
    testhome::writeFile(shared.file("put.kfm/keep.txt"), std::string("a folder in the way"));
    CKeyFramedModel m;
    load(m, texturedModel(), "cube.kfm");
    Events events = {{3, "char 5"}};
    int typed = typeText(events, 13, shared.path() + "/put.kfm");
    events.push_back({typed, "key 28"});
    events.push_back({typed + 10, "key 28"}); // the error box
    typed = typeText(events, typed + 20, shared.path() + "/put2.kfm");
    events.push_back({typed, "key 28"});
    events.push_back({typed + 10, "key 28"});
    run(m, events);
    EXPECT_THAT(lastError(), HasSubstr("Error writing model to "));
    EXPECT_THAT(lastError(), HasSubstr("put.kfm"));
    EXPECT_EQ(testhome::readFile(shared.file("put2.kfm")).rfind("// .KFM version\n8\n", 0), 0u);
    EXPECT_EQ(testhome::readFile(shared.file("put.kfm/keep.txt")), "a folder in the way");
}

TEST_F(KfmEditor, GetCopiesTheModelAndItsTexturesFromAChosenFolder) {
    testhome::CTempFolder shared;
    testhome::writeFile(shared.file("net.kfm"), kfmtest::text(texturedModel(), 8));
    testhome::writeFile("models/readme.txt", std::string("the program folder's models folder"));
    for (const char* file : {"stone.raw", "stone.act", "moss.raw", "moss.act"}) {
        testhome::writeFile(shared.file(file), testhome::readFile(std::string("art/") + file));
        std::remove(testhome::hostFile(std::string("art/") + file).c_str());
    }
    CKeyFramedModel m;
    // The browser starts in the program folder ("t:\" names none here): End and Enter choose
    // "(Change Path)", the typed folder lists net.kfm first.
    Events events = {{3, "char 4"}, {13, "key 335"}, {15, "key 28"}};
    const int typed = typeText(events, 25, shared.path());
    events.push_back({typed, "key 28"});
    events.push_back({typed + 10, "key 28"});
    run(m, events);
    EXPECT_EQ(m.polyCount, 3);
    EXPECT_STREQ(m.name, "NET.KFM"); // the name as the browser lists it
    EXPECT_EQ(testhome::readFile("models/NET.KFM"), testhome::readFile(shared.file("net.kfm")));
    EXPECT_EQ(testhome::readFile("art/moss.act"), testhome::readFile(shared.file("moss.act")));

    // A model of that name in a mounted archive is never overwritten.
    resetFileInfoHooksForTest();
    addGetFileInfoHook(inMountedArchive);
    addGetFileInfoHook(getDiskFileInfo);
    CKeyFramedModel again;
    events.push_back({typed + 20, "key 28"}); // the error box
    run(again, events);
    resetFileInfoHooksForTest();
    EXPECT_EQ(lastError(), "models\\NET.KFM is in mounted pod \\shared\\levels.pod");
    EXPECT_EQ(again.frameCount, 0);
}

TEST_F(KfmEditor, PlacementCommandsAskForTheirValues) {
    testhome::writeFile(
        "data/route.pth",
        std::string("// version\n1\n// len,loop\n1,1\n// frameList\n0,0,0, 1,0,0,0\n"));
    CKeyFramedModel m;
    load(m, texturedModel(), "cube.kfm");
    run(m, {{3, "char c"}, // the course chooser: route.pth, which places at the origin
            {13, "key 28"},
            {20, "char s"}, // scale: not a number, then 2 along x only
            {30, "char big"},
            {32, "key 28"},
            {42, "key 28"}, // the error box
            {52, "char 2,1,1"},
            {54, "key 28"},
            {64, "char b"}, // bias by (0.5, 0, -1)
            {74, "char 0.5 0 -1"},
            {76, "key 28"},
            {86, "char e"}, // exact collision on
            {90, "char t"}, // transparent pixels on
            {94, "char 8"}, // null and duplicate faces (there are none)
            {98, "char 7"}, // reduce with the values offered (0.01, 4 degrees)
            {108, "key 28"},
            {118, "key 28"}});
    EXPECT_EQ(lastError(),
              "Please enter either a single scale factor, or x,y,z scale factors on each axis.");
    EXPECT_EQ(m.positions[0], -1024 + 128); // x: -2 x 2 + 0.5 units
    EXPECT_EQ(m.positions[1], -512);
    EXPECT_EQ(m.positions[2], -256);
    EXPECT_NE(m.collisionTriangles, nullptr);
    EXPECT_EQ(m.transparentPixelFlag, 1);
    EXPECT_EQ(m.polyCount, 2); // the two "moss" triangles became one quad
    EXPECT_EQ(m.vertexCount, 6);
}

TEST_F(KfmEditor, AnEditedModelIsAskedAboutBeforeTheEditorLeaves) {
    CKeyFramedModel m;
    load(m, texturedModel(), "cube.kfm");
    const std::string original = testhome::readFile("models/cube.kfm");
    // Made transparent: Escape asks, Escape there stays; Yes saves it under its name and leaves.
    script({{3, "char t"},
            {13, "key 1"},
            {23, "key 1"},
            {33, "key 1"},
            {43, "char y"},
            {53, "key 28"}});
    keyFramedModelEditor(&m);
    EXPECT_STREQ(gEdToolsState.messages[eEdYesNo], "Save changes?");
    const std::string saved = testhome::exists("models/CUBE.KFM")
                                  ? testhome::readFile("models/CUBE.KFM")
                                  : testhome::readFile("models/cube.kfm");
    EXPECT_NE(saved, original);
    EXPECT_NE(saved.find("// transparentPixelFlag\n1\n"), std::string::npos);
    // Loaded and left unchanged: Escape leaves at once, and so does a closed window.
    load(m, texturedModel(), "cube.kfm");
    gEdToolsState.messages[eEdYesNo][0] = 0;
    run(m, {});
    EXPECT_STREQ(gEdToolsState.messages[eEdYesNo], "");
    // Edited, then the window closed: the question comes before the editor ends, and comes again
    // after Escape.
    script({{3, "char r"}, {8, "close"}, {18, "key 1"}, {28, "char n"}});
    keyFramedModelEditor(&m);
    EXPECT_EQ(gQuitting, 1);
    EXPECT_STREQ(gEdToolsState.messages[eEdYesNo], "Save changes?");
    EXPECT_GE(framesShown(), 28);
    gQuitting = 0;
}

TEST_F(KfmEditor, LeavingRestoresTheScreenAndFreesTheManager) {
    gGame->gamePIXX = 320;
    gGame->gamePIXY = 240;
    testhome::writeFile("models/managed.kfm", kfmtest::text(texturedModel(), 8));
    CKeyFramedModel* managed = getKeyFramedModel("managed.kfm");
    ASSERT_EQ(keyFramedModelCount(), 1);
    CKeyFramedModel m;
    // An empty model shows "(No model)"; F4 shows the editor's screen at the game's resolution.
    run(m, {{3, "char v"}, {5, "key 62"}});
    EXPECT_EQ(testhome::readFile("zyr1.RAW").size(), size_t(320 * 240 * 3));
    EXPECT_EQ(gScreen.width, 640);
    EXPECT_EQ(gScreen.height, 480);
    EXPECT_EQ(gScreen.bitsPerPixel, 32);
    EXPECT_EQ(keyFramedModelCount(), 0);
    EXPECT_EQ(managed->polyCount, 0);
    EXPECT_EQ(gSet.fixedLightMode, 0);
    EXPECT_EQ(gSet.fixedLightDirection[0], -18500);
    EXPECT_EQ(gSet.fixedLightDirection[2], 18500);
    EXPECT_EQ(gSet.fixedLightAmbient, 32000);
    // Commands that need a model say so.
    run(m, {{3, "char 7"}, {13, "key 28"}});
    EXPECT_EQ(lastError(), "Nothing to reduce!");
}

} // namespace
