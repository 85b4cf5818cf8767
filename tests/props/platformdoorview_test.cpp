// platformdoorview_test.cpp - the mission editor's view of a selected platform (its box at the
// start pose in green and at the end pose in red) and of a selected half-open door (its box at
// the closed and at the open pose, a diamond at each stand point) against golden images, and the
// platform's editor help for a manual course and for a course file.
#include "tests/scene/scenerig.h"

#include "actors/actor.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "props/door.h"
#include "props/platform.h"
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

class PlatformDoorView : public CPropWorld {
protected:
    // The editor colours in plain red and green, so that the golden images show which is which.
    static void editorColours() {
        gScreen.colorTable32[1] = 0xFF2020;   // the door's open pose
        gScreen.colorTable32[2] = 0x20FF20;   // the door's closed pose
        gScreen.colorTable32[249] = 0xFF2020; // the platform's end pose
        gScreen.colorTable32[250] = 0x20FF20; // the platform's start pose
    }
    void TearDown() override {
        gSit->editing = 0;
        gSit->selectedActor = nullptr;
        gSet.lightingOverride = 0;
        CPropWorld::TearDown();
    }
};

TEST_F(PlatformDoorView, ASelectedPlatformShowsItsEndPoses) {
    CScreen screen(160, 120, 32);
    editorColours();
    gSet.lightingOverride = 1;
    COpenCamera camera;
    camera.init(120);
    scenerig::place(camera, CVector(0, 2.5f, -4), CVector(0.35f, 0, 0));
    camera.beginScene(0);
    auto* p = placeAs<CPlatform>("CPlatform", "Lift", CVector(0, 0, 0));
    p->model.setModelName("question.kfm");
    p->startPos = CVector(-1.5f, 0, 1.5f);
    p->endPos = CVector(1.5f, 1.0f, 1.5f);
    p->endOrient.setAngles(CVector(0, 0.6f, 0));
    p->param = 0.5f;
    p->setup();
    gSit->editing = 1;
    gSit->selectedActor = p;
    EXPECT_EQ(p->render(), 1);
    EXPECT_EQ(p->param, 0.5f);
    EXPECT_FLOAT_EQ(p->location.x, 0.0f) << "the pose is put back after the editor boxes";
    camera.endScene();
    golden::expectImage("props/platform_editor", 160, 120, screen.rgb());
}

TEST_F(PlatformDoorView, ASelectedHalfOpenDoorShowsBothPosesAndStandPoints) {
    CScreen screen(160, 120, 32);
    editorColours();
    gSet.lightingOverride = 1;
    COpenCamera camera;
    camera.init(120);
    scenerig::place(camera, CVector(0, 3.0f, -11), CVector(0.0f, 0, 0));
    camera.beginScene(0);
    auto* d = placeAs<CDoor>("CDoor", "Gate", CVector(0, 0, 1));
    d->model.setModelName("question.kfm");
    d->doorType = DOOR_GATE; // rises by param feet
    d->maxParam = 2.0f;
    d->origPos = CVector(0, 0, 1);
    d->setup();
    d->doorState = DOOR_OPENING;
    d->param = 1.0f;
    d->reposition();
    const float height = d->location.y;
    gSit->editing = 1;
    gSit->selectedActor = d;
    EXPECT_EQ(d->render(), 1);
    EXPECT_EQ(d->param, 1.0f);
    EXPECT_EQ(d->location.y, height);
    camera.endScene();
    golden::expectImage("props/door_editor", 160, 120, screen.rgb());
}

TEST_F(PlatformDoorView, ThePlatformsHelpFitsItsCourse) {
    CScreen screen(480, 240, 32);
    gScreen.textWrap = 0;
    gEditorTextColumn = 4;
    CPlatform p;
    EXPECT_EQ(p.showEditorHelp(4), 4 + 11 * 20);
    golden::expectImage("props/platform_help", 480, 240, screen.rgb());
    copyString(p.courseFilename, sizeof p.courseFilename, "line.pth");
    EXPECT_EQ(p.showEditorHelp(4), 4 + 11 * 5);
}

} // namespace
