// propview_test.cpp - the props' drawing against a golden image: an opaque box, a transparent box
// drawn without normals in the transparent pass, and a destination's editor ghost of the box it
// waits for; the passes each one skips.
#include "tests/scene/scenerig.h"

#include "actors/mission.h"
#include "props/actordestination.h"
#include "props/boxactor.h"
#include "raster/renderer.h"
#include "sets/set.h"
#include "tests/support/golden.h"
#include "tests/support/propworld.h"

using propworld::CPropWorld;
using scenerig::CScreen;

namespace {

// A camera that answers every box test with "visible" (no world geometry hides anything).
class COpenCamera : public CMorvexCamera {
public:
    int isBoxVisible(const int32_t (*)[3]) override { return 1; }
};

class PropView : public CPropWorld {
protected:
    void TearDown() override {
        gSit->editing = 0;
        gSet.lightingOverride = 0;
        CPropWorld::TearDown();
    }
};

TEST_F(PropView, BoxesAndAGhostMatchTheirGoldenImage) {
    CScreen screen(160, 120, 32);
    gSet.lightingOverride = 1; // the models' own texture colours
    COpenCamera camera;
    camera.init(120);
    scenerig::place(camera, CVector(0, 2.5f, -4), CVector(0.35f, 0, 0));
    camera.beginScene(0);

    auto* opaque = placeAs<CBoxActor>("CBoxActor", "Opaque", CVector(-1.4f, 0, 1));
    auto* clear = placeAs<CBoxActor>("CBoxActor", "Clear", CVector(0, 0, 1));
    auto* ghost = placeAs<CActorDestination>("CActorDestination", "Ghost", CVector(1.4f, 0, 1));
    opaque->orient = CVector(0, 0.5f, 0);
    clear->drawLate = 1; // transparent
    clear->dontUseNormals = 1;
    for (CMorvexActor* a : {static_cast<CMorvexActor*>(opaque), static_cast<CMorvexActor*>(clear)})
        a->setup();
    ghost->destActor = opaque;
    gSit->editing = 1;
    ghost->setup();

    EXPECT_EQ(opaque->render(), 1);
    EXPECT_EQ(clear->render(), 0) << "a transparent box waits for its pass";
    EXPECT_EQ(clear->renderTransparent(), 1);
    EXPECT_EQ(gSet.ignoreNormals, 0) << "normals back on after the draw";
    EXPECT_EQ(ghost->renderTransparent(), 1);
    EXPECT_EQ(ghost->drawLate, 1);
    gSit->editing = 0;
    EXPECT_EQ(ghost->renderTransparent(), 0) << "only while the mission is edited";
    camera.endScene();
    golden::expectImage("props/box_views", 160, 120, screen.rgb());
}

TEST_F(PropView, ShadowPassesDrawOnlyBoxesThatCastShadows) {
    CScreen screen(64, 48, 32);
    COpenCamera camera;
    camera.init(48);
    scenerig::place(camera, CVector(0, 2.5f, -4), CVector(0.35f, 0, 0));
    camera.beginScene(0);
    auto* box = placeAs<CBoxActor>("CBoxActor", "Box", CVector(0, 0, 1));
    box->setup();
    gRenderer->setShadowMode(1);
    box->drawLate = 1;
    EXPECT_EQ(box->render(), 1) << "transparent boxes cast shadows too";
    box->plotInShadowFlag = 0;
    EXPECT_EQ(box->render(), 0);
    gRenderer->setShadowMode(0);
    camera.endScene();
}

} // namespace
