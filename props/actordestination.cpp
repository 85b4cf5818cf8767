// actordestination.cpp - the actor destination: binding, the in-place test and its event, the
// editor ghost, the property sheet and the stored properties.
#include "props/actordestination.h"

#include <cmath>

#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "props/boxactor.h"
#include "raster/renderer.h"
#include "sets/set.h"

namespace {

constexpr char NO_EVENT[] = "none";
constexpr int WHO_GOES_HERE_SIZE = 256;

} // namespace

CMorvexActor* createCActorDestination() { return new (__FILE__, __LINE__) CActorDestination(); }

// With the flag starting at 1, a destination raises its event on each pass while its actor is in
// place, unless the property sheet or the archive changes that.
CActorDestination::CActorDestination()
    : destActor(nullptr), destClass{}, reached(0), whatEvent{}, persistantEventFlag(1),
      firstFrame(1) {
    copyString(whatEvent, sizeof whatEvent, NO_EVENT);
}

CActorDestination::~CActorDestination() = default;

void CActorDestination::setup() {
    CMorvexActor::setup();
    drawNormal = 0;
    // The ghost is drawn only while editing, so the late pass is requested only then.
    drawLate = gSit->editing ? 1 : 0;
    reached = 0;
    firstFrame = 1;
}

// Tells whether the actor may fill this destination. Without a class, only the actor already bound
// qualifies; with one, an actor of that type is accepted and bound to destActor as a side effect.
// Once the place is reached, everything is refused.
int CActorDestination::acceptsActor(CMorvexActor* actor) {
    if (reached) return 0;
    if (destClass[0] == 0) return actor != nullptr && actor == destActor ? 1 : 0;
    if (!isActorOfType(actor, destClass)) return 0;
    destActor = actor;
    return 1;
}

void CActorDestination::process() {
    CHECK_ACTOR(this);
    const CVector here = position();
    // The search runs only on the first pass after setup, and takes the first match in list order,
    // not the nearest. With an empty destClass it binds nothing, because acceptsActor then
    // compares against a destActor that is still null.
    if (firstFrame && !destActor) {
        for (int32_t i = 0; i < gSet.actors.count; ++i) {
            CMorvexActor* actor = gSet.actors.actors[i];
            if (actor == this) continue;
            if (distanceBetween(actor->position(), here) < DESTINATION_SEARCH_DISTANCE &&
                acceptsActor(actor))
                break;
        }
    }
    if (destActor) {
        CHECK_ACTOR(destActor);
        const CVector at = destActor->position();
        // Each axis is tested separately, so the accepted region is a box around the destination,
        // not a sphere.
        if (std::fabs(at.x - here.x) >= DESTINATION_TOLERANCE ||
            std::fabs(at.y - here.y) >= DESTINATION_TOLERANCE ||
            std::fabs(at.z - here.z) >= DESTINATION_TOLERANCE) {
            // Leaving clears the mark, which lets a later return count as a new arrival.
            reached = 0;
        } else {
            // Flag 1 raises on every pass in place; flag 0 raises only on arrival, and not for an
            // actor already there on the first pass. With flag 0, an actor in place from pass 1
            // that leaves on pass 4 and returns on pass 5 raises the event once, on pass 5.
            const bool raise =
                persistantEventFlag == 1 || (persistantEventFlag == 0 && !reached && !firstFrame);
            if (raise && whatEvent[0] != 0 && !equalFolded(whatEvent, NO_EVENT))
                gEventList.raiseEventList(whatEvent);
            // Set only after the decision above, which needs the value from the previous pass.
            reached = 1;
        }
    }
    firstFrame = 0;
}

int CActorDestination::renderTransparent() {
    CHECK_ACTOR(this);
    if (!gSit->editing || gRenderer->getShadowMode()) return 0;
    // A bound box actor is shown as a ghost of its own model at its current frame; an unbound
    // destination, or one bound to another kind of actor, gets the tinted box below.
    if (destActor && isActorKindOf(destActor, gTypeCBoxActor.hash)) {
        CMorvexActor* cast = actorCast(destActor, gTypeCBoxActor.hash);
        if (!cast) GTFO("CDestActor::renderTransparent - Catch 22");
        CBoxActor* box = static_cast<CBoxActor*>(cast);
        // Leaves before the transform is set, so set and restore stay paired.
        if (!box->model.model) return 0;
        setRenderTransform();
        gRenderer->setShade(DESTINATION_GHOST_SHADE);
        box->model.draw(box->currentFrame, DESTINATION_GHOST_MODE);
        restoreRenderTransform();
        return 1;
    }
    drawTintedBox(255, 0, 0, 128);
    return 1;
}

CBoundingBox3D& CActorDestination::getBoundingBox(CBoundingBox3D& box) {
    // Once bound, the bounds are those of the actor, not of the marker; the fixed box serves only
    // while nothing is bound.
    if (destActor) return destActor->getBoundingBox(box);
    box.minimum = CVector(-1.0f, -0.1f, -1.0f);
    box.maximum = CVector(1.0f, 2.1f, 1.0f);
    return box;
}

int CActorDestination::getCollisionType(SCollisionInfo&) { return 0; }

SActorType* CActorDestination::getActorType() { return &gTypeCActorDestination; }

void CActorDestination::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    // process dereferences destActor on every pass, so the pointer must be dropped when its actor
    // goes. Clearing reached lets acceptsActor take a replacement.
    if (actor != nullptr && destActor == actor) {
        destActor = nullptr;
        reached = 0;
    }
}

void CActorDestination::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addActor("Actor who goes here", &destActor, 1, "CMorvexActor", nullptr);
    list->addRaiseEvent("Event to raise when in place", whatEvent);
    list->addString("Actor class to go here", destClass, ACTOR_DESTINATION_CLASS_SIZE - 1, nullptr);
    list->addBool("Persistant event flag", &persistantEventFlag);
}

void CActorDestination::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCActorDestination;
    // Below version 2 the archive held a string in place of the actor pointer; it goes through a
    // local buffer and is discarded, leaving the destination unbound.
    if (version < 2) {
        char whoGoesHere[WHO_GOES_HERE_SIZE] = {};
        ioString(whoGoesHere, "whoGoesHere");
        destActor = nullptr;
    }
    ioString(whatEvent, "whatEvent");
    // Fields newer than the archive are skipped and keep their present values. A version 3
    // archive, for instance, covers the pointer and the class but leaves the flag alone, which is
    // 1 after construction.
    if (version >= 2) ioActorPointer(&destActor, "destActor");
    if (version >= 3) ioString(destClass, "destClass");
    if (version >= 4) ioInt(&persistantEventFlag, "persistantEventFlag");
}
