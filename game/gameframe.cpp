// gameframe.cpp - the game's frame and simulation step.
#include "game/gameframe.h"

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "game/game.h"
#include "sets/set.h"
#include "sound/sound.h"

int32_t gMovieRecording = 0;
float gMovieFps = 30.0f;

// STAND-IN: the frame step replaces this least form, which simulates and draws the scene only
// (no network frames, slew, HUD, overlays, screenshots or movie frames).
void CGame::doFrame() {
    if (skipCinematicFlag) {
        slewFlag = 0;
        simulate();
        slamDT(0.25f);
        return;
    }
    if (!infraredFlag) gSet.render(1);
    simulate();
    gSound.update();
    updateFrameTime();
    if (!infraredFlag) gSet.renderStaticLights();
}

// STAND-IN: the simulation step replaces this least form, which runs the script, the event
// list, the set's lights and actors and the mission's step in that order (no iris, filter, gore,
// water, fire, weather or cheats), then advances the level time.
void CGame::simulate() {
    simulatingFlag = 1;
    gScript.process();
    gSet.process();
    gEventList.process();
    gSet.processActors();
    gSit->process();
    levelTime += getFrameTime();
    simulatingFlag = 0;
}
