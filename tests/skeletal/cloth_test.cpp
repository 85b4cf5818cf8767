// cloth_test.cpp - cloth: the .cth file (versions 1 to 3, save and load byte for byte, refusals,
// what save writes loads again or is refused), the step's time step, floor, links, cylinders and
// wind, the approximate roots, binding to a skinned model and following its pose, determinism,
// holding, drawing by transparency, and the cloth list.
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "sets/set.h"
#include "skeletal/cloth.h"
#include "skeletal/deformable.h"
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/cloth_testutil.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"

namespace {

using clothtest::SCylinder;

// Uses the exact std::sqrt, so the link tests below are not measured with the approximate roots
// they sit beside.
float distance(const CVector& a, const CVector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Skeletons and gSet.windVector are global to the program, so they are cleared both before and
// after each test; a wind left over from one test would move the cloth of the next.
class Cloth : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        freeAllSkeletons();
        gSet.windVector = CVector(0, 0, 0);
        testhome::writeFile("models/keep.txt", "");
        clothtest::saveGrid("grid.kfm");
    }
    void TearDown() override {
        freeAllSkeletons();
        gSet.windVector = CVector(0, 0, 0);
    }
    // A cloth read from models\<name> holding text.
    std::unique_ptr<CCloth> loaded(const std::string& text, const char* name = "cape.cth") {
        // The text goes under models/ while load is given the bare name, as load adds the folder
        // itself. The mesh that the text names must already be there, which is why SetUp saves
        // grid.kfm first.
        testhome::writeFile(std::string("models/") + name, text);
        auto cloth = std::make_unique<CCloth>();
        // A refused file ends the program inside load, so there is no result to check here.
        cloth->load(name);
        return cloth;
    }
    // A cloth of 5 by 5 vertices numbered row by row: 0 to 4 are the locked top row, 12 is the
    // middle one with 7 straight above it, and 24 is a bottom corner. It is reset at the origin
    // without a skin, so steps can be taken at once.
    std::unique_ptr<CCloth> grid() {
        auto cloth = loaded(clothtest::cthText(3, "grid.kfm", clothtest::topRow()));
        cloth->reset(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
        return cloth;
    }
};

} // namespace

TEST_F(Cloth, VersionThreeSavesLoadsAndSavesByteForByte) {
    // These numbers are all sums of powers of two, so they are exact as floats and print in few
    // digits.
    const std::vector<SCylinder> cylinders = {
        {"root", 0.25f, 0.5f, {0.125f, -1, 2}, {0.5f, -0.25f, 1.5f}, 0},
        {"Bip01 L Thigh", 1, 2, {0, 0, 0}, {0, 0, 0}, 1.75f}};
    auto cloth = loaded(clothtest::cthText(3, "grid.kfm", {0, 2, 4}, cylinders));
    EXPECT_EQ(cloth->fileVersion, 3);
    EXPECT_STREQ(cloth->name, "grid.kfm");
    EXPECT_EQ(cloth->vertexCount, 25);
    // The eight parameters in this text all differ from the defaults used for older versions
    // (gravity 16 against 32, for example), so a value that was not read would show.
    EXPECT_FLOAT_EQ(cloth->gravity, 16.0f);
    EXPECT_FLOAT_EQ(cloth->momInert, 0.2f);
    EXPECT_FLOAT_EQ(cloth->transparency, 0.75f);
    EXPECT_EQ(cloth->doubleSided, 1);
    EXPECT_EQ(cloth->lockedVertexCount, 3);
    EXPECT_EQ(cloth->lockedVertexList[2], 4);
    ASSERT_EQ(cloth->collideBoneCount, 2);
    EXPECT_STREQ(cloth->bones[1].name, "Bip01 L Thigh");
    // The angles are written p, h, b and kept p, b, h.
    EXPECT_FLOAT_EQ(cloth->bones[0].angles[1], 1.5f);
    EXPECT_FLOAT_EQ(cloth->bones[0].angles[2], -0.25f);
    EXPECT_FLOAT_EQ(cloth->bones[1].lengthOverride, 1.75f);
    // Rest positions are the mesh's vertices / 256: vertex 24 is the bottom right corner.
    EXPECT_FLOAT_EQ(cloth->vertices[24].restPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(cloth->vertices[24].restPosition.y, -2.0f);

    // The two saves are compared with each other and not with the text loaded first, because save
    // has its own number format: 0.25 in the input becomes 0.250000.
    cloth->save("copy.cth");
    const std::string first = testhome::readFile("models/copy.cth");
    auto again = std::make_unique<CCloth>();
    again->load("copy.cth");
    again->save("copy2.cth");
    EXPECT_EQ(testhome::readFile("models/copy2.cth"), first);
    // Parameters are written with six decimals, while the cylinder line below keeps the short form
    // (0.25, -1).
    EXPECT_THAT(first, testing::HasSubstr("0.250000,16.000000,0.800000,0.010000,0.400000,"
                                          "0.600000,0.100000,0.200000\n"));
    EXPECT_THAT(first, testing::HasSubstr("\"root\",0.25,0.5, 0.125,-1,2, 0.5,-0.25,1.5, 0\n"));
}

TEST_F(Cloth, OlderVersionsTakeTheDefaults) {
    // Version 2: six parameters read, the eight defaults used; doubleSided read.
    auto two = loaded(clothtest::cthText(2, "grid.kfm", {1}, {}, "9,9,9,9,9,9", 1));
    EXPECT_EQ(two->fileVersion, 2);
    // The file holds a 9 for each of its six parameters, so a 9 in any of these fields would mean
    // that the old values were taken over. The order here must match that of got.
    const float defaults[8] = {0.125f, 32.0f, 0.9f, 0.005f, 0.5f, 0.5f, 0.05f, 0.15f};
    const float got[8] = {two->weight,       two->gravity,       two->dampen,   two->spring,
                          two->bodyFriction, two->floorFriction, two->windArea, two->momInert};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], defaults[i]) << i;
    EXPECT_EQ(two->doubleSided, 1);
    // Version 1: no doubleSided lines.
    auto one = loaded(clothtest::cthText(1, "grid.kfm", {1}, {}, "9,9,9,9,9,9"));
    EXPECT_EQ(one->doubleSided, 0);
    EXPECT_EQ(one->lockedVertexList[0], 1);
    // Version 1 also carries 9s in its parameters, and they give way to the defaults just the
    // same.
    EXPECT_FLOAT_EQ(one->spring, 0.005f);
}

TEST_F(Cloth, RefusedFilesStopNamingTheFile) {
    // Returns a function that does the writing later, so text is captured by value: the parameter
    // is gone by the time the case runs. Each case writes its own bad.cth and the mesh, and so
    // does not lean on the case before it.
    const auto write = [](std::string text) {
        return [text] {
            testhome::writeFile("models/bad.cth", text);
            clothtest::saveGrid("grid.kfm");
        };
    };
    const auto read = [] {
        CCloth* cloth = new CCloth;
        cloth->load("bad.cth");
    };
    const std::string fatal = "CCloth::load - Bad cloth file models\\bad.cth";
    // One more than the 100 allowed. Every entry is vertex 0, which is valid by itself, so only
    // the count can be the reason for the refusal.
    std::vector<int> many(101, 0);
    // One more than the 50 allowed, each with a usable name, so again only the count is at fault.
    std::vector<SCylinder> cylinders(51, SCylinder{"root"});
    std::string missing = clothtest::cthText(3, "grid.kfm", {0});
    // Takes the 16 out: "0.25,16,0.8,..." becomes "0.25,0.8,...", leaving seven values where eight
    // are read. The reader therefore meets the end of the line where it expects the comma before
    // the eighth.
    missing.replace(missing.find("0.25,16"), 7, "0.25");
    // The name is exactly 20 characters long, one over the limit of 19.
    const std::string longName = clothtest::cthText(3, "grid.kfm", {0}, {{"a bone name of 20 ch"}});
    refusal::expectAll({
        {"101 locked vertices", write(clothtest::cthText(3, "grid.kfm", many)), read,
         "models\\bad.cth: line 12: locked vertex count 101, not within 0..100", fatal.c_str()},
        {"a locked vertex outside the mesh", write(clothtest::cthText(3, "grid.kfm", {3, 25})),
         read, "models\\bad.cth: line 15: locked vertex 25, not within 0..24", fatal.c_str()},
        {"51 cylinders", write(clothtest::cthText(3, "grid.kfm", {0}, cylinders)), read,
         "models\\bad.cth: line 16: cylinder count 51, not within 0..50", fatal.c_str()},
        {"a cylinder name of 20 characters", write(longName), read,
         "models\\bad.cth: line 17: cylinder 0: a cylinder name of 20 characters, at most 19 fit",
         fatal.c_str()},
        {"a mesh of 841 vertices",
         [write] {
             // The second pair of brackets runs the function that write returns, so the file is
             // written here and not merely prepared.
             write(clothtest::cthText(3, "big.kfm", {0}))();
             // 29 by 29 gives 841 vertices. A side of 28 would give 784 and still fit within 800.
             clothtest::saveGrid("big.kfm", 29);
         },
         read, "models\\bad.cth: line 4: the mesh big.kfm has 841 vertices, at most 800",
         fatal.c_str()},
        {"a parameter line short of values", write(missing), read,
         "models\\bad.cth: line 6: parameters: a comma expected", fatal.c_str()},
        // The step divides by the weight and the gravity.
        {"weight 0",
         write(clothtest::cthText(3, "grid.kfm", {0}, {}, "0,16,0.8,0.01,0.4,0.6,0.1,0.2")), read,
         "models\\bad.cth: line 6: parameters: weight 0, not above 0", fatal.c_str()},
        {"gravity 0",
         write(clothtest::cthText(3, "grid.kfm", {0}, {}, "0.25,0,0.8,0.01,0.4,0.6,0.1,0.2")), read,
         "models\\bad.cth: line 6: parameters: gravity 0, not above 0", fatal.c_str()},
        {"gravity below 0",
         write(clothtest::cthText(3, "grid.kfm", {0}, {}, "0.25,-32,0.8,0.01,0.4,0.6,0.1,0.2")),
         read, "models\\bad.cth: line 6: parameters: gravity -32, not above 0", fatal.c_str()},
    });
    // The version and a missing file keep their own texts.
    clothtest::saveGrid("grid.kfm");
    testhome::writeFile("models/four.cth", clothtest::cthText(4, "grid.kfm", {0}));
    // EXPECT_EXIT runs the load in a child process, so the fatal stop does not end the test
    // program. The file has to be written before that, as above.
    EXPECT_EXIT(CCloth().load("four.cth"), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: four.cth is version 4, this .EXE is old and can only "
                                   "handle up to version 3"));
    EXPECT_EXIT(CCloth().load("none.cth"), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CCloth::load - Unable to open file none.cth"));
}

TEST_F(Cloth, WhatSaveWritesLoadsAgainAndWhatItCannotItRefuses) {
    // The first case names this mesh, and load needs it to exist.
    clothtest::saveGrid("my cape.kfm");
    const struct {
        const char* what;
        std::string text;
        std::function<void(CCloth&)> change;
        const char* refusal; // null: saved, and loaded as it was
    } cases[] = {
        {"a mesh named with a blank", clothtest::cthText(3, "my cape.kfm", {0}), nullptr, nullptr},
        {"blanks around the mesh name", clothtest::cthText(3, "  grid.kfm \t", {0}), nullptr,
         nullptr},
        {"a weight that \"%f\" writes as 0", clothtest::cthText(3, "grid.kfm", {0}),
         [](CCloth& c) { c.weight = 1e-7f; }, nullptr},
        {"a gravity of 0", clothtest::cthText(3, "grid.kfm", {0}),
         [](CCloth& c) { c.gravity = 0.0f; },
         "CCloth::save - Can't save out.cth: gravity 0, not above 0"},
        {"a mesh name ending in a blank", clothtest::cthText(3, "grid.kfm", {0}),
         [](CCloth& c) { copyString(c.name, sizeof c.name, "grid.kfm "); },
         "CCloth::save - Can't save out.cth: the mesh name \"grid.kfm \" cannot be read back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Something to lose: a refused save must leave the file that was there untouched, which is
        // checked below.
        testhome::writeFile("models/out.cth", "the old file");
        auto cloth = loaded(c.text);
        // The change is made in memory after loading, because load itself refuses a gravity of 0
        // and drops blanks around a mesh name. Only save can meet these values.
        if (c.change) c.change(*cloth);
        std::string failure;
        // trySave returns 1 when the file was written, and 0 with the reason in failure when it
        // was not.
        EXPECT_EQ(cloth->trySave("out.cth", &failure), c.refusal ? 0 : 1);
        if (c.refusal) {
            EXPECT_EQ(failure, c.refusal);
            EXPECT_EQ(testhome::readFile("models/out.cth"), "the old file");
            continue;
        }
        CCloth back;
        back.load("out.cth");
        EXPECT_STREQ(back.name, cloth->name);
        EXPECT_EQ(back.vertexCount, cloth->vertexCount);
        // Compared exactly, not nearly. With "%f" a weight of 1e-7 would become 0.000000, which
        // load refuses as not above 0, so save has to write it in a form that keeps the value.
        EXPECT_EQ(back.weight, cloth->weight);
        EXPECT_EQ(back.gravity, cloth->gravity);
    }
    // The blanks around a name are not part of it.
    EXPECT_STREQ(loaded(cases[1].text)->name, "grid.kfm");
}

TEST_F(Cloth, TheStepAsItsRulesSay) {
    // Approximate roots on the bit pattern.
    EXPECT_EQ(approxSqrt(4.0f), 2.0f);
    EXPECT_EQ(approxInvSqrt(4.0f), 0.5f);
    // 4 comes out exact, but 2 does not: the result is 1.5 where the true root is about 1.414,
    // some 6 percent too high. The inverse below gives 0.75 instead of about 0.707. These exact
    // values pin the approximation, so a switch to true roots would fail here.
    EXPECT_EQ(approxSqrt(2.0f), 1.5f);
    EXPECT_EQ(approxInvSqrt(2.0f), 0.75f);

    // A time step of 0.001 s acts as 0.01 s; a floor of 9999 is none.
    auto cloth = grid();
    cloth->collide(CVector(0, 3, 0), CVector(0, 0, 0), 0.001f, 9999.0f, nullptr);
    // 1 / 0.01 = 100; the 0.001 passed in would have given 1000.
    EXPECT_FLOAT_EQ(cloth->invTimeStep, 100.0f);
    // The floor is kept relative to the cloth's own origin, so the origin's height of 3 is taken
    // off, even from the value that stands for no floor.
    EXPECT_FLOAT_EQ(cloth->floorHeight, -9999.0f - 3.0f);

    // Below the floor: on it with no vertical speed, then the floor's friction.
    cloth = grid();
    SClothVertex& low = cloth->vertices[12];
    // Without links no neighbour can pull on the vertex, so its speed changes only by the rules
    // checked here.
    low.linkCount = 0;
    low.velocity = CVector(2, 0, 0);
    // The cloth hangs well below a floor at 10, so this one step has to lift the vertex onto it.
    cloth->collide(CVector(0, 0, 0), CVector(0, 0, 0), 0.05f, 10.0f, nullptr);
    EXPECT_FLOAT_EQ(low.position.y, 10.0f);
    EXPECT_EQ(low.velocity.y, 0.0f);
    EXPECT_EQ(low.onFloor, 1);
    // With the file's dampen of 0.8 and floorFriction of 0.6, the speed goes from 2 to 1.6 and
    // then to 0.96.
    EXPECT_FLOAT_EQ(low.velocity.x, 2 * 0.8f * 0.6f); // dampen, then floorFriction

    // A stretched link is restored in one pass; one compressed by 1 lengthens by the spring.
    cloth = grid();
    // constrainVertex is called directly below, without the collide that would set the floor, so
    // the value for no floor is put in by hand.
    cloth->floorHeight = -9999;
    SClothVertex& v = cloth->vertices[12];
    // A copy, so the distances below are measured from where vertex 7 stood before the constraint
    // ran.
    const CVector above = cloth->vertices[7].position;
    v.linkCount = 1;
    v.links[0] = 7;
    v.restLengths[0] = 1;
    // Two units away on a link with a rest length of 1: stretched by 1.
    v.position = CVector(above.x, above.y - 2, above.z);
    cloth->constrainVertex(12);
    EXPECT_FLOAT_EQ(distance(v.position, above), 1.0f);
    // The vertex is now 1 away on a link of rest length 2, so it is compressed by 1. Only the
    // share given by spring is made up in one pass: 1 + 0.005 * 1 = 1.005. A stretched link, in
    // contrast, is made up in full.
    v.restLengths[0] = 2;
    cloth->spring = 0.005f;
    cloth->constrainVertex(12);
    EXPECT_NEAR(distance(v.position, above), 1.005f, 1e-5f);

    // A cylinder along z from (0, 0, 0), radius 0.6, 2 long.
    cloth->collideBoneCount = 1;
    // The bone is filled in by hand, so its derived fields must agree with each other: the inverse
    // radii have to be 1 / 0.6 to match the radii.
    SClothBone& b = cloth->bones[0];
    b.skeletonBone = 0;
    b.xRadius = b.yRadius = 0.6f;
    b.invXRadius = b.invYRadius = 1 / 0.6f;
    b.length = 2;
    b.worldOrigin = CVector(0, 0, 0);
    // No rotation, so the cylinder's own axes are the world's and the cases below can be read as
    // plain coordinates.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b.worldRotation[i][j] = i == j ? 1.0f : 0.0f;
    // With the link gone, the cylinder is the only thing left that can move the vertex.
    v.linkCount = 0;
    // Inside means within the radius and between the two ends. At x 0.5 the vertex is 0.5 / 0.6 =
    // 0.83 of a radius out, so it is pushed outwards to 1.05 * 0.6 = 0.63 with z kept. At 0.7 it
    // is 1.17 radii out and stays.
    const struct {
        CVector at, expected;
        int touching;
    } cylinderCases[] = {
        {{0.5f, 0, 1}, {1.05f * 0.6f, 0, 1}, 1}, // just inside: out to 1.05 radius
        {{0, -0.5f, 0.25f}, {0, -1.05f * 0.6f, 0.25f}, 1},
        {{0.5f, 0, 2.5f}, {0.5f, 0, 2.5f}, 0},   // beyond the far end
        {{0.5f, 0, -0.1f}, {0.5f, 0, -0.1f}, 0}, // before the near end
        {{0.7f, 0, 1}, {0.7f, 0, 1}, 0},         // outside
    };
    for (const auto& c : cylinderCases) {
        v.position = c.at;
        // Cleared for each case, so that a 1 left by the case before cannot pass for a touch in
        // this one.
        v.touchingBody = 0;
        cloth->constrainVertex(12);
        EXPECT_FLOAT_EQ(v.position.x, c.expected.x) << c.at.x << "," << c.at.z;
        EXPECT_FLOAT_EQ(v.position.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.position.z, c.expected.z);
        EXPECT_EQ(v.touchingBody, c.touching);
    }
}

TEST_F(Cloth, WindAlongTheUpAxisDoesNothingAgainstItActs) {
    // Every call builds a fresh cloth and takes the same five steps of 0.05 s, so the wind is the
    // only difference between the lists returned.
    const auto stepped = [&](const CVector& wind) {
        gSet.windVector = wind;
        auto cloth = grid();
        for (int i = 0; i < 5; ++i)
            cloth->collide(CVector(0, 0, 0), CVector(0, 0, 0), 0.05f, 9999, nullptr);
        std::vector<float> out;
        for (int i = 0; i < 25; ++i) out.push_back(cloth->vertices[i].position.y);
        return out;
    };
    const std::vector<float> calm = stepped(CVector(0, 0, 0));
    // Exact equality of all 25 heights: wind along +y must be left out altogether, not just have a
    // small effect. The same strength along -y must change at least one height.
    EXPECT_EQ(stepped(CVector(0, 7, 0)), calm);
    EXPECT_NE(stepped(CVector(0, -7, 0)), calm);
}

TEST_F(Cloth, OnASkinnedModelTheLockedVerticesFollowTheSkin) {
    testhome::writeFile("data/rig.skl", dfmtest::rigText());
    testhome::writeFile("models/hero.dfm", dfmtest::testModelText());
    CDeformableModelInstance skin;
    skin.setModelName("hero.dfm");
    // The rig and the model are both written before this point, as the skin is loaded from them.
    skin.preCache();
    const std::string text =
        clothtest::cthText(3, "grid.kfm", clothtest::topRow(), {{"root", 0.3f, 0.3f}});
    // The reset at the start makes each run independent of the one before. The origin's x goes
    // from 1 to 1.06 in steps of 0.01 and then jumps back, so the cloth keeps being disturbed and
    // does not simply come to rest.
    const auto run = [&](int steps, CCloth& cloth) {
        cloth.reset(CVector(1, 0, 2), CVector(0, 0.5f, 0), &skin);
        for (int i = 0; i < steps; ++i)
            cloth.collide(CVector(1 + 0.01f * float(i % 7), 0, 2), CVector(0, 0.5f, 0), 0.02f,
                          -1.5f, &skin);
    };
    auto cloth = loaded(text);
    skin.setPoseFrame(0, 0);
    run(1, *cloth);
    // The skin model's bias moved the cloth; the cylinder lies along the root's child.
    EXPECT_FLOAT_EQ(cloth->bones[0].length, 1.0f);
    // The locked vertices are 0 to 4 in that order, so i serves both as the place in the locked
    // list and as the cloth's vertex number. lodLinks[0][i] is the skin vertex to which that
    // locked vertex is tied.
    for (int i = 0; i < 5; ++i) {
        const CVector want = skin.getDeformedVertex(0, cloth->lodLinks[0][i]);
        const CVector& got = cloth->vertices[i].position;
        EXPECT_NEAR(got.x, want.x, 1e-5f) << i;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << i;
        EXPECT_NEAR(got.z, want.z, 1e-5f) << i;
    }
    // A pose that turns bone a: the locked vertices follow their records.
    skin.setPoseFrame(0, 2);
    // No reset after the change of pose: collide alone must bring the locked vertices to the
    // skin's new place.
    cloth->collide(CVector(1, 0, 2), CVector(0, 0.5f, 0), 0.02f, -1.5f, &skin);
    for (int i = 0; i < 5; ++i) {
        const CVector want = skin.getDeformedVertex(0, cloth->lodLinks[0][i]);
        EXPECT_NEAR(cloth->vertices[i].position.x, want.x, 1e-5f) << i;
        EXPECT_NEAR(cloth->vertices[i].position.y, want.y, 1e-5f) << i;
    }
    // The mesh follows the simulation.
    EXPECT_EQ(cloth->positions[3 * 24 + 1],
              int32_t(std::nearbyint(cloth->vertices[24].position.y * 256)));

    // 1,000 steps of the same input give the same vertices.
    auto a = loaded(text), b = loaded(text);
    skin.setPoseFrame(0, 1);
    run(1000, *a);
    // The pose is set again so that the second run starts from the same skin as the first.
    skin.setPoseFrame(0, 1);
    run(1000, *b);
    // memcmp compares the bits, which is stricter than comparing floats: even 0 and -0 would count
    // as different.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(std::memcmp(&a->vertices[i].position, &b->vertices[i].position, sizeof(CVector)),
                  0)
            << i;

    // A cylinder on a bone without children.
    auto childless = loaded(clothtest::cthText(3, "grid.kfm", {0}, {{"b"}}), "b.cth");
    // The file loads without complaint; it is reset that needs a child of the bone to find the
    // cylinder's direction. Run in a child process because the failure ends the program. The
    // return 0 would show up as the wrong exit code if reset came back.
    const testhome::SChildRun stopped = testhome::runForked([&] {
        childless->reset(CVector(0, 0, 0), CVector(0, 0, 0), &skin);
        return 0;
    });
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_THAT(stopped.err, testing::HasSubstr("Fatal: Can't orient bone with no children!"));
}

TEST_F(Cloth, HoldingAndTheListsTexts) {
    auto cloth = grid();
    cloth->collideBoneCount = 1;
    // Stored as "Hand" but grabbed as "hand" below: the search for the bone ignores case.
    copyString(cloth->bones[0].name, CLOTH_BONE_NAME_SIZE, "Hand");
    cloth->bones[0].skeletonBone = 0;
    cloth->bones[0].worldOrigin = CVector(5, 6, 7);
    cloth->bones[0].length = 2;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cloth->bones[0].worldRotation[i][j] = i == j ? 1.0f : 0.0f;
    // The cylinder is very thin and lies far from the cloth, so it serves as a handle and pushes
    // no vertex aside.
    cloth->bones[0].xRadius = cloth->bones[0].yRadius = 0.01f;
    cloth->bones[0].invXRadius = cloth->bones[0].invYRadius = 100;
    cloth->grabCloth("hand", 20);
    EXPECT_EQ(cloth->vertices[20].locked, 1);
    cloth->collide(CVector(0, 0, 0), CVector(0, 0, 0), 0.05f, 9999, nullptr);
    // A held vertex goes to the far end of the bone's cylinder: the origin's z of 7 plus the
    // length of 2 along the unrotated z axis gives 9.
    EXPECT_FLOAT_EQ(cloth->vertices[20].position.z, 9.0f);
    // Letting go undoes both things that grabbing set, the lock and the bone held.
    cloth->unlockVertex(20);
    EXPECT_EQ(cloth->vertices[20].grabBone, -1);
    EXPECT_EQ(cloth->vertices[20].locked, 0);

    CClothList list;
    // Ten names fill the list, so the next add must stop. The valid indices are then 0 to 9, which
    // makes remove(10) the first one out of range.
    for (int i = 0; i < 10; ++i) list.add(("c" + std::to_string(i) + ".cth").c_str());
    const std::string longName(40, 'x');
    const struct {
        const char* what;
        std::function<void()> call;
        const char* text;
    } stops[] = {
        {"grab", [&] { cloth->grabCloth("Foot", 1); },
         "Fatal: CCloth::grabCloth - Can't find bone Foot"},
        {"11th", [&] { list.add("eleven.cth"); }, "Fatal: CClothList::add - list is full"},
        {"remove", [&] { list.remove(10); }, "Fatal: CClothList::remove - invalid index"},
        {"long", [&] { CClothList().add(longName.c_str()); },
         "a cloth name of 40 characters, at most 39 fit\nFatal: CClothList::add - Bad cloth name"},
        {"light", [&] { cloth->saveJoinedLight(nullptr); },
         "Fatal: CCloth::saveJoinedLight - Can't save light with no model!"},
        {"undrawn",
         [&] {
             CDeformableModelInstance undrawn;
             cloth->saveJoinedLight(&undrawn);
         },
         "Fatal: CCloth::saveJoinedLight - Model wasn't drawn"},
    };
    // Each call runs in a child process, so neither the list nor the cloth changes here from one
    // case to the next.
    for (const auto& s : stops) {
        SCOPED_TRACE(s.what);
        EXPECT_EXIT(s.call(), testing::ExitedWithCode(1), testing::HasSubstr(s.text));
    }

    // Loading makes a cloth per name; removing takes the name and its cloth out.
    CClothList worn;
    testhome::writeFile("models/cape.cth", clothtest::cthText(3, "grid.kfm", {0}));
    // Two locked vertices against one in cape.cth: the count tells the two cloths apart after the
    // removal below.
    testhome::writeFile("models/skirt.cth", clothtest::cthText(3, "grid.kfm", {0, 1}));
    worn.add("cape.cth");
    worn.add("skirt.cth");
    worn.load();
    // ASSERT and not EXPECT, because the next line follows the pointer.
    ASSERT_NE(worn.cloths[1], nullptr);
    EXPECT_EQ(worn.cloths[1]->lockedVertexCount, 2);
    worn.reset(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
    worn.collide(CVector(0, 0, 0), CVector(0, 0, 0), 0.05f, 9999, nullptr);
    EXPECT_LT(worn.cloths[0]->vertices[24].position.y, -1.9f);
    // The later entries move down by one, names and cloths together, and the freed last slot
    // becomes null.
    worn.remove(0);
    EXPECT_EQ(worn.count, 1);
    EXPECT_STREQ(worn.names[0], "skirt.cth");
    EXPECT_EQ(worn.cloths[0]->lockedVertexCount, 2);
    EXPECT_EQ(worn.cloths[1], nullptr);
    CClothList moved = std::move(worn);
    EXPECT_EQ(moved.count, 1);
    // Reading the list after the move is deliberate: its pointers must be null, so that each cloth
    // is held by one list only.
    EXPECT_EQ(worn.cloths[0], nullptr);
}

namespace {

class ClothDraw : public drawtest::CDrawingTest {
protected:
    // The base class's set-up comes first, since the lines after it use gRenderer.
    void SetUp() override {
        CDrawingTest::SetUp();
        kfmtest::writeTexture("cloth", 4, 220, 60, 60);
        testhome::writeFile("models/keep.txt", "");
        clothtest::saveGrid("grid.kfm");
        // Level with the middle of the cloth, whose bottom row is at y -2, and 5 units away from
        // it.
        gRenderer->setCameraPosition(CVector(0, -1, -5));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        // No set lights here: every vertex at full light, the cloth in its own colours.
        gSet.lightingOverride = 1;
    }
    // Undoes SetUp in reverse: the global lighting switch and the textures go first, the base
    // class's drawing set-up last.
    void TearDown() override {
        gSet.lightingOverride = 0;
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    // The shown frame after the cloth of that transparency drew.
    std::vector<uint32_t> drawn(float transparency) {
        // The cloth is written, loaded and reset anew on each call, so two frames can differ only
        // through the transparency.
        testhome::writeFile("models/c.cth", clothtest::cthText(3, "grid.kfm", {0}));
        auto cloth = std::make_unique<CCloth>();
        cloth->load("c.cth");
        cloth->reset(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
        // Replaces the value read from the file.
        cloth->transparency = transparency;
        // The picture and the depth rows of the previous call are both cleared; otherwise its
        // cloth would still show or hide this one.
        clearFrameBuffer();
        clearZRows();
        gRenderer->setScreenCulling(0);
        gRenderer->setClipping(0);
        cloth->drawJoined(nullptr);
        // The frame must be presented first, as shownRect reads what is shown.
        pagePresent();
        return shownRect(0, 0, 639, 479);
    }
};

} // namespace

TEST_F(ClothDraw, TransparencyDecidesWhetherAndHowTheClothDraws) {
    const std::vector<uint32_t> opaque = drawn(1.0f);
    // Counts pixels that are not black in the frame shown last, so it must come before the next
    // call of drawn. It guards against two empty frames comparing as equal below.
    EXPECT_GT(countShownNot(0, 0, 0, 639, 479), 1000);
    // 0.97 is close enough to 1 to be drawn as fully opaque, pixel for pixel, while 0.5 gives a
    // different picture.
    EXPECT_EQ(drawn(0.97f), opaque);
    EXPECT_NE(drawn(0.5f), opaque);
    EXPECT_GT(countShownNot(0, 0, 0, 639, 479), 1000);
    // 0.01: nothing drawn, the renderer's switches untouched.
    drawn(0.01f);
    EXPECT_EQ(countShownNot(0, 0, 0, 639, 479), 0);
    // drawn set clipping to 0 just before drawing, so a 0 here means that the skipped draw did not
    // switch it on.
    EXPECT_EQ(gRenderer->clipping, 0);
}
