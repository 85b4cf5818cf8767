// hiram.cpp - CHiram: his death scene on a condition (the pane "GlassHiram" broken once) and his
// removal on his motion's event.
#include "characters/hiram.h"

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "props/glass.h"

CMorvexActor* createCHiram() { return new (__FILE__, __LINE__) CHiram(); }

CHiram::CHiram() : deathEvent{} {
    modelInstance.setModelName("hiram.dfm");
    copyString(deathEvent, sizeof deathEvent, "killHiram");
}

CHiram::~CHiram() = default;

SActorType* CHiram::getActorType() { return &gTypeCHiram; }

void CHiram::setup() {
    CNPC::setup();
    gestureBranchRoot = 0;
}

void CHiram::addFilesToExtractList(std::FILE*) {}

void CHiram::buildPropertyList(CActorPropertyList* list) {
    CNPC::buildPropertyList(list);
    list->addCondition("deathEvent", deathEvent);
}

void CHiram::process() {
    const float dt = gFrameSeconds;
    // 1.
    if (!updateTimers(dt)) return;
    // The model is tested before its motion list is asked for. Everything below that reads the
    // motion depends on this flag, so without a motion he neither dies nor breaks the pane.
    const bool animated = hasModel() && modelInstance.getMotionList();
    // 2. The death scene, once.
    const int32_t state = animated ? modelInstance.getCurrentMotion()->state : -1;
    // While the death state is current this test fails before the condition is asked, so a
    // condition that stays true does not restart the scene.
    if (animated && state != HIRAM_STATE_DEATH && gEventList.testCondition(deathEvent)) {
        // The state is an index into the motion list and must exist there: a list with one state
        // gives 1 < 1, and no state is set.
        if (HIRAM_STATE_DEATH < modelInstance.getMotionList()->stateCount)
            modelInstance.setDesiredState(HIRAM_STATE_DEATH, 1);
        // The found actor is checked against the glass class before the static_cast below; a null
        // result skips the shattering.
        CMorvexActor* pane = actorCast(gSit->findActor("GlassHiram"), gTypeCGlass.hash);
        if (pane) static_cast<CGlass*>(pane)->shatter(pane->position());
    }
    // 3. The motion; its event 666 takes him away at the end of the step.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    if (animated) {
        float left = dt;
        // One step can pass several motion events. Each round handles one and goes on with the
        // time that advance() left over, for at most 64 rounds.
        for (int round = 0; round < 64 && left > 0.0f; ++round) {
            const float before = left;
            const int32_t event = modelInstance.advance(left);
            if (event == HIRAM_EVENT_GONE)
                gSit->markActorToDelete(this, 1);
            else if (event != 0)
                playFootEvent(event);
            // A round that used up no time ends the loop, since further rounds could repeat
            // without progress.
            if (left >= before) break;
        }
    }
    // Movement produced by the motion is discarded, so the animation does not carry him from his
    // place.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    // 4. The pose around the orientation built again.
    if (modelInstance.modelPtr && animated) modelInstance.computePose();
    setOrientation(orient);
    if (modelInstance.modelPtr && animated) modelInstance.computePose();
    animate(dt);
}
