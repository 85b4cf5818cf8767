// stairs_test.cpp - the stairs: their strips and box, the floor and ray queries they answer,
// sizing with the slew keys, the step count's limits and the stored block.
#include "tests/scene/scenerig.h"

#include <string>

#include "actors/actorclasses.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "props/slewkeys.h"
#include "props/stairs.h"
#include "sets/collision.h"
#include "sets/cylinderquery.h"
#include "actors/mission.h"
#include "tests/support/fatalchild.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "tests/support/propworld.h"

using propworld::CPropWorld;

namespace {

// stairs() places a flight at the given point and runs setup(), so a test starts with its
// triangles built. Tests that then change the count run setup() again before they draw or ask for
// the box. Teardown lifts the slew keys, which would otherwise go on shrinking the next test's
// stairs.
class Stairs : public CPropWorld {
protected:
    void TearDown() override {
        for (int key : {SLEW_KEY_CTRL, SLEW_KEY_A}) gKeyboard->releaseKey(key);
        gSit->editing = 0;
        CPropWorld::TearDown();
    }
    CStairs* stairs(const CVector& at) {
        CStairs* s = placeAs<CStairs>("CStairs", "Steps", at);
        s->setup();
        return s;
    }
};

TEST_F(Stairs, FiveStepsGiveTenStripsAndTheirBox) {
    CStairs* s = stairs(CVector(0, 0, 0));
    CBoundingBox3D box;
    s->getBoundingBox(box);
    // Half the width of 3 lies to each side of the origin. Five steps, one unit high and one deep,
    // reach 5 on both y and z.
    EXPECT_FLOAT_EQ(box.minimum.x, -1.5f);
    EXPECT_FLOAT_EQ(box.maximum.x, 1.5f);
    EXPECT_FLOAT_EQ(box.maximum.y, 5.0f);
    EXPECT_FLOAT_EQ(box.maximum.z, 5.0f);
    // Step 2's strip: A (-1.5, 2, 2), B (1.5, 2, 2), C (1.5, 1.5, 1.7), D (-1.5, 1.5, 1.7).
    const CMorvexTriangle& second = s->triangles[3];
    // There are two triangles to a step, so index 3 = 2 * 1 + 1 is the second half of step 2. Its
    // corners run A, C, D: corner 1 is C at y 1.5 and corner 2 is D at z 1.7.
    EXPECT_FLOAT_EQ(second.corner[0].x, -1.5f);
    EXPECT_FLOAT_EQ(second.corner[1].y, 1.5f);
    EXPECT_FLOAT_EQ(second.corner[2].z, 1.7f);
    SIntersectXZCylinder query{};
    // Two triangles for each of the five steps: 2 * 5 = 10.
    EXPECT_EQ(s->customIntersectCylinderXZ(query), 10);
}

TEST_F(Stairs, AFloorQueryAnswersTheStripsHeight) {
    CStairs* s = stairs(CVector(0, 0, 0));
    CVector normal;
    // The highest point of the strip under the disc: 0.01 further up the slope of 0.5 / 0.3.
    EXPECT_NEAR(s->customGetFloorHeight(CVector(0.5f, 3.0f, 1.85f), 0.01f, &normal),
                1.75f + 0.01f * 0.5f / 0.3f, 1e-4f);
    // x = 5 lies outside the half-width of 1.5. A miss is answered with 0, the same number as a
    // floor at height 0.
    EXPECT_EQ(s->customGetFloorHeight(CVector(5.0f, 3.0f, 1.85f), 0.01f, &normal), 0.0f);
}

TEST_F(Stairs, OnlyOrdinaryQueriesMeetTheStairs) {
    CStairs* s = stairs(CVector(0, 0, 0));
    for (int32_t type : {0, 1, 2, 3}) {
        SCollisionInfo shape;
        shape.rayType = type;
        EXPECT_EQ(s->getCollisionType(shape), type == 0 ? 3 : 0) << type;
    }
    CVector normal;
    const float t = s->customRayIntersect(CVector(0, 3, 1.85f), CVector(0, -2, 0), &normal);
    // The segment falls from 3 to 1 and meets the strip at 1.75, so the fraction is (3 - 1.75) / 2
    // = 0.625.
    EXPECT_NEAR(t, 0.625f, 1e-4f);
    EXPECT_GT(normal.y, 0.5f) << "the strip faces up";
    // A miss comes back as 1.01, just past the segment's end at 1, so a caller can test for a hit
    // with t <= 1.
    EXPECT_FLOAT_EQ(s->customRayIntersect(CVector(5, 3, 1.85f), CVector(0, -2, 0), &normal), 1.01f);
    SCollisionReturnInfo hit;
    // The same segment goes through the general entry, whose fourth argument is the ray type: type
    // 0 meets the strip and type 1 passes.
    EXPECT_LT(s->intersectSegment(CVector(0, 3, 1.85f), CVector(0, -2, 0), hit, 0, nullptr), 1.0f);
    EXPECT_GT(s->intersectSegment(CVector(0, 3, 1.85f), CVector(0, -2, 0), hit, 1, nullptr), 1.0f)
        << "a bullet passes";
}

TEST_F(Stairs, ShrinkingTheRisePullsTheBevelAndKeepsTheTop) {
    CStairs* s = stairs(CVector(0, 0, 0));
    gFrameSeconds = 1.4f; // 0.7 of rise
    gKeyboard->pressKey(SLEW_KEY_CTRL);
    gKeyboard->pressKey(SLEW_KEY_A);
    // The tilt on x and z is there for slew() to clear. The turn about y must survive.
    s->orient = CVector(0.2f, 0.5f, 0.1f);
    s->slew();
    // The rise goes from 1 to 1 - 0.7 = 0.3. The bevel of 0.5 can't be taller than the step, so it
    // is pulled down to 0.3 as well.
    EXPECT_NEAR(s->rise, 0.3f, 1e-5f);
    EXPECT_NEAR(s->bevelY, 0.3f, 1e-5f);
    // The base is lifted by what the rise lost, so the first step's top stays at 0.7 + 0.3 = 1.
    EXPECT_NEAR(s->location.y, 0.7f, 1e-5f);
    EXPECT_FLOAT_EQ(s->location.z, 0.0f);
    EXPECT_EQ(s->orient.x, 0.0f);
    EXPECT_EQ(s->orient.z, 0.0f);
    EXPECT_EQ(s->orient.y, 0.5f);
    EXPECT_NEAR(s->triangles[0].corner[0].y, 0.3f, 1e-5f);
    // The keys are still held, so twenty more slews would take off far more than is left. The rise
    // stops at 0.2.
    for (int i = 0; i < 20; ++i) s->slew();
    EXPECT_FLOAT_EQ(s->rise, 0.2f);
}

TEST_F(Stairs, TheStepCountIsKeptWithinOneToTwenty) {
    CStairs* s = stairs(CVector(0, 0, 0));
    s->count = 30; // typed into the sheet
    s->setup();
    // setup() quietly clamps the count, and the box then follows it: 20 steps of depth 1 give a
    // far side of z = 20.
    EXPECT_EQ(s->count, 20);
    CBoundingBox3D box;
    EXPECT_FLOAT_EQ(s->getBoundingBox(box).maximum.z, 20.0f);
    s->count = 7;
    const std::string text = savedText(s);
    auto* back = static_cast<CStairs*>(loadBlock("CStairs", text));
    EXPECT_EQ(back->count, 7);
    // A stored block is treated more strictly than the sheet: a count above 20 or below 1 ends the
    // load with a fatal error instead of being clamped. The single digit 7 is swapped out, and the
    // rest of the text stays valid.
    for (const char* bad : {"30", "0"}) {
        std::string damaged = text;
        damaged.replace(damaged.find("7    // count"), 1, bad);
        EXPECT_NE(testhome::fatalTextOf([&] {
                      loadBlock("CStairs", damaged);
                  }).find("Error loading actor property."),
                  std::string::npos)
            << bad;
    }
}

// A camera that answers every box test with "visible".
class COpenCamera : public CMorvexCamera {
public:
    int isBoxVisible(const int32_t (*)[3]) override { return 1; }
};

TEST_F(Stairs, TheEditorViewMatchesItsGoldenImage) {
    testhome::writeFile("art/headlite.raw", std::string(256 * 256, char(255)));
    std::string palette(768, '\0');
    // Byte i holds i / 3, so the three bytes of a palette entry equal its index. Entry 255, the
    // one used by the texels, is white.
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = char(i / 3);
    testhome::writeFile("art/headlite.act", palette);
    scenerig::CScreen screen(160, 120, 32);
    COpenCamera camera;
    camera.init(120);
    scenerig::place(camera, CVector(-6, 5, -3), CVector(0.5f, 0.9f, 0));
    camera.beginScene(0);
    CStairs* s = stairs(CVector(0, 0, 0));
    s->count = 3;
    s->setup();
    // Nothing may reach the screen from this call, since the golden image is to show the editor's
    // drawing alone.
    EXPECT_EQ(s->render(), 0) << "invisible in the game";
    gSit->editing = 1;
    EXPECT_EQ(s->render(), 1);
    camera.endScene();
    golden::expectImage("props/stairs_editor", 160, 120, screen.rgb());
}

} // namespace
