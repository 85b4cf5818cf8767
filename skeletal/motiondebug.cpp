// motiondebug.cpp - the motion controller's debug text above its actor.
#include <cstdio>

#include "actors/actor.h"
#include "foundation/strutil.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/floatmath.h"
#include "skeletal/motioncontroller.h"

// Projects the centre top of the actor's box to the screen and hangs three text lines from that
// one point, giving up before any drawing when the projection fails.
void CMotionController::drawDebugText(CMorvexActor* actor) const {
    if (!gMotionDebugFlag || gRenderer->getShadowMode()) return;
    CBoundingBox3D box;
    actor->getBoundingBox(box);
    const int32_t anchor[3] = {0, fixedUnitsOf(box.maximum.y), 0};
    SVertex48 vertex{};
    projectPoint(&vertex, anchor);
    // Off the view, screenX holds the outcode with bit 31 set: negative as well.
    if (vertex.screenX < 0) return;
    const int x = (vertex.screenX >> 16) - 35;
    const int y = (vertex.screenY >> 16) - 33;
    drawString(actor->name, x, y);
    const SMotion& motion = *getCurrentMotion();
    char line[96];
    // The test against 0 must come first, since -1 would index before stateNames.
    if (desiredState >= 0 && desiredState != motion.state)
        std::snprintf(line, sizeof line, "%s -> %s", getStateName(),
                      motionList->stateNames[desiredState]);
    else
        copyString(line, sizeof line, getStateName());
    drawString(line, x, y + 11);
    std::snprintf(line, sizeof line, "%s : %5.2f", motion.name, double(curFrameNumber));
    drawString(line, x, y + 22);
}
