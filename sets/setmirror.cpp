// setmirror.cpp - the set's mirrors: the list of glass mirrors whose box shows, and the mirror
// pass that draws the scene reflected through one of them.
#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "foundation/gtfo.h"
#include "props/glass.h"
#include "raster/renderer.h"
#include "scene/camera.h"
#include "sets/set.h"

namespace {
// The renderer camera (position, angles, zoom and the view they give) saved by beginMirror.
int32_t sSavedView[CMorvexRenderer::VIEW_STATE_WORDS];
// There is a single saved view, so a beginMirror must be closed by endMirror before the next one;
// nested calls would overwrite the direct view.
float sSavedZoom = DEFAULT_LENS;
} // namespace

void CMorvexSet::buildMirrorList() {
    mirrorCount = 0;
    for (int32_t i = 0; i < actors.count; ++i) {
        CMorvexActor* actor = actors.actors[i];
        if (!isActorKindOf(actor, gTypeCGlass.hash)) continue;
        if (!static_cast<CGlass*>(actor)->mirror) continue;
        // The box is measured under the render transform, which has to be undone on both outcomes,
        // hence the restore before the visibility test leaves the loop.
        actor->setRenderTransform();
        CBoundingBox3D local;
        actor->getBoundingBox(local);
        CBoundingBox3D world;
        world.clear();
        // All eight corners are placed because a turned box needs a larger upright box around it:
        // a 2 by 2 square turned 45 degrees spans about 2.83.
        for (int c = 0; c < 8; ++c) {
            CVector corner, placed;
            local.getCorner(corner, c);
            world.addPoint(actor->localToWorld(placed, corner));
        }
        const bool visible = world.isVisible();
        actor->restoreRenderTransform();
        if (!visible) continue;
        // The list stops at MAX_MIRRORS - 1 entries. Mirror i draws in view slot i + 1, and slot 0
        // is the direct view.
        if (mirrorCount >= MAX_MIRRORS - 1) GTFO("CMorvexSet::buildMirrorList - Too many mirrors");
        mirrors[mirrorCount++] = actor;
    }
}

// The index must be below mirrorCount. The reflected camera is set first, then stored under the
// mirror's slot.
void CMorvexSet::beginMirror(int32_t index) {
    CGlass* glass = static_cast<CGlass*>(mirrors[index]);
    gRenderer->saveViewState(sSavedView);
    sSavedZoom = gRenderer->getZoom();
    CVector position, angles;
    gRenderer->getCameraPosition(position);
    gRenderer->getCameraAngles(angles);
    mirrorReflectPoint(glass, position);
    mirrorReflectPointDir(glass, angles);
    gRenderer->setCameraPosition(position);
    gRenderer->setCameraAngles(angles);
    gRenderer->setMirrored(1);
    if (gCurrentCamera != nullptr) gCurrentCamera->storeViewSlot(index + 1);
    gRenderer->setViewSlot(index + 1);
    currentMirror = glass;
}

void CMorvexSet::endMirror() {
    gRenderer->setZoom(sSavedZoom);
    gRenderer->restoreViewState(sSavedView);
    gRenderer->setMirrored(0);
    gRenderer->setViewSlot(0);
    currentMirror = nullptr;
}
