// boxview_test.cpp - the box operations that draw-time code asks of the scene: the visibility
// test (clip codes first, then the camera's box test, the shadow light's mask in the shadow
// pass, the object fog), the projected screen height, and the box drawing against its golden
// image.
#include "tests/scene/scenerig.h"

#include "actors/boundingbox.h"
#include "raster/displaylist.h"

using scenerig::CScreen;

namespace {

// A scene camera that counts its box tests, answers them as told and sets a chosen fog level.
class CTestCamera : public CMorvexCamera {
public:
    int isBoxVisible(const int32_t (*corners)[3]) override {
        ++boxTests;
        for (int n = 0; n < 8; ++n)
            for (int a = 0; a < 3; ++a) lastCorners[n][a] = corners[n][a];
        return boxAnswer;
    }
    void setObjectFog(const CVector* position, const SVertex48*) override {
        ++fogCalls;
        if (position) lastFogAt = *position;
        gObjectFogLevel = fogLevel;
    }
    int boxTests = 0;
    int boxAnswer = 1;
    int fogCalls = 0;
    int32_t fogLevel = 0;
    int32_t lastCorners[8][3] = {};
    CVector lastFogAt{0, 0, 0};
};

// A 320 x 240 screen with the camera at the origin looking along +z, its scene open.
class BoxView : public testing::Test {
protected:
    BoxView() : screen(320, 240, 32) {
        camera.init(240);
        scenerig::place(camera, CVector(0, 0, 0), CVector(0, 0, 0));
        camera.beginScene(0);
    }
    ~BoxView() override {
        camera.endScene();
        gShadowLight = nullptr;
        gRenderer->setShadowMode(0);
    }
    CScreen screen;
    CTestCamera camera;
};

} // namespace

TEST_F(BoxView, VisibilityAsksTheClipCodesThenTheCameraThenTheFog) {
    const CBoundingBox3D behind{CVector(-1, -1, -12), CVector(1, 1, -10)};
    EXPECT_FALSE(behind.isVisible());
    EXPECT_EQ(camera.boxTests, 0);
    const CBoundingBox3D farLeft{CVector(-60, -1, 10), CVector(-50, 1, 12)};
    EXPECT_FALSE(farLeft.isVisible());
    EXPECT_EQ(camera.boxTests, 0);

    // Across the left edge of the view: the camera's test decides.
    const CBoundingBox3D across{CVector(-40, -1, 10), CVector(1, 1, 12)};
    camera.boxAnswer = 0;
    EXPECT_FALSE(across.isVisible());
    EXPECT_EQ(camera.boxTests, 1);
    EXPECT_EQ(camera.fogCalls, 0);
    camera.boxAnswer = 1;
    EXPECT_TRUE(across.isVisible());
    EXPECT_EQ(camera.boxTests, 2);
    EXPECT_EQ(camera.fogCalls, 1);
    // The camera is handed the corners in set coordinates (24.8), numbered by their bits.
    EXPECT_NEAR(camera.lastCorners[0][0], -40 * 256, 8);
    EXPECT_NEAR(camera.lastCorners[7][2], 12 * 256, 8);
    EXPECT_NEAR(camera.lastCorners[2][1], 256, 8);
    EXPECT_NEAR(camera.lastFogAt.x, -19.5f, 1e-4);
    EXPECT_NEAR(camera.lastFogAt.z, 11.0f, 1e-4);

    const CBoundingBox3D ahead{CVector(-1, -1, 10), CVector(1, 1, 12)};
    camera.fogLevel = 65001;
    EXPECT_FALSE(ahead.isVisible());
    camera.fogLevel = 65000;
    EXPECT_TRUE(ahead.isVisible());
    EXPECT_EQ(gObjectFogLevel, 65000);
}

TEST_F(BoxView, TheShadowPassAsksTheShadowLightsMask) {
    const CBoundingBox3D ahead{CVector(-1, -1, 10), CVector(1, 1, 12)};
    gRenderer->setShadowMode(1);
    EXPECT_TRUE(ahead.isVisible()); // no shadow light
    CMorvexLight light(320, 240);
    light.init();
    gShadowLight = &light;
    camera.fogLevel = 65535; // the fog is not asked in the shadow pass
    EXPECT_FALSE(ahead.isVisible());
    light.setMaskBit(160, 120); // under the box's rectangle
    EXPECT_TRUE(ahead.isVisible());
    EXPECT_EQ(camera.fogCalls, 0);

    // A box around the viewer: corners beyond the view's pyramid push the rectangle out to the
    // screen's edges.
    CMorvexLight edge(320, 240);
    edge.init();
    gShadowLight = &edge;
    edge.setMaskBit(318, 238);
    const CBoundingBox3D around{CVector(-3, -3, -5), CVector(3, 3, 5)};
    EXPECT_TRUE(around.isVisible());
    EXPECT_FALSE(ahead.isVisible());
}

TEST_F(BoxView, ScreenHeight) {
    const CBoundingBox3D onPlane{CVector(-1, -1, -1), CVector(1, 1, 1)};
    EXPECT_EQ(onPlane.getScreenHeight(), 99999.0f);
    const CBoundingBox3D near{CVector(-1, -1, 9), CVector(1, 1, 11)};
    const CBoundingBox3D far{CVector(-1, -1, 19), CVector(1, 1, 21)};
    EXPECT_GT(near.getScreenHeight(), 0.0f);
    EXPECT_NEAR(near.getScreenHeight(), 2.0f * far.getScreenHeight(), 0.01f);
}

TEST_F(BoxView, DrawMatchesItsGoldenImage) {
    scenerig::place(camera, CVector(0, 0, 0), CVector(0.3f, 0.4f, 0));
    camera.endScene();
    camera.beginScene(0);
    const CBoundingBox3D box{CVector(1, -6, 7), CVector(6, -2, 12)};
    box.draw();
    golden::expectImage("actors/box", 320, 240, screen.rgb());
}
