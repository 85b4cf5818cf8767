// setfile_test.cpp - the set file: a version-28 round trip, old versions' defaults and gates,
// refused files; and the set's queries, cameras and lights.
#include "tests/scene/scenerig.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>

#include "actors/actorclasses.h"
#include "actors/trigger.h"
#include "foundation/console.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "sets/water.h"
#include "tests/sets/settest.h"
#include "tests/support/testhome.h"

namespace {

// A set with something in every section.
void fillSet(CMorvexSet& set) {
    copyString(set.geometryName, sizeof set.geometryName, "castle.geo");
    set.setScale = 1.5f;
    set.ambient = 0.125f;
    set.fog.colorIndex[0] = 12;
    set.fog.density = 0.75f;
    set.fog.temperature = 40.0f;
    // gWater is a global, not a member of the set, yet the set file carries it. Saving reads it
    // and loading writes it, so a test that cares about water has to set or clear it around those
    // calls.
    gWater.height = 2.5f;
    gWater.tileSize = 16.0f;
    gWater.transparent = 1;
    set.useEnviroModel = 1;
    copyString(set.enviroModelName, sizeof set.enviroModelName, "env.kfm");
    set.hasSky = 1;
    set.skyParam = 0x3000;
    copyString(set.skyName, sizeof set.skyName, "DAYSKY.RAW");
    set.useWorldGeometry = 1;
    copyString(set.worldGeometryName, sizeof set.worldGeometryName, "world.geo");
    set.weatherType = 2;
    set.lightCount = 2;
    C3DSLight& spot = set.lights[0];
    copyString(spot.name, sizeof spot.name, "Spot light one");
    spot.pos = CVector(1, 2, 3);
    spot.orient = CVector(0.5f, 0.25f, -0.125f);
    spot.colour[0] = 200;
    // Loading derives invAttenEnd from this value, so 40 is expected back as 1/40. The omni light
    // below is given no attenEnd, and its inverse is expected to come back infinite.
    spot.attenEnd = 40;
    spot.filterCount = 2;
    copyString(spot.filterName[0], LIGHT_FILTER_NAME_SIZE, "fan1.raw");
    copyString(spot.filterName[1], LIGHT_FILTER_NAME_SIZE, "fan2.raw");
    spot.filterTime[0] = 0.5f;
    spot.filterParam[1] = 2;
    spot.moveFilter = 1;
    spot.filterVelX = 65536;
    // Visibility is kept per camera number, with a box beside each flag. Setting 3 and leaving 4
    // clear lets the round trip show that an entry lands on its own camera and not on a neighbour.
    spot.visible[3] = 1;
    spot.box[3] = SLightBox{1, 100, 2, 90};
    // 249 is the highest camera number accepted in a light's visible list; RefusedFiles shows that
    // 250 and -1 are refused.
    spot.visible[249] = 1;
    C3DSLight& omni = set.lights[1];
    copyString(omni.name, sizeof omni.name, "OMNI");
    omni.type = eOmniLight;
    omni.onTime = 0.25f;
    set.cameraCount = 2;
    for (int i = 0; i < 2; ++i) {
        C3DSCamera& c = set.cameras[i];
        copyString(c.name, sizeof c.name, i == 0 ? "HALL" : "Stairs");
        c.pos = CVector(float(i), 5, -3);
        c.orient = CVector(0.25f, -0.5f, 0);
        // The file holds the matrix as well as the angles, so both are filled here and made to
        // agree.
        c.vmat.setRotation(c.orient);
        c.reverbPreset = 3 + i;
        c.pvsCount = 3;
        // The list is a heap block whose size must match pvsCount. The values depend on both
        // indices, so a list given to the wrong camera shows: camera 0 gets 0, 7, 14 and camera 1
        // gets 1, 8, 15.
        c.pvsList = static_cast<int32_t*>(DEBUG_MALLOC(3 * sizeof(int32_t)));
        for (int k = 0; k < 3; ++k) c.pvsList[k] = k * 7 + i;
    }
    // Camera 1 brings its own fog while camera 0 keeps the set's. The two cameras thus cover both
    // forms of the camera record: with a fog block and without one.
    set.cameras[1].useSetDefaults = 0;
    set.cameras[1].fog.colorIndex[2] = 99;
    set.cameras[1].fog.ceiling = 12.0f;
    set.defaultRoomSize = 4;
    set.roomCount = 2;
    for (int i = 0; i < 2; ++i) {
        // The second room differs from the first in centre, rotation and size, so swapped or
        // repeated room records can't pass for a correct read.
        set.rooms[i].centre = CVector(float(i * 10), 0, 0);
        set.rooms[i].halfSize = CVector(5, 5, 5);
        set.rooms[i].orientation.setRotation(CVector(0, 0.5f * float(i), 0));
        set.rooms[i].roomSize = i + 1;
    }
    set.defaultGroundType = 7;
    set.defaultReverb = 5;
    set.vdBoxCount = 1;
    set.vdBoxes[0].centre = CVector(1, 1, 1);
    set.vdBoxes[0].halfSize = CVector(2, 3, 4);
    set.vdBoxes[0].orientation.setRotation(CVector(0, 0.25f, 0));
}

// Answers the "Press any key" of a missing geometry file: a key at every frame.
void pressKeys(uint32_t, void* count) {
    // The hook's user pointer is the fixture's frame counter. A count above zero tells a test that
    // something ran frames while it waited.
    ++*static_cast<int*>(count);
    plat::headless::injectText(" ");
}

// Gives each test an empty program folder, a small screen and a frame hook that keeps pressing a
// key. Most sets here name geometry that doesn't exist, and without the key the load's warning
// would wait for ever.
class SetFile : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        plat::headless::reset();
        plat::headless::setFrameHook(pressKeys, &frames);
    }
    // The hook holds a pointer to the frames member, so it has to go before the fixture is
    // destroyed.
    void TearDown() override { plat::headless::setFrameHook(nullptr, nullptr); }
    // Being a member, the screen is built before SetUp runs and lives until after TearDown.
    scenerig::CScreen screen{64, 48, 32};
    int frames = 0;
};

TEST_F(SetFile, Version28WritesReadsAndWritesAgainByteForByte) {
    testhome::writeFile("models/readme.txt", "");
    {
        CKeyFramedModel empty; // the environment model the set names
        empty.saveText("env.kfm");
    }
    auto first = std::make_unique<CMorvexSet>();
    fillSet(*first);
    first->save("one.set");
    const std::string written = testhome::readFile("models/one.set");
    auto second = std::make_unique<CMorvexSet>();
    // Clears the global water, so the values checked below must come from the file and not from
    // fillSet.
    gWater = CWater();
    second->load("one.set");
    EXPECT_EQ(frames > 0, true); // castle.geo is missing: the warning waited for a key
    second->save("two.set");
    // Comparing whole files catches a field that is lost or altered between reading and writing.
    // It can't catch one that both directions leave out, which is why single fields are checked as
    // well.
    EXPECT_EQ(testhome::readFile("models/two.set"), written);
    // The second read gives the set of the first.
    EXPECT_STREQ(second->geometryName, "castle.geo");
    EXPECT_EQ(second->lightCount, 2);
    EXPECT_STREQ(second->lights[0].name, "Spot light one");
    EXPECT_FLOAT_EQ(second->lights[0].orient.y, 0.25f);
    EXPECT_EQ(second->lights[0].filterCount, 2);
    EXPECT_STREQ(second->lights[0].filterName[1], "fan2.raw");
    EXPECT_EQ(second->lights[0].filterParam[1], 2);
    EXPECT_EQ(second->lights[0].visible[3], 1);
    EXPECT_EQ(second->lights[0].box[3].x1, 100);
    EXPECT_EQ(second->lights[0].visible[4], 0);
    EXPECT_FLOAT_EQ(second->lights[0].invAttenEnd, 1.0f / 40.0f);
    EXPECT_TRUE(std::isinf(second->lights[1].invAttenEnd));
    EXPECT_EQ(second->cameraCount, 2);
    EXPECT_EQ(second->cameras[0].useSetDefaults, 1);
    // Camera 0 uses the set's defaults, so it is expected to hold the set's fog colour 12 after
    // loading, although fillSet gave the camera itself no colour.
    EXPECT_EQ(second->cameras[0].fog.colorIndex[0], 12);
    EXPECT_EQ(second->cameras[1].fog.colorIndex[2], 99);
    EXPECT_EQ(second->cameras[1].reverbPreset, 4);
    EXPECT_EQ(second->cameras[1].pvsCount, 3);
    // Camera 1's third entry: 2 * 7 + 1 = 15.
    EXPECT_EQ(second->cameras[1].pvsList[2], 15);
    EXPECT_EQ(second->cameras[1].directorEnabled, 1);
    // fillSet gives ambient to the set and not to the cameras. Even camera 1, which has its own
    // fog, is expected to carry the set's 0.125 after loading.
    EXPECT_FLOAT_EQ(second->cameras[1].ambient, 0.125f);
    EXPECT_EQ(second->roomCount, 2);
    EXPECT_EQ(second->rooms[1].roomSize, 2);
    EXPECT_EQ(second->vdBoxCount, 1);
    EXPECT_EQ(second->weatherType, 2);
    EXPECT_EQ(second->skyParam, 0x3000);
    EXPECT_STREQ(second->worldGeometryName, "world.geo");
    EXPECT_EQ(second->defaultGroundType, 7);
    EXPECT_EQ(second->defaultReverb, 5);
    EXPECT_EQ(gWater.transparent, 1);
    EXPECT_FLOAT_EQ(gWater.tileSize, 16.0f);
    // Loading again keeps the geometry: no second warning.
    const int before = frames;
    // two.set names the same castle.geo that the set already holds. The geometry is therefore not
    // looked for again, no key is awaited and the frame count stands still.
    second->load("two.set");
    EXPECT_EQ(frames, before);
}

TEST_F(SetFile, ASetWithoutSky) {
    auto set = std::make_unique<CMorvexSet>();
    copyString(set->geometryName, sizeof set->geometryName, "a.geo");
    set->hasSky = 0;
    set->save("nosky.set");
    // Without a sky the file still has the line for parameter and name, filled with 0,none, so the
    // number of lines doesn't depend on hasSky.
    EXPECT_NE(testhome::readFile("models/nosky.set").find("hasSky\n0\n0,none\n"),
              std::string::npos);
    set->load("nosky.set");
    EXPECT_EQ(set->skyParam, 0);
    EXPECT_STREQ(set->skyName, "none");
}

// The head of an old file up to its fog, then its water, enviro model and what the version has.
std::string oldHead(int version, const char* geometry) {
    // These five lines open the file in each version tried here, from 0 to 28; the differences
    // begin after them.
    return std::to_string(version) + "\n1.000000\nunused.act\n" + geometry + "\n0.500000\n";
}

TEST_F(SetFile, Version11Defaults) {
    // Version 11 has labels and hasSky but no line for the sky's parameter and name, and no world
    // geometry, weather, reverb or fog temperature. The expectations below on those fields are the
    // loader's defaults.
    const std::string text = oldHead(11, "x.geo") +
                             "fog\n0,1,2,3\nvel\n0,0,0\n1,2,3,4\nwater\n0,32\nenv\n0,none\n"
                             "transparent\n0\nhasSky\n1\nlightCount\n0\ncameraCount\n0\n"
                             "Room size info\n2\n0\nDefault ground type\n3\nboxes\n0\n";
    testhome::writeFile("models/v11.set", text);
    auto set = std::make_unique<CMorvexSet>();
    set->load("v11.set");
    EXPECT_STREQ(set->skyName, "NITESKY.RAW");
    EXPECT_EQ(set->skyParam, 0x4000);
    EXPECT_EQ(set->useWorldGeometry, 0);
    EXPECT_EQ(set->weatherType, 0);
    EXPECT_EQ(set->defaultReverb, 0);
    EXPECT_FLOAT_EQ(set->fog.temperature, 50.0f);
    EXPECT_EQ(set->fog.colorIndex[0], 1); // the old block's first value is dropped
    EXPECT_FLOAT_EQ(set->fog.density, 2.0f);
}

TEST_F(SetFile, Version0NamePrefixDefaults) {
    // After three extra lines, version 0 goes from the enviro model straight to the light and
    // camera counts, without labels, and ends there. Transparency, room size, ground type and sky
    // must come from defaults. Some depend on the geometry name: keep.geo at version 0 gives room
    // size 0 and ground type 2 in EveryVersionReadsItsGates, while NDUN01.geo gives 3 and 8.
    const std::string text =
        oldHead(0, "NDUN01.geo") +
        "a\nb\nc\nfog\n0,1,2,3\nvel\n0,0,0\n1,2,3,4\nwater\n0,32\nenv\n0,none\n"
        "0\n0\n";
    testhome::writeFile("models/v0.set", text);
    auto set = std::make_unique<CMorvexSet>();
    set->load("v0.set");
    EXPECT_EQ(gWater.transparent, 1);
    EXPECT_EQ(set->defaultRoomSize, 3);
    EXPECT_EQ(set->defaultGroundType, 8);
    EXPECT_EQ(set->hasSky, 1);
}

TEST_F(SetFile, RefusedFiles) {
    auto set = std::make_unique<CMorvexSet>();
    // fatalOf runs the callable and returns the text of the fatal error it raised. An empty string
    // means there was none, which the editor tests below rely on.
    EXPECT_EQ(settest::fatalOf([&] { set->load("missing.set"); }),
              "CMorvexSet::Unable to open missing.set");
    struct SCase {
        const char* name;
        std::string text;
    };
    // A valid version 28 file up to the light count. Each case that starts with it goes wrong in
    // what it appends, so the refusal can't come from an earlier section.
    const std::string head28 = oldHead(28, "g.geo") +
                               "fogR\n1,2,3\nfogVel\n0,0,0\n0,0\n50\nwater\n0,32\nenv\n0,none\n"
                               "transparent\n0\nhasSky\n0\n0,none\nwg\n0,none\nweather\n0\n";
    // These cases share one fatal text, so the name is printed on failure to tell them apart. The
    // long geometry name has 40 characters, too many for its buffer, and the last case has a
    // version one above the current 28.
    const SCase cases[] = {
        {"too many lights", head28 + "lightCount\n201\n"},
        {"negative cameras", head28 + "lightCount\n0\ncameraCount\n-1\n"},
        {"cut", head28 + "lightCount\n"},
        {"not a number", head28 + "lightCount\nmany\n"},
        {"long geometry", oldHead(28, "abcdefghijabcdefghijabcdefghijabcdef.geo")},
        {"newer", "29\n"},
    };
    for (const SCase& c : cases) {
        testhome::writeFile("models/bad.set", c.text);
        EXPECT_EQ(settest::fatalOf([&] { set->load("bad.set"); }),
                  "CMorvexSet::load - Bad set file bad.set")
            << c.name;
    }
    // A panning camera of version 27 and a camera number out of range.
    const std::string camera27 = "HALL\n0,0,0\n0,0,0\n28\nvmat\n1,0,0\n0,1,0\n0,0,1\n1\n"
                                 "box\n0,0,0\n1,1,1\nreverb\n0\npanning\n1\n";
    const std::string head27 = oldHead(27, "g.geo") +
                               "fogR\n1,2,3\nfogVel\n0,0,0\n0,0\n50\nwater\n0,32\nenv\n0,none\n"
                               "transparent\n0\nhasSky\n0\n0,none\nwg\n0,none\nweather\n0\n";
    // Builds a version 27 file with one camera. The labelled lines replace the start of camera27,
    // of which the part from vmat on is kept. The 1 after the matrix means set defaults, so no fog
    // block follows, and the final 1 is the panning flag that is refused.
    testhome::writeFile("models/pan.set", head27 + "lightCount\n0\ncameraCount\n1\n-- camera\n" +
                                              "HALL\npos\n0,0,0\norient\n0,0,0\nfov\n28\n" +
                                              camera27.substr(camera27.find("vmat")));
    EXPECT_EQ(settest::fatalOf([&] { set->load("pan.set"); }),
              "Panning cameras not supported, bucko!");
    // A complete version 28 light that announces one visible entry. The loop supplies that entry:
    // a camera number and four box values.
    const std::string light = "-- light\nL\npos\n0,0,0\norient\n0,0,0\nfov\n28\naspect\n1\n"
                              "intensity\n1\ntype\n0\nrgb\n1,1,1,0,0\nsize\n256,256\nfc\n0\n"
                              "blend\n0\nff\n0\nmove\n0,0,0,0,0\nblink\n1,1\nvisible\n1\n";
    // The two numbers just outside the valid range 0..249.
    for (const char* entry : {"250,0,0,0,0\n", "-1,0,0,0,0\n"}) {
        testhome::writeFile("models/vis.set", head28 + "lightCount\n1\n" + light + entry);
        EXPECT_EQ(settest::fatalOf([&] { set->load("vis.set"); }),
                  "Invalid camera number in visiblilty list!");
    }
}

// The text of fillSet's set, saved, with its line before replaced by after.
std::string filledSetWith(const std::string& before, const std::string& after) {
    // Each call fills, saves and reads back a fresh set, and replaces just the first match. A
    // pattern that occurs once per camera therefore changes the earliest camera that has it. The
    // call also sets the global water, because fillSet does.
    auto set = std::make_unique<CMorvexSet>();
    fillSet(*set);
    std::string failure;
    EXPECT_EQ(set->trySave("filled.set", &failure), 1) << failure;
    std::string text = testhome::readFile("models/filled.set");
    const size_t at = text.find(before);
    // The function returns a string, so the ASSERT macros, which need a void function, can't be
    // used. The check is recorded here and the replacement is guarded separately.
    EXPECT_NE(at, std::string::npos) << before;
    if (at != std::string::npos) text.replace(at, before.size(), after);
    return text;
}

TEST_F(SetFile, ValuesOutsideTheirRangesAreRefusedNamingTheFile) {
    const std::string water = "waterHeight,waterTileSize\n2.500000,16.000000\n";
    // Each pattern takes in a neighbouring label, so that the intended number is hit: a bare 2
    // occurs in several places, but the 2 before "Default ground type" is the last room's size.
    // The replacements 6 and 27 are the first values above the ranges 0..5 and 0..26.
    const struct {
        std::string before, after;
        const char* reason; // in the reason after "models\bad.set: line <n>: "
    } cases[] = {
        {water, "waterHeight,waterTileSize\n2.5,0\n", "water tile size 0 is not a positive"},
        {water, "waterHeight,waterTileSize\n2.5,nan\n", "water tile size nan is not a positive"},
        {water, "waterHeight,waterTileSize\n2.5,-16\n", "water tile size -16 is not a positive"},
        {"Room size info\n4\n", "Room size info\n2147483647\n",
         "the default room size 2147483647 is outside 0..5"},
        {"\n2\nDefault ground type", "\n6\nDefault ground type", "a room's size 6 is outside"},
        {"Default master reverb\n5\n", "Default master reverb\n27\n",
         "the default master reverb 27 is outside 0..26"},
        {"reverbPreset\n3\n", "reverbPreset\n-1\n", "the camera's reverb preset -1 is outside"},
    };
    auto set = std::make_unique<CMorvexSet>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        testhome::writeFile("models/bad.set", filledSetWith(c.before, c.after));
        // The fatal text names just the file. The line number and the offending value travel
        // separately, in the pending fail reason checked next.
        EXPECT_EQ(settest::fatalOf([&] { set->load("bad.set"); }),
                  "CMorvexSet::load - Bad set file bad.set");
        EXPECT_THAT(std::string(pendingFailReason()),
                    testing::AllOf(testing::StartsWith("models\\bad.set: line "),
                                   testing::HasSubstr(c.reason)));
        // The reason outlives the load, so it is cleared to keep one case from being judged by the
        // reason of the one before.
        clearFailReason();
    }
}

TEST_F(SetFile, TheEditorsLoadReportsARefusedFileAndKeepsTheSet) {
    testhome::writeFile("models/readme.txt", "");
    {
        CKeyFramedModel empty; // the environment model the set names
        empty.saveText("env.kfm");
    }
    auto set = std::make_unique<CMorvexSet>();
    fillSet(*set);
    gWater.tileSize = 16.0f;
    std::string failure;
    ASSERT_EQ(set->trySave("good.set", &failure), 1) << failure;
    // fillSet gives camera 1 the preset 3 + 1 = 4, so this pattern hits the second camera. The
    // water, the lights and the first camera are all read before the refusal, which makes it a
    // real trial of leaving the set untouched.
    testhome::writeFile("models/bad.set", filledSetWith("reverbPreset\n4\n", "reverbPreset\n99\n"));
    // A version 27 file whose first camera pans.
    std::string pan = filledSetWith("\n1\nbox min, max\n", "\n1\nbox min, max\n");
    // Overwrites the version line, "28" and its newline, which is exactly three characters.
    pan.replace(0, 3, "27\n");
    // Version 27 differs from 28 by a panning label and flag after the reverb preset. They are
    // inserted for the first camera, right behind its value 3.
    const size_t reverb = pan.find("reverbPreset\n3\n") + std::string("reverbPreset\n3\n").size();
    pan.insert(reverb, "panning\n1\n");
    testhome::writeFile("models/pan.set", pan);
    // bad.set has to stay the last case: the check after the loop reads the failure text that the
    // final pass leaves behind.
    const struct {
        const char* name;
        const char* report;
    } cases[] = {
        {"missing.set", "Can't open models\\missing.set: not found"},
        {"..\\good.set", "Can't open models\\..\\good.set: not a plain file name"},
        {"pan.set", "Can't load models\\pan.set: line "},
        {"bad.set", "Can't load models\\bad.set: line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failure.clear();
        // Two checks in one: tryLoad returns 0, and no fatal error is raised on the way. A fatal
        // error would end the inner call before its own check and show up as a non-empty text.
        EXPECT_EQ(settest::fatalOf([&] { EXPECT_EQ(set->tryLoad(c.name, &failure), 0); }), "");
        EXPECT_THAT(failure, testing::StartsWith(c.report));
        // The set in the editor and the water are as they were.
        EXPECT_EQ(set->cameraCount, 2);
        EXPECT_STREQ(set->cameras[1].name, "Stairs");
        EXPECT_EQ(set->cameras[1].reverbPreset, 4);
        EXPECT_FLOAT_EQ(gWater.tileSize, 16.0f);
        // tryLoad hands its report over through the failure string alone. A reason left pending
        // would turn up in some later, unrelated error.
        EXPECT_STREQ(pendingFailReason(), "");
    }
    EXPECT_THAT(failure, testing::HasSubstr("reverb preset 99 is outside 0..26"));
    EXPECT_EQ(set->tryLoad("pan.set", &failure), 0);
    EXPECT_THAT(failure, testing::HasSubstr(": Panning cameras not supported, bucko!"));
    // A good file loads.
    gWater = CWater();
    // Loads into the same set that has just refused four files, and with cleared water, so the 16
    // must come from good.set.
    EXPECT_EQ(set->tryLoad("good.set", &failure), 1);
    EXPECT_FLOAT_EQ(gWater.tileSize, 16.0f);
}

TEST_F(SetFile, TheEditorsSaveRefusesWhatWouldNotLoadAgainAndKeepsTheOldFile) {
    auto set = std::make_unique<CMorvexSet>();
    fillSet(*set);
    std::string failure;
    ASSERT_EQ(set->trySave("kept.set", &failure), 1) << failure;
    // The bytes of the good file; each refused save below must leave exactly these on disk.
    const std::string old = testhome::readFile("models/kept.set");
    // Each change is applied to a freshly filled set, so the cases don't build on one another. A
    // camera or geometry name is read back just up to its first blank, and a save that would lose
    // the rest is refused with both forms in the report.
    const struct {
        const char* what;
        std::function<void(CMorvexSet&)> change;
        const char* report;
    } cases[] = {
        {"no geometry", [](CMorvexSet& s) { s.geometryName[0] = 0; },
         "Can't save models\\kept.set: the set has no geometry yet - import a scene first"},
        {"a camera name of two words",
         [](CMorvexSet& s) { copyString(s.cameras[1].name, SET_NAME_SIZE, "Camera 02"); },
         "Can't save models\\kept.set: the name of camera 1 \"Camera 02\" would load as "
         "\"Camera\""},
        {"an empty camera name", [](CMorvexSet& s) { s.cameras[0].name[0] = 0; },
         "Can't save models\\kept.set: line "},
        {"a geometry name with a blank",
         [](CMorvexSet& s) { copyString(s.geometryName, SET_FILE_NAME_SIZE, "my castle.geo"); },
         "Can't save models\\kept.set: the geometry name \"my castle.geo\" would load as "
         "\"my\""},
        {"a commit that fails", [](CMorvexSet&) { setRenameFailure("kept.set"); },
         "Can't create models\\kept.set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto changed = std::make_unique<CMorvexSet>();
        fillSet(*changed);
        c.change(*changed);
        // Taken after the change and not before, since some cases alter this very name; what
        // matters is that the save itself leaves it alone.
        const std::string geometry = changed->geometryName;
        failure.clear();
        EXPECT_EQ(settest::fatalOf([&] { EXPECT_EQ(changed->trySave("kept.set", &failure), 0); }),
                  "");
        // The rename failure set by the last case is a global switch. It is cleared straight after
        // the save so that it can't spoil later ones.
        setRenameFailure(nullptr);
        EXPECT_THAT(failure, testing::StartsWith(c.report));
        EXPECT_EQ(testhome::readFile("models/kept.set"), old);
        EXPECT_EQ(changed->geometryName, geometry); // the set in memory stays
        EXPECT_EQ(changed->cameraCount, 2);
        // A save goes through a temporary file that is renamed at the end. The failed rename must
        // not leave that file behind.
        EXPECT_FALSE(testhome::exists("models/kept.set.tmp"));
    }
    // The runtime's save keeps its fatal text, the report going first.
    set->geometryName[0] = 0;
    // save refuses the same set as trySave but ends in a fatal error. The detailed report goes to
    // the pending reason, which has to be cleared afterwards.
    EXPECT_EQ(settest::fatalOf([&] { set->save("kept.set"); }),
              "CMorvexSet::Unable to save output");
    EXPECT_THAT(std::string(pendingFailReason()), testing::HasSubstr("import a scene first"));
    clearFailReason();
}

TEST(SetNames, WhatTheSetAndLcFilesCarryWhole) {
    // A camera name must not be empty or hold blanks, tabs or quotes. Light names, below, may be
    // empty or have blanks but no quotes.
    for (const char* name : {"HALL", "Camera_01", "a.b", "x"}) EXPECT_TRUE(isCameraName(name));
    for (const char* name : {"", "Camera 01", "tab\there", "say\"cheese\""})
        EXPECT_FALSE(isCameraName(name)) << name;
    EXPECT_TRUE(isLightName("Spot light one"));
    EXPECT_TRUE(isLightName(""));
    EXPECT_FALSE(isLightName("the \"big\" lamp"));
}

// --- Queries ---------------------------------------------------------------------------------

class CTestActor : public CMorvexActor {
public:
    // A minimal actor that answers with whatever type it is given, so the sorting into lists can
    // be tested without the real actor classes.
    explicit CTestActor(SActorType* t) : type(t) {}
    SActorType* getActorType() override { return type; }
    SActorType* type;
};

class CTestTrigger : public CTrigger {
public:
    explicit CTestTrigger(SActorType* t) : type(t) {}
    SActorType* getActorType() override { return type; }
    SActorType* type;
};

TEST(SetQueries, NamesRoomsAmbientAndActorLists) {
    auto set = std::make_unique<CMorvexSet>();
    set->cameraCount = 2;
    copyString(set->cameras[1].name, SET_NAME_SIZE, "BIG HALL");
    // Names are compared without regard to case but as a whole: "hall" doesn't match "BIG HALL".
    EXPECT_EQ(set->findCamera("big hall"), 1);
    EXPECT_EQ(set->findCamera("hall"), -1);
    set->lightCount = 2;
    set->lights[0].type = eOmniLight;
    copyString(set->lights[0].name, SET_NAME_SIZE, "lamp");
    copyString(set->lights[1].name, SET_NAME_SIZE, "Spot");
    // Starts as a valid pointer, so the null expected below shows that findLight clears it when it
    // finds nothing. The omni light is passed over although its name matches.
    C3DSLight* light = &set->lights[0];
    CMorvexLight* renderLight = nullptr;
    set->findLight("LAMP", light, renderLight);
    EXPECT_EQ(light, nullptr);
    EXPECT_EQ(renderLight, nullptr);
    set->findLight("spot", light, renderLight);
    EXPECT_EQ(light, &set->lights[1]);

    // With no rooms the default is returned. 9 differs from both room sizes used below, so a
    // default can't be mistaken for a room's answer.
    set->defaultRoomSize = 9;
    EXPECT_EQ(set->getRoomSize(CVector(0, 0, 0)), 9);
    set->roomCount = 2;
    // The rooms span x from -3 to 3 and from 1 to 7, so they overlap between 1 and 3. The point at
    // x = 2 lies in both and tests the order of the search.
    for (int i = 0; i < 2; ++i) {
        set->rooms[i].centre = CVector(float(i * 4), 0, 0);
        set->rooms[i].halfSize = CVector(3, 3, 3);
        set->rooms[i].orientation.setRotation(CVector(0, 0, 0));
        set->rooms[i].roomSize = i + 1;
    }
    EXPECT_EQ(set->getRoomSize(CVector(-3, 3, 0)), 1); // on the first room's faces
    EXPECT_EQ(set->getRoomSize(CVector(2, 0, 0)), 1);  // in both: the first
    EXPECT_EQ(set->getRoomSize(CVector(6, 0, 0)), 2);
    EXPECT_EQ(set->getRoomSize(CVector(20, 0, 0)), 9);

    set->cameraCount = 2;
    set->currentCamera = 1;
    set->setCameraAmbient(1, 0.5f);
    EXPECT_EQ(gSetCamera.ambient, 32767);
    // Camera 1 is the current one, so changing camera 0 must leave gSetCamera as it was.
    set->setCameraAmbient(0, 0.0f);
    EXPECT_EQ(gSetCamera.ambient, 32767);
    set->cameras[0].tag = 4;
    set->setCameraEnabledByTag(4, 0);
    EXPECT_EQ(set->cameras[0].directorEnabled, 0);

    // way is a trigger object with the way point type, and it is expected among the way points:
    // the reported type decides, not the C++ class. aimed and plain differ just in autoAimAtMe,
    // which is what gets one of them into the targets.
    CTestActor hero(&gTypeCStranger), zombie(&gTypeCZombie), crate(&gTypeCCrate);
    CTestTrigger aimed(&gTypeCTrigger), plain(&gTypeCTrigger), way(&gTypeCWayPoint);
    aimed.whoTriggers = TRIGGER_BY_BULLET;
    aimed.autoAimAtMe = 1;
    plain.whoTriggers = TRIGGER_BY_BULLET;
    plain.autoAimAtMe = 0; // a trigger aims the weapons at itself by default
    CMorvexActor* all[] = {&hero, &zombie, &crate, &aimed, &plain, &way};
    for (CMorvexActor* a : all) {
        // Clears the draw flags so that the crate, marked after the loop, is the one actor
        // expected in selfDrawn. The flags must be set before buildActorLists, which reads them.
        a->drawNormal = a->drawLate = 0;
        set->actors.add(a);
    }
    crate.drawNormal = 1;
    set->buildActorLists();
    EXPECT_EQ(set->characters.count, 2);
    EXPECT_EQ(set->enemies.count, 1);
    EXPECT_EQ(set->targets.count, 2);
    EXPECT_EQ(set->targets.actors[1], &aimed);
    EXPECT_EQ(set->wayPoints.count, 1);
    EXPECT_EQ(set->wayPoints.actors[0], &way);
    EXPECT_EQ(set->selfDrawn.count, 1);
    EXPECT_EQ(set->selfDrawn.actors[0], &crate);
}

TEST(SetLights, BlinkingFiltersAndApply) {
    auto set = std::make_unique<CMorvexSet>();
    CMorvexLight renderLight(64, 64);
    C3DSLight light;
    light.onTime = 0.25f;
    light.cycleTime = 1.0f;
    gFrameSeconds = 0.1f;
    // The frame time exists twice, as float seconds and as 16.16 fixed point, and the two must
    // agree: 0.1 * 65536 = 6553.6, rounded to 6554.
    gFrameTime = 6554;
    int on = 0;
    for (int f = 0; f < 20; ++f) {
        light.process(&renderLight, 0);
        on += renderLight.enabled;
    }
    EXPECT_EQ(on, 6); // at 0.0 (the wrap), 0.1 and 0.2 of each second, not at 0.3
    // A light with default times doesn't blink, so process leaves enabled as it finds it.
    C3DSLight steady;
    renderLight.enabled = 1;
    for (int f = 0; f < 20; ++f) steady.process(&renderLight, 0);
    EXPECT_EQ(renderLight.enabled, 1);

    // Three filters, the time of the first 0: time never advances it, advanceFilter does.
    C3DSLight filtered;
    filtered.filterCount = 3;
    for (int f = 0; f < 50; ++f) filtered.process(&renderLight, 0);
    EXPECT_EQ(filtered.filterFrame, 0);
    filtered.advanceFilter(&renderLight);
    EXPECT_EQ(filtered.filterFrame, 1);
    // With three filters the valid frames are 0 to 2.
    EXPECT_EQ(settest::fatalOf([&] { filtered.setFilterFrame(5, &renderLight); }),
              "C3DSLight::setFilterFrame - invalid filter frame number");
    EXPECT_EQ(settest::fatalOf([&] { filtered.process(nullptr, 0); }),
              "C3DSLight::process - NULL CMorvexLight pointer!");
    // Raising the count is enough to reach the limit. The test doesn't create f.raw, yet the
    // message is about the number of filters, so the limit is checked before the file matters.
    filtered.filterCount = 32;
    EXPECT_EQ(settest::fatalOf([&] { filtered.addFilter("f.raw", 1.0f, 0); }),
              "C3DSLight::addFilter - too many filters (max is 32)");

    // The filter scroll is a 16.16 texel position of a repeating filter: a second at one texel a
    // second from 0x7fff0000 wraps to 0x80000000 (the sanitizers would stop a signed overflow).
    C3DSLight scrolling;
    scrolling.filterCount = 1;
    scrolling.filterPosX = 0x7fff0000;
    scrolling.filterPosY = -0x7fff0000;
    scrolling.filterVelX = 65536;
    scrolling.filterVelY = -2 * 65536;
    gFrameTime = 32768; // half a second, twice
    gFrameSeconds = 0.5f;
    scrolling.process(&renderLight, 0);
    scrolling.process(&renderLight, 0);
    EXPECT_EQ(uint32_t(scrolling.filterPosX), 0x80000000u);
    // The same wrap downwards: two steps of -65536 from -0x7fff0000, which is 0x80010000 as
    // unsigned, end at 0x7fff0000.
    EXPECT_EQ(uint32_t(scrolling.filterPosY), 0x7fff0000u);

    // A camera darker than the set says so on the console.
    C3DSCamera camera;
    camera.ambient = 0.1f;
    copyString(camera.name, sizeof camera.name, "HALL");
    CMorvexCamera renderCamera;
    camera.apply(renderCamera, 0.2f);
    EXPECT_STREQ(renderCamera.name, "HALL");
    bool found = false;
    // Searches each console line, since the test doesn't depend on where the message lands.
    for (int l = 0; l < CONSOLE_MAX_HEIGHT; ++l)
        found |=
            std::string(gConsole->text[l]).find("Ambient set low by script") != std::string::npos;
    EXPECT_TRUE(found);
}

} // namespace

namespace {

// A set file of an old version with one light and one camera, in the lines that version has.
std::string lightRecord(int v) {
    // Labels came in with version 11; older files hold the bare values in the same order. The
    // helper returns nothing for those, so one body serves both layouts.
    const bool labels = v > 10;
    auto label = [labels](const char* text) { return labels ? std::string(text) + "\n" : ""; };
    std::string t = label("-- light --") + "Lamp one\n" + label("pos") + "1,2,3\n" +
                    label("orient") + "0.1,0.2,0.3\n" + label("fov") + "28\n";
    if (v >= 21) t += "aspect\n1.5\n";
    if (v >= 22) t += "intensity\n0.5\n";
    t += label("type") + "0\n" + label("rgb") + "1,2,3,0,10\n" + label("size") + "128,64\n" +
         label("filterCount") + "1\n";
    // The blend value is older than its label: versions 9 and 10 have the bare number, version 11
    // and later have both.
    if (v >= 9) t += (v >= 11 ? "blendFilter\n" : "") + std::string("3\n");
    t += v > 15 ? "0.5,2,fan.raw\n" : "0.5,fan.raw\n";
    t += label("filterFrame") + "0\n";
    if (v >= 19) t += "move\n1,2,3,4,5\n";
    t += label("blink") + "1,1\nvisible\n";
    // Visibility has three layouts. From version 11 it is a count and then entries with a camera
    // number and box. Versions 2 to 10 have one line with flag and box for each camera slot, 100
    // slots before version 7 and 200 from then on. Versions 0 and 1 have 100 bare flags. Each
    // layout marks camera 7 alone.
    if (v > 10) {
        t += "1\n7,1,2,3,4\n";
    } else if (v >= 2) {
        for (int i = 0; i < (v < 7 ? 100 : 200); ++i)
            t += (i == 7 ? "1" : "0") + std::string(",1,2,3,4\n");
    } else {
        for (int i = 0; i < 100; ++i) t += i == 7 ? "1\n" : "0\n";
    }
    return t;
}

std::string fogBlock(int v, int colour) {
    const std::string c = std::to_string(colour);
    return "fogR\n" + c + "," + c + "," + c + "\nfogVel\n0,0,0\n0,0.5\n" + (v > 25 ? "50\n" : "");
}

std::string cameraRecord(int v) {
    const bool labels = v > 10;
    auto label = [labels](const char* text) { return labels ? std::string(text) + "\n" : ""; };
    std::string t = label("-- camera --") + "CAM one\n" + label("pos") + "1,2,3\n" +
                    label("orient") + "0.1,0.2,0.3\n" + label("fov") + "30\n" +
                    "vmat\n1,0,0\n0,1,0\n0,0,1\n";
    // The 0 says that the camera doesn't use the set's defaults, so its own fog block follows. Its
    // colour 9 differs from the set's 1, which shows whose fog was read.
    if (v >= 18) t += "0\n" + fogBlock(v, 9);
    if (v > 22) t += "box\n-1,-1,-1\n1,1,1\nreverb\n2\n";
    // The panning flag is present in version 27 alone. 0 is the value that loads; RefusedFiles
    // shows what happens with 1.
    if (v == 27) t += "pan\n0\n";
    return t;
}

std::string versionedSet(int v) {
    std::string t = std::to_string(v) + "\n1.0\nunused.act\nkeep.geo\n0.5\n";
    // Sections must be added in the order the file has them, because old versions have no labels
    // to find their place by.
    if (v == 0) t += "a\nb\nc\n";
    t += v > 16 ? fogBlock(v, 1) : "fog\n0,4,5,6\nvel\n0,0,0\n1,2,3,4\n";
    t += "water\n0,32\nenv\n0,none\n";
    if (v >= 5) t += "transparent\n0\n";
    if (v >= 6) t += "hasSky\n1\n";
    if (v >= 12) t += "7,SKY.RAW\n";
    if (v >= 13) t += "wg\n0,none\n";
    if (v >= 25) t += "weather\n1\n";
    t += (v > 10 ? "lightCount\n" : "") + std::string("1\n") + lightRecord(v);
    t += (v > 10 ? "cameraCount\n" : "") + std::string("1\n") + cameraRecord(v);
    if (v >= 1) t += "rooms\n2\n0\n";
    if (v >= 3) t += "ground\n5\n";
    if (v >= 24) t += "reverb\n1\n";
    // A section that versions 4 to 9 carry and the loader has to step over. Each entry is a quoted
    // name and the number of lines that follow it: "one" brings x and y, "two" brings none. A
    // wrong count would shift the boxes section behind it.
    if (v >= 4 && v <= 9) t += "obsolete\n2\n\"one\" 2\nx\ny\n\"two\" 0\n";
    if (v >= 5) t += "boxes\n0\n";
    // Two extra lines that version 14 alone has, after the boxes.
    if (v == 14) t += "a\nb\n";
    if (v >= 20) t += "PVS\n1\n\t4\n";
    return t;
}

TEST_F(SetFile, EveryVersionReadsItsGates) {
    auto set = std::make_unique<CMorvexSet>();
    // The spelling differs from the file's keep.geo in case alone, so this also shows that the
    // names are compared without regard to case.
    copyString(set->geometryName, sizeof set->geometryName, "KEEP.GEO"); // kept: no warning
    for (int v = 0; v <= SET_FILE_VERSION; ++v) {
        // Even versions get an extra empty line with a carriage return at the end, odd ones stop
        // right after their last section; both must load.
        testhome::writeFile("models/old.set", versionedSet(v) + (v % 2 ? "" : "\r\n"));
        ASSERT_EQ(settest::fatalOf([&] { set->load("old.set"); }), "") << v;
        EXPECT_EQ(set->version, v);
        const C3DSLight& light = set->lights[0];
        EXPECT_STREQ(light.name, "Lamp one") << v;
        EXPECT_FLOAT_EQ(light.orient.y, 0.3f) << v; // the file's third angle is the heading
        EXPECT_STREQ(light.filterName[0], "fan.raw") << v;
        EXPECT_EQ(light.filterParam[0], v > 15 ? 2 : 0) << v;
        EXPECT_EQ(light.blendFilter, v >= 9 ? 3 : 1) << v;
        EXPECT_FLOAT_EQ(light.aspect, v >= 21 ? 1.5f : 1.0f) << v;
        EXPECT_EQ(light.filterPosY, v >= 19 ? 5 : 0) << v;
        EXPECT_EQ(light.visible[7], 1) << v;
        EXPECT_EQ(light.visible[6], 0) << v;
        // Files before version 2 have no boxes, so the loader's defaults 318 and 238 are expected.
        // Later files give 1,2,3,4 in the order x0, x1, y0, y1, which makes x1 2 and y1 4.
        EXPECT_EQ(light.box[7].x1, v < 2 ? 318 : 2) << v;
        EXPECT_EQ(light.box[7].y1, v < 2 ? 238 : 4) << v;
        const C3DSCamera& camera = set->cameras[0];
        // The file says "CAM one", but a camera name ends at its first blank. The light name above
        // keeps its blank.
        EXPECT_STREQ(camera.name, "CAM") << v;
        EXPECT_FLOAT_EQ(camera.fov, 30.0f) << v;
        EXPECT_EQ(camera.useSetDefaults, v >= 18 ? 0 : 1) << v;
        EXPECT_EQ(camera.fog.colorIndex[0], v >= 18 ? 9 : set->fog.colorIndex[0]) << v;
        EXPECT_EQ(camera.reverbPreset, v > 22 ? 2 : 0) << v;
        EXPECT_FLOAT_EQ(camera.boxMax.x, v > 22 ? 1.0f : 300.0f) << v;
        EXPECT_EQ(camera.pvsCount, v >= 20 ? 1 : 0) << v;
        // The old fog line is 0,4,5,6 and its first value is dropped, so the first colour is 4.
        EXPECT_EQ(set->fog.colorIndex[0], v > 16 ? 1 : 4) << v;
        EXPECT_EQ(set->defaultRoomSize, v >= 1 ? 2 : 0) << v;
        EXPECT_EQ(set->defaultGroundType, v >= 3 ? 5 : 2) << v;
        EXPECT_EQ(set->defaultReverb, v >= 24 ? 1 : 0) << v;
        EXPECT_EQ(set->weatherType, v >= 25 ? 1 : 0) << v;
        EXPECT_EQ(set->skyParam, v >= 12 ? 7 : 0x4000) << v;
    }
}

TEST(SetLights, CreateGivesTheBlendMode) {
    scenerig::CScreen screen(64, 48, 32);
    std::vector<uint8_t> kernel(64 * 64, 100);
    testhome::writeFile("art/fan.raw", kernel);
    C3DSLight light;
    light.sizeX = light.sizeY = 32;
    light.blendFilter = 0;
    copyString(light.name, sizeof light.name, "lamp");
    // create hands over a new light that the caller owns, hence the unique_ptr. Without a filter
    // its blend mode is 1 although blendFilter is 0; once a filter is added the mode is 0.
    std::unique_ptr<CMorvexLight> plain(light.create());
    EXPECT_EQ(plain->blendMode, 1);
    EXPECT_STREQ(plain->name, "lamp");
    light.addFilter("fan.raw", 0.5f, 1);
    EXPECT_NE(light.filters[0], nullptr);
    std::unique_ptr<CMorvexLight> filtered(light.create());
    EXPECT_EQ(filtered->blendMode, 0);
    light.setup(*filtered);
    EXPECT_EQ(filtered->projectionFactor, 65536);
    light.setFilterFrame(0, filtered.get());
    EXPECT_EQ(light.filterFrame, 0);
}

} // namespace

namespace {

TEST(SetCameras, ContainsPointInItsFrameWithAMargin) {
    C3DSCamera camera;
    camera.pos = CVector(10, 0, 0);
    camera.vmat.setRotation(CVector(0, 1.5707963f, 0)); // turned a quarter about y
    camera.boxMin = CVector(-1, -1, 0);
    camera.boxMax = CVector(1, 1, 5);
    CVector ahead;
    // The offset is computed with the camera's own matrix, so the test doesn't depend on which way
    // a positive angle turns the view.
    camera.vmat.transformVector(ahead, CVector(0, 0, 4)); // 4 units along the view
    const CVector inside(10 + ahead.x, ahead.y, ahead.z);
    EXPECT_TRUE(camera.containsPoint(inside, 0));
    // Before the turn this point would be 4 units ahead and inside the box. Now it is 4 units to
    // the side, where the box reaches just 1.
    EXPECT_FALSE(camera.containsPoint(CVector(10, 0, 4), 0)); // beside the view now
    // 4 * 1.5 = 6 units ahead, past the box's far end at 5. The margin of 1.5 in the next check
    // moves that end to 6.5 and lets the same point in.
    EXPECT_FALSE(camera.containsPoint(CVector(10 + ahead.x * 1.5f, ahead.y, ahead.z * 1.5f), 0));
    EXPECT_TRUE(camera.containsPoint(CVector(10 + ahead.x * 1.5f, ahead.y, ahead.z * 1.5f), 1.5f));
}

} // namespace
