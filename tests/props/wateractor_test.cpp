// wateractor_test.cpp - the water actor: its rectangular and round meshes, rising and sinking by
// its conditions, the texture animation, the queries it answers, its stored block, and its
// translucent and opaque drawing against a golden image.
#include "tests/scene/scenerig.h"

#include <cmath>
#include <string>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "props/slewkeys.h"
#include "props/wateractor.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "tests/support/fatalchild.h"
#include "tests/support/golden.h"
#include "tests/support/propworld.h"
#include "tests/support/testhome.h"
#include "weapons/shot.h"

using propworld::CPropWorld;

namespace {

// water() places the actor but leaves setup() to the test, so that size, shape and conditions can
// be set before the mesh is built from them. The fixture has no teardown of its own: tests that
// hold keys or set the lighting override put them back themselves.
class Water : public CPropWorld {
protected:
    CWaterActor* water(const CVector& at) {
        return placeAs<CWaterActor>("CWaterActor", "Pool", at);
    }
};

TEST_F(Water, ALargeRectangleCoarsensItsPatches) {
    CWaterActor* w = water(CVector(0, 0, 0));
    w->size = CVector(40, 0.1f, 40);
    w->setup();
    // At a patch of 1 the 40 by 40 surface would need 1600 cells. With a patch of 2 it has 40 / 2
    // = 20 cells a side, hence 21 * 21 = 441 vertices and 20 * 20 * 2 = 800 triangles.
    EXPECT_FLOAT_EQ(w->patchSize, 2.0f);
    EXPECT_EQ(w->vertexCount, 441);
    EXPECT_EQ(w->triangleCount, 800);
    EXPECT_EQ(w->gridColumns, 20);
    // Vertices run row by row and are centred on the actor: number 0 is the corner at -20, and
    // number 440 = 20 * 21 + 20 is the opposite one at +20.
    EXPECT_FLOAT_EQ(w->vertices[0].x, -20.0f);
    EXPECT_FLOAT_EQ(w->vertices[440].z, 20.0f);
    // Cell (row 1, column 5): its first triangle's corners and texels (64 per cell, 4 cells).
    const int32_t* first = &w->triangles[2 * (1 * 20 + 5)][FACE_CORNERS];
    // Three numbers go to a corner: the vertex index, then u and v as 16.16 fixed point. Rows are
    // 21 vertices apart, which makes the corners 48, 27 and 26. The texture repeats after 4 cells,
    // so column 5 counts as column 1 and spans texels 64 to 128, just as row 1 does.
    const int32_t expected[9] = {2 * 21 + 6, 128 << 16, 128 << 16, 21 + 6,  128 << 16,
                                 64 << 16,   21 + 5,    64 << 16,  64 << 16};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(first[k], expected[k]) << k;
}

TEST_F(Water, ARoundSurfaceIsAlwaysAFanOf32) {
    // The sides range from tiny to huge because a round surface ignores the patch size: 32
    // vertices on the rim and one in the centre, joined by 32 triangles.
    for (float side : {0.5f, 4.0f, 100.0f}) {
        CWaterActor* w = water(CVector(0, 0, 0));
        w->roundFlag = 1;
        w->size = CVector(side, 0.1f, side);
        w->setup();
        EXPECT_EQ(w->vertexCount, 33) << side;
        EXPECT_EQ(w->triangleCount, 32) << side;
        // The radius is half the square's diagonal, side * 0.707, so the disc reaches the square's
        // corners. For a side of 4 that is 2.828.
        EXPECT_NEAR(w->vertices[0].x, side * 0.707f, 1e-4f);
        // The first rim vertex lies 0.707 of 128 texels from the middle one: 128 + 90.5 = 218.5,
        // scaled by 65536. The margin of 2 is in those fixed-point units, far below one texel.
        EXPECT_NEAR(w->vertices[0].u, (128.0 + 128.0 * 0.707) * 65536.0, 2.0) << side;
        // Vertex 32, after the rim, is the centre and takes the middle texel.
        EXPECT_EQ(w->vertices[32].u, 128 << 16);
    }
}

TEST_F(Water, SlewingSizesItWithinItsLimitsAndRebuildsTheMesh) {
    CWaterActor* w = water(CVector(0, 0, 0));
    w->setup();
    // The step is this large so that one slew() shows both outcomes: x grows from 4 to 84, while z
    // would go far below zero and stops at 0.5.
    gFrameSeconds = 20.0f; // 80 units a slew
    gKeyboard->pressKey(SLEW_KEY_CTRL);
    gKeyboard->pressKey(SLEW_KEY_RIGHT);
    gKeyboard->pressKey(SLEW_KEY_DOWN);
    w->slew();
    // The fixture doesn't release keys, so this is done before the expectations.
    gKeyboard->releaseKey(SLEW_KEY_RIGHT);
    gKeyboard->releaseKey(SLEW_KEY_DOWN);
    gKeyboard->releaseKey(SLEW_KEY_CTRL);
    EXPECT_FLOAT_EQ(w->size.x, 84.0f);
    EXPECT_FLOAT_EQ(w->size.z, 0.5f);
    EXPECT_FLOAT_EQ(w->size.y, 0.1f);
    EXPECT_EQ(w->gridColumns, 84);
    // A depth of 0.5 is less than one patch, so no whole row fits. The mesh still gets one line of
    // vertices, (84 + 1) * (0 + 1) = 85.
    EXPECT_EQ(w->gridRows, 0);
    EXPECT_EQ(w->vertexCount, 85);
}

TEST_F(Water, ItRisesSinksAndBothConditionsLowerIt) {
    CWaterActor* w = water(CVector(0, 3, 0));
    w->heightDelta = 2.0f;
    copyString(w->moveUpEvent, sizeof w->moveUpEvent, "up");
    copyString(w->moveDownEvent, sizeof w->moveDownEvent, "down");
    w->setup();
    gEventList.raiseEventList("up");
    step(w);
    EXPECT_EQ(w->state, WATER_RISING);
    // One step covers 0.05 of the way: 3 + 2 * 0.05 = 3.1. The move starts in the same step that
    // sees the event.
    EXPECT_FLOAT_EQ(w->location.y, 3.0f + 2.0f * 0.05f);
    // Twenty steps would complete the rise. The extra ones check that it stops exactly at 3 + 2 =
    // 5 and doesn't overshoot.
    for (int i = 0; i < 25; ++i) step(w);
    EXPECT_EQ(w->state, WATER_RAISED);
    EXPECT_FLOAT_EQ(w->location.y, 5.0f);
    gEventList.raiseEventList("up");
    gEventList.raiseEventList("down");
    step(w);
    EXPECT_EQ(w->state, WATER_LOWERING) << "the down condition is tested last";
    // Lowering begins in the step that accepts the condition, so param is already down from 1 to 1
    // - 0.05.
    EXPECT_FLOAT_EQ(w->param, 0.95f);
}

TEST_F(Water, AMoveTimeOfZeroMovesAtOnce) {
    CWaterActor* w = water(CVector(0, 0, 0));
    w->heightDelta = 1.0f;
    // With no time to divide the frame by, the move must finish in a single step: the state goes
    // straight through rising to raised.
    w->timeToMoveUp = 0.0f;
    copyString(w->moveUpEvent, sizeof w->moveUpEvent, "up");
    w->setup();
    gEventList.raiseEventList("up");
    step(w);
    EXPECT_EQ(w->state, WATER_RAISED);
    EXPECT_FLOAT_EQ(w->location.y, 1.0f);
}

TEST_F(Water, ABadStateIsFatal) {
    CWaterActor* w = water(CVector(0, 0, 0));
    w->setup();
    // Set after setup(), so that it is process() that meets the unknown state. It must stop with a
    // fatal text and not carry on.
    w->state = 4;
    EXPECT_NE(testhome::fatalTextOf([&] { w->process(); }).find("CWaterActor::process - Bad state"),
              std::string::npos);
}

TEST_F(Water, TheTextureAdvancesEightTimesASecondAndWraps) {
    CWaterActor* w = water(CVector(0, 0, 0));
    w->setup();
    // An eighth of a second makes one step equal to one texture frame. Eight steps and seven more
    // reach 15, the last of the 16 frames, and the next step returns to 0.
    gFrameSeconds = 0.125f;
    for (int i = 0; i < 8; ++i) step(w);
    EXPECT_EQ(w->textureFrame, 8);
    for (int i = 0; i < 7; ++i) step(w);
    EXPECT_EQ(w->textureFrame, 15);
    step(w);
    EXPECT_EQ(w->textureFrame, 0);
}

TEST_F(Water, OnlyALaserMeetsTheWater) {
    CWaterActor* w = water(CVector(2, 1, 2));
    w->setup();
    for (int32_t type : {0, 1, 2, 3}) {
        SCollisionInfo shape;
        shape.rayType = type;
        EXPECT_EQ(w->getCollisionType(shape), type == 3 ? 3 : 0) << type;
    }
    CVector normal;
    // This query works in the actor's own space, with the surface at y = 0: falling from 1 by 2
    // crosses it at 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(w->customRayIntersect(CVector(0.3f, 1, 0.2f), CVector(0, -2, 0), &normal),
                    0.5f);
    EXPECT_FLOAT_EQ(std::fabs(normal.y), 1.0f);
    // A miss is answered with 2, beyond the segment's end at 1. This ray falls outside the
    // rectangle, and the next one starts above the surface and points away from it.
    EXPECT_FLOAT_EQ(w->customRayIntersect(CVector(9, 1, 0), CVector(0, -2, 0), &normal), 2.0f);
    EXPECT_FLOAT_EQ(w->customRayIntersect(CVector(0, 1, 0), CVector(0, 0.5f, 0), &normal), 2.0f);
    SCollisionReturnInfo hit;
    // The same hit in world space: the water stands at y = 1, so a segment falling from 2 to 0
    // meets it halfway.
    EXPECT_NEAR(w->intersectSegment(CVector(2.5f, 2, 2), CVector(0, -2, 0), hit, 3, nullptr), 0.5f,
                1e-5f);
    SLaserInfo laser;
    w->laserHit(laser);
    // The two fractions add up to 1.1, so they must not be read as shares of one whole.
    EXPECT_FLOAT_EQ(laser.passFraction, 0.8f);
    EXPECT_FLOAT_EQ(laser.reflectFraction, 0.3f);
    EXPECT_EQ(w->getGroundType(), 6);
}

TEST_F(Water, TheBlockKeepsEveryFieldAndVersionTwoFillsTheUpFields) {
    CWaterActor* w = water(CVector(0, 0, 0));
    w->heightDelta = 1.5f;
    w->timeToMoveDown = 3.0f;
    copyString(w->moveDownEvent, sizeof w->moveDownEvent, "drain");
    w->patchSize = 0.5f;
    w->roundFlag = 1;
    w->colG = 100;
    const std::string text = savedText(w);
    auto* back = static_cast<CWaterActor*>(loadBlock("CWaterActor", text));
    EXPECT_FLOAT_EQ(back->heightDelta, 1.5f);
    EXPECT_FLOAT_EQ(back->timeToMoveDown, 3.0f);
    EXPECT_STREQ(back->moveDownEvent, "drain");
    EXPECT_FLOAT_EQ(back->patchSize, 0.5f);
    EXPECT_EQ(back->roundFlag, 1);
    EXPECT_EQ(back->colG, 100);

    const size_t from = text.find("1.5    // heightDelta");
    ASSERT_NE(from, std::string::npos) << text;
    // Builds a version 2 block out of the current text: everything before heightDelta is kept, the
    // old fields follow, and the block's own closing line ends it.
    const std::string two = text.substr(0, from) +
                            "2    // heightDelta\n\t4    // timeToMove\n\t\"splash\"    // "
                            "moveSound\n\t\"flood\"    // moveEvent\n\t0.25    // param\n" +
                            text.substr(text.find("} CWater"));
    // The loader takes the block's layout from this global, so it is set after the current block
    // has been read and before the old one.
    gVersionCWaterActor = 2;
    auto* old = static_cast<CWaterActor*>(loadBlock("CWaterActor", two));
    EXPECT_FLOAT_EQ(old->heightDelta, 2.0f);
    // Version 2 had one time, one sound and one event. They go to the upward fields, and the
    // downward event becomes "none", so such water can't be told to sink.
    EXPECT_FLOAT_EQ(old->timeToMoveUp, 4.0f);
    EXPECT_STREQ(old->moveUpSound, "splash");
    EXPECT_STREQ(old->moveUpEvent, "flood");
    EXPECT_FLOAT_EQ(old->param, 0.25f);
    EXPECT_STREQ(old->moveDownEvent, "none");
}

// A camera that answers every box test with "visible".
class COpenCamera : public CMorvexCamera {
public:
    int isBoxVisible(const int32_t (*)[3]) override { return 1; }
};

// Sixteen 256 x 256 water frames: bands of blue by frame.
void writeWaterTextures() {
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i) {
        // Entry i is the colour (i / 4, i / 2, i). The two texel values used below come out as
        // (57, 115, 230) and (22, 45, 90).
        palette[size_t(i * 3)] = char(i / 4);
        palette[size_t(i * 3 + 1)] = char(i / 2);
        palette[size_t(i * 3 + 2)] = char(i);
    }
    std::string texels(256 * 256, '\0');
    // Squares of 32 texels alternate between the two entries, so that stretched or shifted texture
    // coordinates show up in the image.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            texels[size_t(y * 256 + x)] = char(((x / 32 + y / 32) % 2) ? 230 : 90);
    // The frames are written with identical texels and palette, so the picture doesn't depend on
    // which of them is drawn.
    for (int f = 0; f < WATER_TEXTURE_FRAMES; ++f) {
        testhome::writeFile("art/WATER" + std::to_string(f) + ".RAW", texels);
        testhome::writeFile("art/WATER" + std::to_string(f) + ".act", palette);
    }
}

TEST_F(Water, TranslucentAndOpaqueMatchTheirGoldenImage) {
    writeWaterTextures();
    scenerig::CScreen screen(160, 120, 32);
    gSet.lightingOverride = 1;
    COpenCamera camera;
    camera.init(120);
    scenerig::place(camera, CVector(0, 3, -4), CVector(0.6f, 0, 0));
    camera.beginScene(0);
    CWaterActor* clear = water(CVector(-1.2f, 0, 1));
    CWaterActor* solid = water(CVector(1.2f, 0, 1));
    clear->size = solid->size = CVector(2, 0.1f, 2);
    // The two opacities sit on either side of the limit: 65000 is still translucent and 65001 is
    // opaque. Both are drawn by renderTransparent().
    clear->opacity = 65000;
    solid->opacity = 65001;
    solid->colB = 128;
    clear->setup();
    solid->setup();
    EXPECT_EQ(solid->renderTransparent(), 1);
    EXPECT_EQ(clear->renderTransparent(), 1);
    camera.endScene();
    gSet.lightingOverride = 0;
    golden::expectImage("props/water_views", 160, 120, screen.rgb());
}

} // namespace
