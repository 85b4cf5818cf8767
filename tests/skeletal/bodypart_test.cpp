// bodypart_test.cpp - the severed body part: degenerate geometry, textures, fires, dropping and
// throwing, the compact orientation, the damage of a fast box, and the stored block (round trip,
// the version-1 form and refused blocks).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "foundation/frametime.h"
#include "sets/set.h"
#include "skeletal/bodypart.h"
#include "skeletal/character.h"
#include "skeletal/modelmanager.h"
#include "tests/actors/widget.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

// Checks the severed body part by filling small meshes by hand, launching them and comparing the
// results with values worked out in advance. Most tests go through the fixture's part: fill gives
// it points, triangles and one texture, launch recentres and turns the mesh and wakes its box, and
// the test then burns, drops, throws, saves or loads it. The stored-block tests save a part as
// text, edit that text where needed and load it into a fresh part. The mission, event list,
// character set and type versions are global, so the fixture puts them back around each test.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float PI = 3.1415926535f;

// A character that only records the segments it is asked about.
class CSegmentRecorder : public CCharacter {
public:
    SActorType* getActorType() override { return &gTypeCCharacter; }
    // Notes the amount and source at the moment of the call and returns 0, so a test can count the
    // calls and read their damage without a real character model.
    int damageAlongSegment(const CVector&, const CVector&, SDamageInfo& damage,
                           CVector*) override {
        amounts.push_back(damage.amount);
        sources.push_back(damage.source);
        return 0;
    }
    std::vector<float> amounts;
    std::vector<CMorvexActor*> sources;
};

// Fills the part with the points (world units) and triangles (three corners each), texture 0.
void fill(CBodyPart& part, const std::vector<CVector>& points,
          const std::vector<std::vector<int>>& tris) {
    // The counts go through zero before the new sizes are set, so a part that is filled again, as
    // the stored-part test does on each pass, starts from an empty mesh.
    part.setCounts(0, 0);
    part.setCounts(int32_t(points.size()), int32_t(tris.size()));
    // Vertices are kept in fixed point with 256 steps to a world unit, so the rod's x of 10 is
    // stored as 2560.
    for (size_t i = 0; i < points.size(); ++i) points[i].toFixedPoint(part.vertices[i]);
    for (size_t t = 0; t < tris.size(); ++t) {
        part.triangles[t].words[1] = 3;
        for (int k = 0; k < 3; ++k) {
            part.triangles[t].corner(k) = tris[t][size_t(k)];
            // Every corner gets different texture coordinates, (0,0), (256,512) and (512,1024), so
            // a swapped corner or a swapped u and v shows up in the saved text.
            part.triangles[t].u(k) = 256 * k;
            part.triangles[t].v(k) = 512 * k;
        }
        part.triangleTextures[t] = 0;
    }
    // The triangles above already point at texture 0, so this name has to land in slot 0. It does
    // for an empty table, and a refill finds the same name there again.
    part.findOrAddTexture("arm.raw");
}

// A box 10 long along x, 1 wide and 2 high.
void fillRod(CBodyPart& part) {
    // The six triangles cover only three sides (z = 0, z = 1 and y = 0), yet they touch all eight
    // points, so each vertex has a face to take its normal from.
    fill(part,
         {{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {0, 2, 0}, {0, 0, 1}, {10, 0, 1}, {10, 2, 1},
          {0, 2, 1}},
         {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1}});
}

// Gives every test an empty mission, a reset event list and an unfilled part named arm1. Tests
// that need a mesh fill it themselves.
class BodyPart : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        registerActorClasses();
        gSit->init();
        gEventList.init();
        // With no frame time, a call to process() does not depend on how long the test has been
        // running.
        gFrameSeconds = 0.0f;
        copyString(mPart.name, sizeof mPart.name, "arm1");
    }
    void TearDown() override {
        // The set holds plain pointers, and a test may have added a character from its own stack,
        // so the list is emptied here even when a failed assertion ended the test early.
        gSet.characters.clear();
        // Undoes the version-1 setting of the old-block test, which would otherwise change how
        // later tests load their parts.
        useCurrentTypeVersions();
        // Parts made by createBodyPart belong to the mission and are removed here; the tests that
        // make them do not delete them.
        gSit->deleteAllActors();
        gSit->init();
        freeAllSkeletons();
    }
    CBodyPart mPart;
};

TEST_F(BodyPart, DegenerateGeometryIsTakenOutOfPlay) {
    struct SCase {
        std::vector<CVector> points;
        std::vector<std::vector<int>> tris;
    };
    // One case has too few points (two, with a triangle that repeats a corner), the other has
    // enough points but no triangle.
    const SCase cases[] = {{{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 1}}},
                           {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}}};
    for (const SCase& c : cases) {
        CBodyPart part;
        fill(part, c.points, c.tris);
        // The box starts out non-zero, so the zeros expected below can only come from the launch.
        part.boundingBox.maximum = CVector(3, 3, 3);
        part.launch();
        EXPECT_EQ(part.wasCreated, 2);
        EXPECT_EQ(part.vertexCount, 0);
        EXPECT_EQ(part.vertices, nullptr);
        EXPECT_EQ(part.triangles, nullptr);
        EXPECT_EQ(part.boundingBox.minimum.x, 0.0f);
        EXPECT_EQ(part.boundingBox.maximum.x, 0.0f);
        EXPECT_EQ(part.boundingBox.maximum.z, 0.0f);
    }
}

TEST_F(BodyPart, TexturesAreFoundWithoutCaseAndTenAreTheMost) {
    EXPECT_EQ(mPart.findOrAddTexture("CHAR2.RAW"), 0);
    EXPECT_EQ(mPart.findOrAddTexture("skin.raw"), 1);
    // The lower-case spelling finds slot 0 again instead of taking a third slot, which is why the
    // count stays at 2.
    EXPECT_EQ(mPart.findOrAddTexture("char2.raw"), 0);
    EXPECT_EQ(mPart.textureCount, 2);
    const std::string longName(63, 'n');
    EXPECT_EQ(mPart.findOrAddTexture(longName.c_str()), 2);
    EXPECT_EQ(std::string(mPart.textures[2].name), longName) << "63 characters are kept";
    const std::string err = testhome::fatalTextOf([&] {
        // Three slots are in use by now, so t0 to t6 fill the table to ten and t7 is the name that
        // stops the program. Eleven names would overflow even an empty table.
        for (int i = 0; i < 11; ++i) mPart.findOrAddTexture(("t" + std::to_string(i)).c_str());
    });
    EXPECT_NE(err.find("Too many body part textures!"), std::string::npos) << err;
}

TEST_F(BodyPart, FiresCharThePartShrinkAndGoOutTogether) {
    fillRod(mPart);
    mPart.findOrAddTexture("other.raw");
    // One triangle is moved to the second texture, so the test can see ignition point it back at
    // slot 0 once the charred texture is the only one left.
    mPart.triangleTextures[2] = 1;
    mPart.ignite(CVector(1, 0, 0));
    EXPECT_EQ(mPart.fireCount, 1);
    EXPECT_GE(mPart.fireTimer, 12.0f);
    EXPECT_LE(mPart.fireTimer, 20.0f);
    EXPECT_EQ(mPart.textureCount, 1);
    EXPECT_STREQ(mPart.textures[0].name, "CHAR2.RAW");
    EXPECT_EQ(mPart.triangleTextures[2], 0);
    EXPECT_EQ(mPart.drawLate, 1);
    EXPECT_EQ(mPart.fires[0].flame.globeScalar, 0.0f);
    // 100 lies outside the 12 to 20 seconds that ignition draws from, so it shows whether the
    // timer was drawn again: the second call replaces it and the third leaves it.
    mPart.fireTimer = 100.0f;
    mPart.ignite(CVector(2, 0, 0));
    EXPECT_EQ(mPart.fireCount, 2);
    EXPECT_LE(mPart.fireTimer, 20.0f) << "a second ignition draws a new time";
    mPart.fireTimer = 100.0f;
    mPart.ignite(CVector(3, 0, 0));
    EXPECT_EQ(mPart.fireCount, 2);
    EXPECT_EQ(mPart.fireTimer, 100.0f) << "a third changes nothing";

    mPart.fireTimer = 2.5f;
    // No time passes in this call, so the flame size follows from the 2.5 seconds left: 0.75 wide
    // and deep, 1.5 high.
    mPart.processFires(0.0f);
    EXPECT_FLOAT_EQ(mPart.fires[1].flame.flameSize.x, 0.75f);
    EXPECT_FLOAT_EQ(mPart.fires[1].flame.flameSize.y, 1.5f);
    EXPECT_FLOAT_EQ(mPart.fires[1].flame.flameSize.z, 0.75f);
    // 2.6 seconds is more than the 2.5 that remain. The timer ends at exactly 0 rather than -0.1,
    // and both fires go out in the same call.
    mPart.processFires(2.6f);
    EXPECT_EQ(mPart.fireCount, 0);
    EXPECT_EQ(mPart.fireTimer, 0.0f);
}

TEST_F(BodyPart, DroppingAllowsTenSecondsAndAThrowSpinsAboutX) {
    fillRod(mPart);
    mPart.launch();
    CMorvexActor carrier;
    mPart.setCarrier(&carrier);
    EXPECT_EQ(mPart.getCarrier(), &carrier);
    EXPECT_EQ(mPart.getPickupType(nullptr), 3);
    // The timer is run down and the box put to sleep, so the drop itself has to restore the ten
    // seconds and wake the box.
    mPart.simTimer = 0.0f;
    mPart.simBox.awake = 0;
    // Without a throw velocity the part is only let go: the carrier is cleared and no spin is
    // added.
    mPart.dropAt(nullptr);
    EXPECT_EQ(mPart.getCarrier(), nullptr);
    EXPECT_EQ(mPart.simTimer, 10.0f);
    EXPECT_EQ(mPart.simBox.awake, 1);
    EXPECT_EQ(mPart.simBox.angularVelocity.x, 0.0f);
    const CVector throwVelocity(0, 5, 10);
    // A throw passes its velocity on to the box and adds a spin of 3 * PI, about 9.42, around x
    // alone.
    mPart.dropAt(&throwVelocity);
    EXPECT_FLOAT_EQ(mPart.simBox.angularVelocity.x, 3.0f * PI);
    EXPECT_EQ(mPart.simBox.angularVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(mPart.simBox.velocity.z, 10.0f);
    mPart.dontPickMeUp = 1;
    EXPECT_EQ(mPart.getPickupType(nullptr), 0);
}

TEST_F(BodyPart, LaunchTurnsTheLongestDimensionAlongZAndKeepsTheMeshInPlace) {
    fillRod(mPart);
    mPart.location = SLocation4D{5, 1, 2, 0};
    // The location was written directly, so the orientation is brought up to date before
    // localToWorld relies on it.
    mPart.updateOrientation();
    std::vector<CVector> before;
    for (int32_t v = 0; v < mPart.vertexCount; ++v) {
        CVector world;
        mPart.localToWorld(world, CVector(mPart.vertices[v][0] / 256.0f,
                                          mPart.vertices[v][1] / 256.0f,
                                          mPart.vertices[v][2] / 256.0f));
        before.push_back(world);
    }
    // The launch changes both the local vertices and the part's own placement. The two must cancel
    // out, so the world positions taken above are compared with those after it.
    mPart.launch();
    const CBoundingBox3D& box = mPart.boundingBox;
    EXPECT_NEAR(box.maximum.z - box.minimum.z, 10.0f, 0.01f);
    EXPECT_NEAR(box.maximum.x + box.minimum.x, 0.0f, 0.01f) << "centred";
    for (int32_t v = 0; v < mPart.vertexCount; ++v) {
        CVector world;
        mPart.localToWorld(world, CVector(mPart.vertices[v][0] / 256.0f,
                                          mPart.vertices[v][1] / 256.0f,
                                          mPart.vertices[v][2] / 256.0f));
        // One fixed-point step is 1/256, about 0.004, so 0.02 leaves room for a few steps of
        // rounding per axis.
        EXPECT_NEAR(world.x, before[size_t(v)].x, 0.02f) << v;
        EXPECT_NEAR(world.y, before[size_t(v)].y, 0.02f) << v;
        EXPECT_NEAR(world.z, before[size_t(v)].z, 0.02f) << v;
    }
    for (int32_t v = 0; v < mPart.vertexCount; ++v) {
        // The squares are taken in double because 65535 squared is about 4.29 billion, more than a
        // signed 32-bit integer holds.
        const double n = std::sqrt(double(mPart.normals[v][0]) * mPart.normals[v][0] +
                                   double(mPart.normals[v][1]) * mPart.normals[v][1] +
                                   double(mPart.normals[v][2]) * mPart.normals[v][2]);
        EXPECT_NEAR(n, 65535.0, 3.0) << v;
    }
    EXPECT_EQ(mPart.simBox.awake, 1);

    // Already long along z: the identity is kept.
    CBodyPart along;
    // This box measures 1 by 1 by 8 with its centre at (0.5, 0.5, 4). Centring moves vertex 0 to
    // (-0.5, -0.5, -4), stored as -128 in x and -1024 in z.
    fill(along, {{0, 0, 0}, {1, 0, 0}, {0, 1, 8}, {1, 1, 8}}, {{0, 1, 2}, {1, 3, 2}});
    along.launch();
    EXPECT_EQ(along.orient.x, 0.0f);
    EXPECT_EQ(along.orient.y, 0.0f);
    EXPECT_EQ(along.orient.z, 0.0f);
    EXPECT_EQ(along.vertices[0][0], -128);
    EXPECT_EQ(along.vertices[0][2], -1024);
}

TEST_F(BodyPart, AFastBoxHurtsWhatItMeetsUnlessDamageIsDisabled) {
    fillRod(mPart);
    mPart.launch();
    CSegmentRecorder victim;
    gSet.characters.clear();
    gSet.characters.add(&victim);
    // The box is marked as asleep before the first case, and a speed of 3.01 is still expected to
    // hurt.
    mPart.simBox.awake = 0;
    mPart.simTimer = 5.0f;
    struct SCase {
        float speed;
        bool disabled;
        size_t hits;
    };
    // The limit is exclusive: exactly 3 does nothing and 3.01 hits once. The last case repeats
    // 3.01 with the event raised and expects no hit.
    for (const SCase& c : {SCase{3.0f, false, 0}, SCase{3.01f, false, 1}, SCase{3.01f, true, 0}}) {
        victim.amounts.clear();
        // The list is reset for each case so an earlier event cannot leak in. A raised event goes
        // through gEventList.process() before the part is processed.
        gEventList.init();
        if (c.disabled) gEventList.raiseEventList("disableBodyPartDamage");
        gEventList.process();
        mPart.simBox.velocity = CVector(0, 0, c.speed);
        mPart.process();
        ASSERT_EQ(victim.amounts.size(), c.hits) << c.speed << " " << c.disabled;
        if (c.hits) {
            EXPECT_GE(victim.amounts[0], 10.0f);
            EXPECT_LE(victim.amounts[0], 15.0f);
            EXPECT_EQ(victim.sources[0], &mPart);
        }
    }
    // The victim lives on this function's stack, so the global set must let go of it before the
    // function returns.
    gSet.characters.clear();
}

// --- The stored block ---------------------------------------------------------------------------

TEST_F(BodyPart, Version5BlockRoundTripsByteForByte) {
    fillRod(mPart);
    mPart.launch();
    mPart.bloodType = 1;
    mPart.dontPickMeUp = 1;
    mPart.renderInBackground = 1;
    const std::string text = widgettest::saveText(mPart);
    // A triangle line holds the texture index, then corner, u and v three times. This is the rod's
    // first triangle, with corners 0, 1 and 2.
    EXPECT_NE(text.find("\t0, 0,0,0, 1,256,512, 2,512,1024\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\"arm.raw\"\n"), std::string::npos);
    CBodyPart back;
    widgettest::loadText(back, text);
    EXPECT_EQ(back.vertexCount, 8);
    EXPECT_EQ(back.triCount, 6);
    EXPECT_EQ(back.dontPickMeUp, 1);
    EXPECT_EQ(back.bloodType, 1);
    // Comparing the whole text also covers stored values that are not checked one by one, such as
    // renderInBackground.
    EXPECT_EQ(widgettest::saveText(back), text);
}

TEST_F(BodyPart, AStoredPartLoadsWhereAndAsItWasSaved) {
    // The rod with one corner moved, stored as it stands and as launched: a launch of either
    // would turn and move it again.
    for (const bool launched : {false, true}) {
        SCOPED_TRACE(launched ? "launched" : "as it stands");
        // The mesh is filled again on each pass because the moved corner, and in the second pass
        // the launch, change the vertices.
        fillRod(mPart);
        // In world units this is (10.03125, 0.046875, -5), so the box is no longer centred and a
        // second launch would visibly shift the mesh.
        const int32_t corner[3] = {2568, 12, -1280};
        for (int k = 0; k < 3; ++k) mPart.vertices[1][k] = corner[k];
        mPart.setPosition(CVector(3, 1, -2), CVector(0.5f, 1.0f, 0.25f));
        if (launched) mPart.launch();
        const std::string saved = widgettest::saveText(mPart);
        std::string text = saved;
        for (int round = 0; round < 3; ++round) {
            CBodyPart back;
            widgettest::loadText(back, text);
            // (the location as its text keeps it)
            EXPECT_NEAR(back.position().x, mPart.position().x, 1e-4);
            EXPECT_NEAR(back.position().z, mPart.position().z, 1e-4);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(back.vertices[1][k], mPart.vertices[1][k]);
            // Each round loads what the previous one saved but is compared with the first text, so
            // an error that builds up slowly is caught too.
            text = widgettest::saveText(back);
            EXPECT_EQ(text, saved) << "round " << round;
        }
    }
    // What the load makes again from the geometry is what the launch made.
    CBodyPart back;
    // The fixture's part is still as the last pass left it, which is the launched one.
    widgettest::loadText(back, widgettest::saveText(mPart));
    EXPECT_EQ(back.boundingBox.minimum.y, mPart.boundingBox.minimum.y);
    EXPECT_EQ(back.boundingBox.maximum.x, mPart.boundingBox.maximum.x);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(back.normals[1][k], mPart.normals[1][k]);
    EXPECT_EQ(back.triangles[0].words[2], mPart.triangles[0].words[2]);
}

TEST_F(BodyPart, Version1BlockLoadsItsGeometryOnly) {
    fillRod(mPart);
    mPart.launch();
    mPart.dontPickMeUp = 1;
    mPart.bloodType = 1;
    std::string text = widgettest::saveText(mPart);
    // The version-1 block ends after the texture lines.
    const size_t cut = text.find("\"arm.raw\"\n") + 10;
    const size_t close = text.rfind("} CBodyPart");
    text = text.substr(0, cut) + text.substr(close);
    // Set only after the block has been saved in the current form, so just the load below reads it
    // as version 1.
    gVersionCBodyPart = 1;
    CBodyPart back;
    widgettest::loadText(back, text);
    EXPECT_EQ(back.vertexCount, 8);
    EXPECT_EQ(back.dontPickMeUp, 0);
    EXPECT_EQ(back.bloodType, 0);
    EXPECT_EQ(back.simBox.awake, 1) << "the box starts from the launch";
}

TEST_F(BodyPart, DamagedBlocksAreRefused) {
    fillRod(mPart);
    mPart.launch();
    const std::string good = widgettest::saveText(mPart);
    // Swaps the first occurrence in the good text. A pattern that is not there is reported first,
    // and then replace throws std::out_of_range, so a changed format cannot pass unnoticed.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Each case breaks one thing: a count that is too large or negative, corner 8 where the eight
    // vertices end at 7, texture 1 where only 0 exists, a name of 64 characters where 63 fit, and
    // a name without quotes.
    const std::string cases[] = {
        replaced("8    // vertexCount", "20001    // vertexCount"),
        replaced("6    // triCount", "-1    // triCount"),
        replaced("1    // textureCount", "11    // textureCount"),
        replaced("\t0, 0,0,0, 1,256,512", "\t0, 8,0,0, 1,256,512"),
        replaced("\t0, 0,0,0, 1,256,512", "\t1, 0,0,0, 1,256,512"),
        replaced("\t\"arm.raw\"", "\t\"" + std::string(64, 'x') + "\""),
        replaced("\t\"arm.raw\"", "\tarm.raw"),
    };
    for (const std::string& text : cases) {
        const std::string err = testhome::fatalTextOf([&] {
            CBodyPart back;
            widgettest::loadText(back, text);
        });
        EXPECT_NE(err.find("Error loading actor property."), std::string::npos) << err;
    }
}

TEST_F(BodyPart, CreatedPartsJoinTheMissionAndFlyUpward) {
    const CVector at(1, 2, 3), angles(0, 1, 0);
    // No velocity is given, so one is drawn: its length is 10, and its upward part is at least 10
    // * sin(45 degrees), about 7.07.
    CBodyPart* part = createBodyPart(at, angles, nullptr, nullptr, 1, 1, 2);
    EXPECT_EQ(gSit->findActor(part->name), part);
    EXPECT_EQ(part->position().y, 2.0f);
    EXPECT_EQ(part->dontUseNormals, 1);
    EXPECT_EQ(part->drawLate, 1);
    EXPECT_EQ(part->bloodType, 2);
    const CVector& v = part->launchVelocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 10.0f, 1e-4f);
    EXPECT_GE(v.y, 10.0f * std::sin(PI / 4.0f) - 1e-4f);
    const CVector given(0, 0, 4);
    // A given velocity is used as it is. Both parts are in the mission at once, so their names
    // must differ.
    CBodyPart* thrown = createBodyPart(at, angles, &given, nullptr, 0, 0, 0);
    EXPECT_EQ(thrown->launchVelocity.z, 4.0f);
    EXPECT_NE(std::string(thrown->name), std::string(part->name));
}

} // namespace
