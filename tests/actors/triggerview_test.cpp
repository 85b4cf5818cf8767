// triggerview_test.cpp - the trigger's editor view against golden images: a selected box trigger
// and a cylinder trigger in their kinds' tints, and the trigger's editor help.
#include "tests/scene/scenerig.h"

#include "actors/mission.h"
#include "actors/trigger.h"
#include "raster/rastersettings.h"

using scenerig::CScreen;

namespace {

// A camera that answers every box test with "visible" (no world geometry hides anything).
class COpenCamera : public CMorvexCamera {
public:
    int isBoxVisible(const int32_t (*)[3]) override { return 1; }
};

} // namespace

TEST(TriggerView, BoxAndCylinderMatchTheirGoldenImage) {
    CScreen screen(320, 240, 32);
    scenerig::useWhiteTexture();
    COpenCamera camera;
    camera.init(240);
    scenerig::place(camera, CVector(0, 12, -14), CVector(0.45f, 0, 0));
    camera.beginScene(0);

    CTrigger box, cylinder;
    box.setPosition(CVector(-5, 0, 14), CVector(0, 0.4f, 0));
    box.whoTriggers = TRIGGER_BY_LASER;
    cylinder.setPosition(CVector(6, 0, 16), CVector(0, 0, 0));
    cylinder.shape = TRIGGER_SHAPE_CYLINDER;
    cylinder.triggerSize = CVector(6.0f, 4.0f, 6.0f);
    cylinder.whoTriggers = TRIGGER_BY_MATCHED; // green: the red channel carries the radius
    gSit->editing = 1;
    gSit->selectedActor = &box;
    EXPECT_EQ(box.renderTransparent(), 1);
    EXPECT_EQ(cylinder.renderTransparent(), 1);
    gSit->editing = 0;
    EXPECT_EQ(box.renderTransparent(), 0); // only while the mission is edited
    gSit->selectedActor = nullptr;
    camera.endScene();
    golden::expectImage("actors/trigger_view", 320, 240, screen.rgb());
}

TEST(TriggerView, HelpMatchesItsGoldenImage) {
    CScreen screen(640, 720, 32);
    gScreen.textWrap = 0;
    gEditorTextColumn = 4;
    CTrigger trigger;
    const int row = trigger.showEditorHelp(2);
    EXPECT_EQ(row, 2 + 11 * 65); // the base help's 10 lines and the trigger's 55
    golden::expectImage("actors/trigger_help", 640, 720, screen.rgb());
}
