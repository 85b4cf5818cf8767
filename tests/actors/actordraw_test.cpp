// actordraw_test.cpp - the actors' editor drawing against one golden image: the corner brackets
// of the actor's box, its tinted box, its aim points (one behind the camera is left out) and the
// editor help; and the render transform pair leaving the matrix stack as it was.
#include "tests/scene/scenerig.h"

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "raster/fixedmath.h"

using scenerig::CScreen;

namespace {

class CAimingActor : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCTrash; }
    int getAimPoints(CVector* points) override {
        points[0] = CVector(-2, 1, 12); // in front of the camera
        points[1] = CVector(0, 0, -5);  // behind it
        return 2;
    }
};

} // namespace

TEST(ActorDraw, EditorDrawingMatchesItsGoldenImage) {
    CScreen screen(320, 240, 32);
    gScreen.textWrap = 0;
    scenerig::useWhiteTexture(); // for the tinted box's fixed texture coordinates
    CMorvexCamera camera;
    camera.init(240);
    scenerig::place(camera, CVector(0, 12, -14), CVector(0.45f, 0, 0));
    camera.beginScene(0);

    CAimingActor actor;
    actor.setPosition(CVector(3, 0, 14), CVector(0, 0.6f, 0));
    const int depth = matrixStackDepth();
    actor.setRenderTransform();
    EXPECT_EQ(matrixStackDepth(), depth + 1);
    actor.restoreRenderTransform();
    EXPECT_EQ(matrixStackDepth(), depth);

    actor.drawTintedBox(40, 120, 220, 0x8000);
    actor.drawBoundingBox(255);
    EXPECT_EQ(matrixStackDepth(), depth);
    gScreen.currentColor = 200;
    actor.drawAimPoints();
    const CBoundingBox3D world{CVector(-6, 0, 10), CVector(-4, 2, 12)};
    actor.drawBoxEdges(world, 100);
    gScreen.currentColor = 150;
    actor.drawWorldSegment(CVector(-6, 0, 16), CVector(4, 0, 16));
    gEditorTextColumn = 4;
    const int row = actor.showEditorHelp(120);
    EXPECT_EQ(row, 120 + 11 * 10);
    camera.endScene();
    golden::expectImage("actors/editor", 320, 240, screen.rgb());
}
