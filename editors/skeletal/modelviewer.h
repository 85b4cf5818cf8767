// modelviewer.h - the deformable model viewer of the skeleton editor: one instance playing the
// motions of its skeleton over a ground square, with frame stepping, motion and part choices,
// bone and LOD displays, a reference pose, an item hung on a bone, corrections of the model's
// position (bias) and size (scale), the S3D export and the save of the corrected model. It runs
// its own frame loop (one frame per pass, timed by the game's frame timer) until Escape.
//
// The reference pose and the item model are process-wide: they outlive one view (the item
// model is emptied when a view starts and ends). While the viewer runs the set's
// lightingOverride is 1. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"
#include "ui/spotview.h"

class CDeformableModel;
class CDeformableModelInstance;
class CFreeViewer;
class CKeyFramedModel;
class CSkeleton;

// The viewer's state for one view; viewDeformableModel makes one and runs it. The fields are
// public so that the tests can see what the keys did.
class CModelViewer {
public:
    explicit CModelViewer(CDeformableModelInstance* instance);

    // Entry, frames until Escape (or the program quits), leaving.
    void run();

    CDeformableModelInstance* instance;
    CDeformableModel* model = nullptr;
    CSkeleton* skeleton = nullptr;
    CSpotView spot;
    bool paused = false;
    bool loopMode = false;
    bool useCanceled = false;
    CVector accumulated{0, 0, 0}; // the canceled movement played while useCanceled is on
    bool groundPlane = true;
    bool axisCross = false;
    bool labelVertices = false;
    bool homePose = false;
    int32_t boneMode = 0;     // 0 model; 1 model and bones; 2 bones; 3 bones and crosses; 4 names
    int32_t partMode = 0;     // 0 all parts; 1 only the selected; 2 all but the selected
    int32_t selectedPart = 0; // wrapped into the parts at the start of each frame
    int32_t textureSet = 0;
    int32_t lod = -1;                 // -1 chooses by size
    bool referenceShown = false;
    bool interactiveBias = false;
    bool biased = false, scaled = false;
    int32_t itemBone = 0;
    CVector itemPosition{0, 0, 0};
    CVector itemOrient{0, 0, 0}; // x pitch, y heading, z bank
    int32_t screenshotCount = 0;
    int32_t pixelHeight = 0; // the instance box's projected height in this frame

private:
    // One frame: drawing, then the keys; false when Escape was pressed.
    bool frame(CFreeViewer& itemViewer);
    void moveFrame();
    void drawFrame();
    void drawGround() const;
    void drawItem() const;
    void drawStatus() const;
    void processKeys(CFreeViewer& itemViewer);
    void keyList() const;
    void itemTester();
    void scaleModel();
    void leave();
};

// Views the instance (its model name set) until the user leaves.
void viewDeformableModel(CDeformableModelInstance* instance);
// The motion the user picks from the instance's motion list ("Select motion", the current one
// marked): its index, or -1 when cancelled or the instance has no motions.
int32_t chooseMotion(CDeformableModelInstance& instance);

// The process-wide item model shown in a hand (constructed at first use).
CKeyFramedModel& viewerItemModel();
// True once a reference pose was recorded (Shift + R) in this process.
bool viewerHasReferencePose();
// Forgets the recorded reference pose (tests start from none).
void viewerForgetReferencePose();
