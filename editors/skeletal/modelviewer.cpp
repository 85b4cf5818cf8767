// modelviewer.cpp - the deformable model viewer: its frame loop, its keys, the key list, the
// item tester and leaving with the save of a corrected model.
#include "editors/skeletal/modelviewer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "editors/skeletal/s3dexport.h"
#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/backend.h"
#include "raster/capture.h"
#include "raster/keyboardclear.h"
#include "raster/pipeline3d.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/floatmath.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "skeletal/edithelpers.h"
#include "skeletal/freeviewer.h"
#include "skeletal/modelmanager.h"
#include "ui/edkeys.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

// Scan codes of the viewer's keys (the extended-key bit dropped).

constexpr float PI = 3.1415926535f;
constexpr float HOME_DISTANCE = 15.0f;
constexpr int BACKGROUND_COLOUR = 248;
constexpr int AXIS_COLOUR = 255;
constexpr float CROSS_SIZE = 2.0f;
constexpr int REFERENCE_FLAGS = 743;
constexpr int32_t REFERENCE_SHADE = 0x8000;
constexpr float GROUND_HALF = 15.0f;
constexpr int32_t GROUND_UV_LOW = 2 << 16, GROUND_UV_HIGH = 254 << 16; // 16.16 texels
constexpr const char* GROUND_TEXTURE = "MENUCLD2.RAW";
constexpr const char* ITEM_BONE = "bip01 r hand";
constexpr int LINE = 11; // pixels per status line
constexpr int EXPORT_NAME_SIZE = 101; // at most 100 characters typed

// The process-wide reference pose.
SSavedPose gReferencePose;
// Tells whether gReferencePose holds a recorded pose. Both live outside the viewer, so a pose
// recorded in one session can still be shown in the next.
bool gReferenceRecorded = false;

const char* onOff(bool on) { return on ? "ON" : "OFF"; }

CKeyboard& keys() { return *gKeyboard; }

CVector added(const CVector& a, const CVector& b) {
    return CVector(a.x + b.x, a.y + b.y, a.z + b.z);
}

} // namespace

// The one item model, created on the first call. A polyCount of 0 or less means no item is loaded,
// and the drawing, status and key code all test for that.
CKeyFramedModel& viewerItemModel() {
    static CKeyFramedModel item;
    return item;
}

bool viewerHasReferencePose() { return gReferenceRecorded; }
// Clears only the flag; the stored pose stays but is no longer drawn.
void viewerForgetReferencePose() { gReferenceRecorded = false; }

// Only the instance is set here. The model and skeleton pointers come from run, so the other
// methods rely on run having started.
CModelViewer::CModelViewer(CDeformableModelInstance* viewed) : instance(viewed) {}

void viewDeformableModel(CDeformableModelInstance* instance) {
    CModelViewer viewer(instance);
    viewer.run();
}

// Returns the chosen motion's index, or a negative value when there is no motion to choose or the
// list is cancelled. It doesn't change the instance; the caller does.
int32_t chooseMotion(CDeformableModelInstance& instance) {
    CMotionList* list = instance.getMotionList();
    if (!list || list->motionCount < 1) return -1;
    CPickList names;
    for (int32_t i = 0; i < list->motionCount; ++i) names.add(list->motions[i].name);
    return names.run("Select motion", instance.currentMotion, 0);
}

// Loads and frames the model, repeats frame until Escape or program exit, and then calls leave in
// either case.
void CModelViewer::run() {
    // 1. The files read afresh.
    freeAllSkeletons();
    freeAllDeformableModels();
    instance->preCache();
    // These pointers are fetched only after the caches were emptied and filled again, since
    // earlier ones would point into freed models and skeletons.
    model = instance->getModelPtr();
    skeleton = model->getSkeleton();
    // 2. The frame timer.
    gGame->startFrameTimer();
    // 3. The spot view: 15 units away, turned half round, aimed at the middle of the box.
    const CBoundingBox3D& box = instance->bounds;
    spot.homeDistance = HOME_DISTANCE;
    spot.homeHeading = PI;
    spot.targetX = (box.minimum.x + box.maximum.x) * 0.5f;
    spot.targetY = (box.minimum.y + box.maximum.y) * 0.5f;
    spot.targetZ = (box.minimum.z + box.maximum.z) * 0.5f;
    // Copies the home values into the live view, so it has to follow the lines that set them.
    spot.resetToHome(SPOT_ALL);
    // 4. The item's bone, its free viewer, no item model.
    itemBone = skeleton->findBone(ITEM_BONE, 0);
    // A skeleton without that bone falls back to bone 0, because itemBone is used as an array
    // index without further checks.
    if (itemBone < 0) itemBone = 0;
    // Lives as long as the loop, so the item's viewpoint carries over from frame to frame.
    CFreeViewer itemViewer;
    viewerItemModel().freeMemory();
    // 5. Motion 0 at frame 0, lit fully.
    instance->reset();
    // A global setting that outlasts the viewer; leave puts it back to 0.
    gSet.lightingOverride = 1;
    clearKeyboard();
    while (!gQuitting && frame(itemViewer)) {
    }
    leave();
}

// Draws first and handles keys afterwards, so most key changes show in the next frame. Returns
// false once Escape is pressed, without looking at the other keys.
bool CModelViewer::frame(CFreeViewer& itemViewer) {
    drawFrame();
    // 18. Escape leaves.
    if (keys().wasPressed(eScanEscape)) return false;
    // 19. A bias or scale shows at once.
    for (int32_t i = 0; i < skeleton->boneCount; ++i) instance->boneOffsets[i] = model->boneOrigins[i];
    processKeys(itemViewer);
    // 22.
    keys().flush();
    return true;
}

// Steps 2 to 4: motion choice, frame keys and the frame's advance with its movement reports.
void CModelViewer::moveFrame() {
    CMotionList& list = *instance->getMotionList();
    const int32_t motions = list.motionCount;
    if (motions < 1) return;
    // 2. Motion and frame keys (not with Ctrl held).
    if (!keys().isDown(eScanLeftCtrl)) {
        if (keys().isDown(eScanLeftShift)) {
            if (keys().wasPressed(eScanPeriod))
                instance->currentMotion = (instance->currentMotion + 1) % motions;
            // Adding the count before the modulo keeps the result from going negative: with 5
            // motions, stepping back from 0 gives (0 + 5 - 1) % 5 = 4.
            if (keys().wasPressed(eScanComma))
                instance->currentMotion = (instance->currentMotion + motions - 1) % motions;
        } else {
            if (keys().wasPressed(eScanHome)) instance->curFrameNumber = 0.0f;
            if (keys().wasPressed(eScanEnd))
                instance->curFrameNumber = float(instance->getCurrentMotion()->frameCount - 1);
        }
    }
    // 3.
    instance->movement = CVector(0.0f, 0.0f, 0.0f);
    // Left Alt slows both single steps and playback to a third.
    const float step = keys().isDown(eScanLeftAlt) ? 1.0f / 3.0f : 1.0f;
    // The home pose belongs to no frame, so the frame number stands still and the movement stays
    // at the zero just set.
    if (homePose) return;
    // 4.
    const SMotion& m = *instance->getCurrentMotion();
    const float s = float(m.frameStart), n = float(m.frameCount);
    const float exitTo = m.exitForward.toFrameNumber;
    // Frame numbers here count from the start of the motion, while accumulateMovement gets them in
    // the skeleton's whole list. With frameStart 40, a step from 3 to 4 is reported as 43 to 44.
    auto report = [&](float from, float to) { instance->accumulateMovement(s + from, s + to, 1.0f); };
    float f = instance->curFrameNumber;
    if (paused) {
        if (keys().wasPressed(eScanPeriod)) {
            const float f0 = f;
            f = f0 + step;
            // A step past the end is reported only up to the last frame; the fold at the bottom
            // then picks the frame to show.
            report(f0, f < n ? f : n);
        }
        if (keys().wasPressed(eScanComma)) {
            const float f0 = f;
            f = f0 - step;
            // A backward step is reported as forward spans and negated afterwards. With 10 frames,
            // stepping back 1 from 0.5 gives -0.5: the spans 0 to 0.5 and 9.5 to 10 are reported,
            // and the frame ends up at 9.5.
            report(f > 0.0f ? f : 0.0f, f0);
            if (f < 0.0f) report(n + f, n);
            instance->movement = CVector(-instance->movement.x, -instance->movement.y,
                                         -instance->movement.z);
        }
    } else {
        // Start of the stretch not yet reported. Without loop mode, 10 frames and an advance from
        // 9.5 to 10.5 report 9.5 to 10, then 0 to 0.5, so no root movement is lost at the wrap. In
        // loop mode the final report covers an empty span.
        float restart = f;
        f += gGame->getFrameTime() * m.fps * step;
        while (f > n) {
            report(restart, n);
            if (loopMode) {
                f = exitTo;
                restart = f;
                break; // one wrap ends at the loop-back frame
            }
            f -= n;
            restart = 0.0f;
        }
        report(restart, f);
    }
    while (f < 0.0f) f += n;
    // Catches a frame that lands exactly on the count, which the loop above lets through, and a
    // paused step that went beyond it.
    if (f >= n) f = loopMode ? exitTo : 0.0f;
    instance->curFrameNumber = f;
    // With canceled motion in use the model travels by its root movement; otherwise it stays where
    // it is until O sends it back to the origin.
    if (useCanceled) accumulated = added(accumulated, instance->movement);
}

// Draws one frame in a fixed order: camera, frame advance, pose, model, item, reference pose, then
// the helpers and the status text. Later steps reuse what earlier ones left behind, such as the
// bone transforms and the projected vertices.
void CModelViewer::drawFrame() {
    CMorvexRenderer& renderer = *gRenderer;
    // 1.
    fillRect(0, 0, gScreen.width - 1, gScreen.height - 1, BACKGROUND_COLOUR);
    gRaster.polygonCount = 0;
    clearZRows();
    spot.setCamera();
    moveFrame();
    // 5. The selected part wraps.
    if (selectedPart >= model->partCount) selectedPart = 0;
    if (selectedPart < 0) selectedPart = model->partCount > 0 ? model->partCount - 1 : 0;
    // 6.
    renderer.translate(accumulated);
    pixelHeight = int32_t(instance->bounds.getScreenHeight());
    // 7.
    if (homePose) {
        // Sets the bones without a motion, so the matrices must be computed here in place of
        // updatePose.
        instance->resetPose();
        instance->computeBoneMatrices();
    } else {
        instance->updatePose();
    }
    // 8.
    if (partMode != 0)
        for (int32_t p = 0; p < model->partCount && p < INSTANCE_PARTS; ++p)
            instance->partVisible[p] = (partMode == 1) == (p == selectedPart) ? 3 : 0;
    instance->clearPartFlags();
    // Only the selected part shows the chosen texture set. The test guards the instance's fixed
    // array against a model with more parts than it holds.
    if (selectedPart < INSTANCE_PARTS) instance->partTextureSet[selectedPart] = textureSet;
    // 9.
    renderer.beginCapture(0);
    // Bone modes 0 and 1 draw the skin; 2 to 4 leave just the skeleton.
    if (boneMode < 2) instance->draw(lod, -1, 1, 0);
    renderer.flushCapture();
    // Undoes the part mode once the model is drawn, so the reference pose below appears with all
    // its parts.
    instance->markAllPartsVisible();
    // 10.
    if (labelVertices && boneMode < 2 && instance->pointsLOD >= 0)
        for (int32_t i = 0; i < model->vertexCount[instance->pointsLOD]; ++i) {
            // The pool still holds the vertices of the model just drawn, so the labels must come
            // before the item, the reference pose or the ground is drawn. Screen positions are
            // 16.16 fixed point, and the shift gives whole pixels.
            const SVertex48& v = gVertexPool[i];
            if (v.screenX >= 0) printAt(v.screenX >> 16, v.screenY >> 16, "%d", i);
        }
    // 11.
    drawItem();
    // 12.
    if (referenceShown && gReferenceRecorded) {
        // The reference pose is drawn with the same instance, so the current pose is put aside and
        // restored; otherwise the skeleton overlay would show the reference.
        SSavedPose current;
        instance->savePose(current);
        instance->restorePose(gReferencePose);
        renderer.beginCapture(1);
        renderer.setShade(REFERENCE_SHADE);
        instance->draw(-1, REFERENCE_FLAGS, 1, 0);
        renderer.flushCapture();
        instance->restorePose(current);
    }
    // 13.
    if (keys().wasPressed(eScanF4)) {
        // Saved at this point, the picture holds the model, labels, item and reference pose, but
        // not the ground, bones, cross or status text drawn below.
        char name[32];
        std::snprintf(name, sizeof name, "zyr%d.pcx", ++screenshotCount);
        saveScreenPCX(name);
    }
    // 14.
    if (groundPlane) drawGround();
    // 15.
    if (boneMode >= 1) {
        // Mode 1 lays the skeleton over the skin, 2 shows it alone, 3 changes the last argument
        // from 1 to 3, and 4 adds the bone names.
        instance->drawSkeleton(gEdColours.messageText, boneMode <= 2 ? 1 : 3);
        if (boneMode == 4) instance->drawBoneNames();
    }
    // 16.
    if (interactiveBias)
        gEdTools->drawCross3D(CROSS_SIZE, gEdTools->pointerColour());
    else if (axisCross)
        gEdTools->drawCross3D(CROSS_SIZE, AXIS_COLOUR);
    // 17.
    drawStatus();
    pagePresent();
    // Measured after the page is shown, so the next moveFrame and bias step advance by the time of
    // a whole frame.
    gGame->updateFrameTime();
}

// Draws one textured square, 30 units on a side, at height 0. The opposite of the travelled
// distance cancels the renderer's shift, so the model walks across the plane rather than carrying
// it along.
void CModelViewer::drawGround() const {
    CMorvexRenderer& renderer = *gRenderer;
    const CVector back(-accumulated.x, -accumulated.y, -accumulated.z);
    renderer.pushTransform(CVector(0.0f, 0.0f, 0.0f), &back);
    // Filled in once, on the first draw, and kept for later frames and viewers.
    static STextureRef ground = [] {
        STextureRef ref{};
        ref.type = TEXTURE_REF_TYPE;
        copyString(ref.name, TEXTURE_NAME_SIZE, GROUND_TEXTURE);
        return ref;
    }();
    // Corner positions are in 1/256 units: 15 becomes 3840.
    const int32_t half = int32_t(GROUND_HALF * 256.0f);
    const int32_t corners[4][3] = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    const int32_t uv[4][2] = {{GROUND_UV_LOW, GROUND_UV_LOW},
                              {GROUND_UV_HIGH, GROUND_UV_LOW},
                              {GROUND_UV_HIGH, GROUND_UV_HIGH},
                              {GROUND_UV_LOW, GROUND_UV_HIGH}};
    // A face record is a header followed by four corners, each FACE_TEX_STRIDE entries apart and
    // starting with a vertex index, u and v.
    int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE] = {};
    face[FACE_COUNT] = 4;
    face[FACE_NORMAL_B] = 65535; // facing up
    for (int i = 0; i < 4; ++i) {
        // Puts corner i into vertex slot i, the index stored in the record below. This overwrites
        // the model's vertices there, which are no longer needed by now.
        transformByMatrix(i, corners[i]);
        face[FACE_CORNERS + i * FACE_TEX_STRIDE] = i;
        face[FACE_CORNERS + i * FACE_TEX_STRIDE + 1] = uv[i][0];
        face[FACE_CORNERS + i * FACE_TEX_STRIDE + 2] = uv[i][1];
    }
    renderer.texture(&ground);
    renderer.setColor(255, 0, 255);
    // Without face culling the plane can also be seen from below.
    renderer.setFaceCulling(0);
    renderer.setScreenCulling(0);
    renderer.drawUnlitTexturedFace(face);
    renderer.popTransform();
}

// Draws the item attached to its bone; does nothing when no item is loaded.
void CModelViewer::drawItem() const {
    CKeyFramedModel& item = viewerItemModel();
    if (item.polyCount <= 0) return;
    CXform placed;
    placed.set(itemPosition, itemOrient);
    // The item's own placement comes first and the bone's transform second, so the position and
    // orientation are in the bone's space and follow the hand through the motion.
    const CXform xform = CXform::multiply(placed, instance->boneTransforms[itemBone]);
    CVector angles;
    xform.getAngles(angles);
    const CVector at = xform.getTranslation();
    gRenderer->pushTransform(angles, &at);
    item.draw(0, nullptr, -1);
    gRenderer->popTransform();
}

// Prints the frame rate, motion, toggles, part, LOD and item placement. It runs after drawFrame
// has wrapped selectedPart, which is why that serves as an index unchecked.
void CModelViewer::drawStatus() const {
    const float frameTime = gGame->getFrameTime();
    // A frame time of 0, possible before two frames have been timed, prints a rate of 0 instead of
    // dividing by it.
    printAt(0, gScreen.height - LINE, "%f, %d", frameTime > 0.0f ? 1.0 / double(frameTime) : 0.0,
            gRaster.polygonCount);
    const CMotionList* list = instance->getMotionList();
    if (list && list->motionCount > 0) {
        printAt(0, LINE, " %s %7.2f ", instance->getCurrentMotion()->name,
                double(instance->curFrameNumber));
        printAt(0, 2 * LINE, " Zone: %5.2f ", double(instance->getFramePosition()));
    }
    printAt(0, 3 * LINE, " [L] Loop mode: %s ", onOff(loopMode));
    printAt(0, 4 * LINE, " [C] Use canceled: %s ", onOff(useCanceled));
    if (model->partCount > 0) {
        const CDeformableModel::SPart& part = model->partList[selectedPart];
        // A part may have no valid dominant bone; its name then prints empty.
        const int32_t bone = part.dominantBone;
        const char* boneName =
            bone >= 0 && bone < skeleton->boneCount ? skeleton->boneList[bone].name : "";
        printAt(0, 5 * LINE, " Selected part: %d \"%s\" Dominant bone: \"%s\"", selectedPart,
                part.name, boneName);
    }
    printAt(0, 6 * LINE, " F1 for key list ");
    // The LOD last skinned, which can differ from the chosen one when that is -1 for automatic.
    // Negative means none yet, and then 0 polygons are shown.
    const int32_t shown = instance->pointsLOD;
    printAt(0, 7 * LINE, " LOD: %d PixHeight: %d Polys %d", shown, pixelHeight,
            shown >= 0 ? model->triCount[shown] : 0);
    printAt(0, 8 * LINE, " Current texture set: %d", textureSet);
    if (viewerItemModel().polyCount > 0) {
        printAt(0, 9 * LINE, " Item pos: X: %5.3f Y: %5.3f Z: %5.3f", double(itemPosition.x),
                double(itemPosition.y), double(itemPosition.z));
        // Orientation keeps P in x, H in y and B in z, while the text reads P, B, H; hence z is
        // printed before y.
        printAt(0, 10 * LINE, " Item orient: P: %5.3f B: %5.3f H: %5.3f", double(itemOrient.x),
                double(itemOrient.z), double(itemOrient.y));
    }
}

// First one of three ways of moving takes the movement keys: the item with Ctrl held while paused,
// the model during interactive bias, or else the camera. The single-press keys are then tested one
// after another.
void CModelViewer::processKeys(CFreeViewer& itemViewer) {
    CKeyboard& k = keys();
    const bool shift = k.isDown(eScanLeftShift), ctrl = k.isDown(eScanLeftCtrl);
    // 20. Camera, item and bias movement.
    if (viewerItemModel().polyCount > 0 && ctrl && paused) {
        // The item goes where the free viewer stands. Bone-to-world times world-to-view gives
        // bone-to-view, and the inverse translation of that is the viewer's position in the bone's
        // space, just what drawItem expects.
        itemViewer.update();
        CXform view;
        view.setView(CVector(itemViewer.x, itemViewer.y, itemViewer.z),
                     CVector(itemViewer.pitch, itemViewer.heading, itemViewer.roll));
        const CXform relative = CXform::multiply(instance->boneTransforms[itemBone], view);
        itemPosition = relative.getInverseTranslation();
        relative.getViewAngles(itemOrient);
    } else if (interactiveBias) {
        // The camera may still turn and zoom but not pan, as the bias keys below move the model
        // instead.
        spot.processKeys(SPOT_ALL & ~SPOT_PAN);
        // Speed is 2 units a second, 6 with Shift and 0.1 with Alt; both together give 0.3.
        // Scaling by the frame time keeps it the same at any frame rate.
        float biasStep = gGame->getFrameTime() * 2.0f;
        if (shift) biasStep *= 3.0f;
        if (k.isDown(eScanLeftAlt)) biasStep *= 0.05f;
        CVector offset(0.0f, 0.0f, 0.0f);
        if (k.isDown(eScanQ)) offset.y += biasStep;
        if (k.isDown(eScanA)) offset.y -= biasStep;
        if (k.isDown(eScanRight)) offset.x += biasStep;
        if (k.isDown(eScanLeft)) offset.x -= biasStep;
        if (k.isDown(eScanUp)) offset.z += biasStep;
        if (k.isDown(eScanDown)) offset.z -= biasStep;
        // Only a real shift marks the model as biased, so that leave doesn't offer to save an
        // unchanged one.
        if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) {
            model->bias(offset);
            biased = true;
        }
    } else {
        spot.processKeys(SPOT_ALL);
    }

    // 21. The other keys, in the order of the key table.
    if (k.wasPressed(eScanF1)) keyList();
    if (k.wasPressed(eScanB)) {
        // Ctrl is tested before Shift, so holding both toggles interactive bias. Plain B steps
        // through the five bone modes that drawFrame tells apart.
        if (ctrl) {
            interactiveBias = !interactiveBias;
        } else if (shift) {
            CVector offset(0.0f, 0.0f, 0.0f);
            if (gEdTools->inputVector("Bias model x,y,z", &offset, 0) &&
                (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f)) {
                model->bias(offset);
                biased = true;
            }
        } else {
            boneMode = (boneMode + 1) % 5;
        }
    }
    // Acts for as long as the key is held, unlike the toggles below.
    if (k.isDown(eScanO)) accumulated = CVector(0.0f, 0.0f, 0.0f);
    if (k.wasPressed(eScanP)) paused = !paused;
    if (k.wasPressed(eScanL)) loopMode = !loopMode;
    if (k.wasPressed(eScanG)) groundPlane = !groundPlane;
    if (k.wasPressed(eScanC)) useCanceled = !useCanceled;
    if (k.wasPressed(eScan1)) axisCross = !axisCross;
    if (k.wasPressed(eScanV)) labelVertices = !labelVertices;
    // Without Ctrl the part mode cycles: 0 shows all parts, 1 only the selected one, and 2 all but
    // the selected one.
    if (k.wasPressed(eScanS)) {
        if (ctrl)
            scaleModel();
        else
            partMode = (partMode + 1) % 3;
    }
    CMotionList* list = instance->getMotionList();
    // Guards the three keys below, which would otherwise look up a motion in a missing or empty
    // list.
    const bool hasMotions = list && list->motionCount > 0;
    // The limit is the frame count itself, one past the last frame; moveFrame folds that value
    // back when it next advances.
    if (k.wasPressed(eScanF) && hasMotions)
        gEdTools->inputFloat("Enter frame number", &instance->curFrameNumber, 1, 0.0f,
                             float(instance->getCurrentMotion()->frameCount), 1);
    if (k.wasPressed(eScanM) && hasMotions) {
        const int32_t choice = chooseMotion(*instance);
        if (choice >= 0) instance->currentMotion = choice;
    }
    if (k.wasPressed(eScanT) && hasMotions) {
        SMotion& m = *instance->getCurrentMotion();
        const int32_t exitMotion = m.exitForward.toMotionNumber;
        // The exit motion's number is checked before it serves as an index. Its frame count sets
        // the upper limit, since the frame entered lies in that motion.
        if (exitMotion >= 0 && exitMotion < list->motionCount) {
            int value = int(m.exitForward.toFrameNumber);
            if (gEdTools->inputInt("Enter exit forward to frame number", &value, 1, 0,
                                   list->motions[exitMotion].frameCount - 1, 1))
                m.exitForward.toFrameNumber = float(value);
        }
    }
    if (k.wasPressed(eScanX)) gEdTools->inputInt("Select texture set", &textureSet, 1, 0, 4, 1);
    if (k.wasPressed(eScanD)) {
        char prompt[80];
        std::snprintf(prompt, sizeof prompt, "Select LOD (0..%d), or -1 for auto-LOD",
                      model->lodCount - 1);
        // -1 leaves the choice of LOD to draw; other values go up to the last LOD the model has.
        gEdTools->inputInt(prompt, &lod, 1, -1, model->lodCount - 1, 1);
    }
    if (k.wasPressed(eScanH)) homePose = !homePose;
    // Lists each bone with its part, separated by a tab, or with nothing when it has none. The
    // list only informs, so its result is ignored.
    if (k.wasPressed(eScanZ)) {
        CPickList bones;
        for (int32_t b = 0; b < skeleton->boneCount; ++b) {
            const int32_t part = model->getPartForBone(b);
            char line[2 * BONE_NAME_SIZE + 8];
            std::snprintf(line, sizeof line, "%s\t%s", skeleton->boneList[b].name,
                          part >= 0 && part < model->partCount ? model->partList[part].name : "");
            bones.add(line);
        }
        bones.run("Part for bone info", 0, 0);
    }
    // May leave the valid range for a moment; the next drawFrame wraps it.
    if (k.wasPressed(eScanTab)) selectedPart += shift ? -1 : 1;
    if (k.wasPressed(eScanI)) itemTester();
    if (k.wasPressed(eScanE)) {
        char path[MAX_PATH_SIZE] = {};
        if (gEdTools->inputString("Enter .S3D filename to save model", path, EXPORT_NAME_SIZE,
                                  0)) {
            addDefaultExtension(path, "s3d");
            exportInstanceToS3D(instance, path);
        }
    }
    if (k.wasPressed(eScanR)) {
        // Shift+R records the current pose over any earlier one and shows it at once. Plain R only
        // toggles the display and needs a recorded pose.
        if (shift) {
            instance->savePose(gReferencePose);
            gReferenceRecorded = true;
            referenceShown = true;
        } else if (!gReferenceRecorded) {
            gEdTools->error("No reference pose recorded.\n(Press Shift+R to record a refernece "
                            "pose)");
        } else {
            referenceShown = !referenceShown;
        }
    }
}

// Shows the model's size in its current pose and asks for a factor. LOD 0 is skinned first because
// the box is built from the instance's points.
void CModelViewer::scaleModel() {
    instance->deformVerticies(0);
    CBoundingBox3D box;
    // An empty model still passes a count of 1, so the box call never gets 0 points, and the
    // result is then cleared.
    box.setFromPoints(model->vertexCount[0] > 0 ? model->vertexCount[0] : 1, instance->pointList);
    if (model->vertexCount[0] <= 0) box.clear();
    char prompt[EDTOOLS_MESSAGE_SIZE];
    std::snprintf(prompt, sizeof prompt,
                  "Current dimensions:\nX: %7.3f .. %7.3f : %7.3f\nY: %7.3f .. %7.3f : "
                  "%7.3f\nZ: %7.3f .. %7.3f : %7.3f\n\nEnter scale factor",
                  double(box.minimum.x), double(box.maximum.x),
                  double(box.maximum.x - box.minimum.x), double(box.minimum.y),
                  double(box.maximum.y), double(box.maximum.y - box.minimum.y),
                  double(box.minimum.z), double(box.maximum.z),
                  double(box.maximum.z - box.minimum.z));
    float factor = 1.0f;
    // The lower limit rules out 0 and negative factors, which would flatten or mirror the model. A
    // factor of 1 changes nothing and doesn't mark the model for saving.
    if (gEdTools->inputFloat(prompt, &factor, 1, 0.0001f, 1000000.0f, 1) && factor != 1.0f) {
        model->scale(factor);
        scaled = true;
    }
}

// Fills the screen with the key table and waits for a key.
void CModelViewer::keyList() const {
    struct SRow {
        int row;
        const char* key;
        const char* text;
    };
    // The row number gives the height, so the gaps at 16, 21, 25, 29 and 32 leave blank lines
    // between groups. Row 35 starts at pixel 385.
    static const SRow ROWS[] = {
        {1, "P", "Pause/Unpause"},
        {2, "G", "Toggle ground plane"},
        {3, "C", "Toggle use canceled motion"},
        {4, "O", "Move model back to the origin"},
        {5, "B", "Toggle bones"},
        {6, "D", "Choose LOD"},
        {7, "X", "Choose Texture set"},
        {8, "H", "Toggle home pose"},
        {9, "V", "Toggle label vertices"},
        {10, "1", "Toggle Axis (Hey, I ran out of keys!)"},
        {11, "CTRL-B", "Begin/end interactive bias"},
        {12, "SHIFT-B", "Enter exact bias value"},
        {13, "R", "Toggle reference pose"},
        {14, "SHIFT-R", "Record reference pose"},
        {15, "CTRL-S", "Scale model"},
        {17, "<", "Previous frame (in pause mode)"},
        {18, ">", "Next frame (in pause mode)"},
        {19, "F", "Go to a specific frame number"},
        {20, "HOME", "Go to the first frame of this motion"},
        {22, "SHIFT+<", "Previous motion"},
        {23, "SHIFT+>", "Next motion"},
        {24, "M", "Select motion from list"},
        {26, "TAB", "Next part"},
        {27, "SHIFT-TAB", "Prev part"},
        {28, "S", "Cycle part mode"},
        {30, "L", "Toggle loop mode"},
        {31, "T", "Change loop back frame number (temp change only)"},
        {33, "I", "Item tester (help place items in hands, etc)"},
        {34, "Z", "Show some useful info"},
        {35, "E", "Export to S3D"},
    };
    clearFrameBuffer();
    for (const SRow& r : ROWS) {
        drawStringAt(7, LINE * r.row, r.key);
        drawStringAt(105, LINE * r.row, r.text);
    }
    pagePresent();
    // Cleared before the wait so that the F1 press doesn't close the list at once, and afterwards
    // so that the closing key doesn't act in the viewer.
    clearKeyboard();
    getKey();
    clearKeyboard();
}

// Repeats its menu until Escape, so several values can be set in a row. Changes go straight into
// the item's placement, with no undo.
void CModelViewer::itemTester() {
    CKeyFramedModel& item = viewerItemModel();
    for (;;) {
        // Without an item there is nothing to list, so choice 0 leads directly to picking a model.
        int choice = 0;
        if (item.polyCount > 0) {
            CPickList list;
            char line[EDTOOLS_MESSAGE_SIZE];
            std::snprintf(line, sizeof line, "Model:\t%.200s", item.name);
            list.add(line);
            std::snprintf(line, sizeof line, "Bone:\t%s", skeleton->boneList[itemBone].name);
            list.add(line);
            std::snprintf(line, sizeof line, "Pos: %5.3f %5.3f %5.3f", double(itemPosition.x),
                          double(itemPosition.y), double(itemPosition.z));
            list.add(line);
            std::snprintf(line, sizeof line, "Orient: %5.3f %5.3f %5.3f", double(itemOrient.x),
                          double(itemOrient.z), double(itemOrient.y));
            list.add(line);
            list.add("Paste position/orientation from clipboard");
            list.add("Copy position/orientation to clipboard");
            choice = list.run("Item tester", 0, 0);
            if (choice < 0) return;
        }
        switch (choice) {
        case 0: {
            char name[MAX_PATH_SIZE] = {};
            std::string failure;
            if (gEdTools->chooseFile("Select model to position", "models", "*.kfm", name, 0)) {
                if (!item.tryLoad(name, &failure)) gEdTools->error("%s", failure.c_str());
            }
            // Still no item after a cancelled or failed load: leaving here prevents an endless run
            // of file boxes.
            if (item.polyCount <= 0) return;
            break;
        }
        case 1: {
            CPickList bones;
            for (int32_t b = 0; b < skeleton->boneCount; ++b) bones.add(skeleton->boneList[b].name);
            // Cancelling gives a negative index and keeps the current bone.
            const int bone = bones.run("Select bone", itemBone, 0);
            if (bone >= 0) itemBone = bone;
            break;
        }
        case 2:
            gEdTools->inputVector("Edit item pos", &itemPosition, 1);
            break;
        case 3: {
            // The user edits P, B, H while the item stores P, H, B, so the last two are swapped
            // here and swapped back afterwards.
            CVector pbh(itemOrient.x, itemOrient.z, itemOrient.y);
            if (gEdTools->inputVector("Edit item orient (P,B,H)", &pbh, 1))
                itemOrient = CVector(pbh.x, pbh.z, pbh.y);
            break;
        }
        case 4: {
            const char* text = gEdTools->getClipboardText();
            float values[6] = {};
            int found = 0;
            // Tries to read a number at each position and skips one character where none starts,
            // so labels, brackets and commas don't matter. From "CVector(1,2,3), makePBH(4,5,6)"
            // it collects 1 to 6.
            while (*text && found < 6) {
                int used = 0;
                if (std::sscanf(text, "%f%n", &values[found], &used) == 1 && used > 0) {
                    ++found;
                    text += used;
                } else {
                    ++text;
                }
            }
            // With fewer than six numbers the placement stays untouched.
            if (found != 6) {
                gEdTools->error("Couldn't parse clipboard text.");
                break;
            }
            if (gEdTools->confirm("Import these values:\nX: %g\nY: %g\nZ: %g\nP: %g\nB: %g\nH: "
                                  "%g\n",
                                  double(values[0]), double(values[1]), double(values[2]),
                                  double(values[3]), double(values[4]), double(values[5]))) {
                itemPosition = CVector(values[0], values[1], values[2]);
                // The clipboard order is P, B, H, so angles 4, 5, 6 are stored as (4, 6, 5).
                itemOrient = CVector(values[3], values[5], values[4]);
            }
            break;
        }
        case 5: {
            char text[EDTOOLS_MESSAGE_SIZE];
            // Written so that the paste choice above can read it back, with the angles as P, B, H;
            // %g keeps six significant digits.
            std::snprintf(text, sizeof text, "CVector(%g,%g,%g), makePBH(%g,%g,%g)",
                          double(itemPosition.x), double(itemPosition.y), double(itemPosition.z),
                          double(itemOrient.x), double(itemOrient.z), double(itemOrient.y));
            gEdTools->setClipboardText(text);
            gEdTools->message("Copied text to clipboard:\n\n%s", text);
            break;
        }
        default:
            break;
        }
    }
}

// Offers to save only when a bias or scale changed the model, then undoes what run set up
// globally. A cancelled or failed save doesn't keep the viewer open.
void CModelViewer::leave() {
    if ((biased || scaled) &&
        gEdTools->askYesNo("You biased/scaled the model.  Save model before exiting viewer?")) {
        char name[EDTOOLS_FILENAME_SIZE];
        // The model's present name is offered as the default, so accepting it writes to the same
        // name.
        copyString(name, sizeof name, model->name);
        if (gEdTools->inputFilename("Enter .DFM filename", "models", "dfm", name, 1)) {
            std::string failure;
            if (!model->trySave(name, &failure)) gEdTools->error("%s", failure.c_str());
        }
    }
    gSet.lightingOverride = 0;
    viewerItemModel().freeMemory();
}
