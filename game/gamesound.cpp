// gamesound.cpp - the game side of the sound front end, which follows the game world: game sounds
// on (with the ambient loop and the event list's remembered loops), the listener on the view
// camera or the hero's light, wind and water by the set and its view, the noises of a train set,
// and the ambient sound string, played as the set's. It calls down into the sound system.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/crandom.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herolight.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "sets/water.h"
#include "sound/sample.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "sound/soundoutput.h"

namespace {

constexpr float FAR_AWAY = 1e10f;
constexpr float LISTENER_MOVE = 0.0001f;
constexpr int WIND_GRID = 32; // grid points at the odd 32nds of the view
constexpr int32_t DEPTH_NEAR_BIAS = 768;
constexpr float LEVEL_ON = 0.001f;
constexpr float TRAIN_NOISE_SPEED = 30.0f;
constexpr float TRAIN_NOISE_REACH = 510.0f;
constexpr float INSIDE_TEST_RISE = 20.0f;

SSoundGameState& st() { return gSoundGame; }

// Moves level toward target by at most step.
float approach(float level, float target, float step) {
    if (level < target) return std::min(level + step, target);
    return std::max(level - step, target);
}

// Keeps a looping sound playing at level, or kills it and silences the level.
void driveLoop(SfxHandle& handle, float& level, const char* name) {
    if (level > LEVEL_ON) {
        if (!gSound.isPlaying(handle)) handle = startSfx(name);
        setSfxVol(handle, level);
    } else {
        gSound.kill(handle);
        handle = 0;
        level = 0.0f;
    }
}

// The wind target of a castle set from the view's depths: open sky and far or high-ceilinged
// points blow, near ground under a low ceiling does not.
float estimateWind(const CMorvexCamera& camera) {
    float wind = 0.0f;
    for (int j = 1; j < WIND_GRID; j += 2) {
        for (int i = 1; i < WIND_GRID; i += 2) {
            int32_t screen[3];
            camera.getScreenPoint(i * camera.width / WIND_GRID, j * camera.height / WIND_GRID,
                                  screen);
            float c = 1.0f;
            if (screen[2] != DEPTH_NOTHING) {
                screen[2] = std::max(screen[2] - DEPTH_NEAR_BIAS, 1);
                int32_t world[3];
                camera.unproject(screen, world);
                const CVector point(world[0] / 256.0f, world[1] / 256.0f, world[2] / 256.0f);
                c = 0.0f;
                const float d = distanceBetween(point, camera.position);
                if (d > 50.0f) c += (d - 50.0f) * 0.02f;
                const CVector raised(point.x, point.y + 1.0f, point.z);
                const float g = gSet.getCeilingHeight(raised) - raised.y;
                if (g > 60.0f) c += (g - 60.0f) / 60.0f;
            }
            if (c > 0.0f) c += 0.2f;
            c = std::min(c * c, 1.0f);
            wind += c / 64.0f;
        }
    }
    wind *= wind;
    if (wind > 0.0f) wind += 0.3f;
    return std::min(wind, 1.0f);
}

} // namespace

// --- Game sounds ---------------------------------------------------------------------------------

void CSound::startGameSounds() {
    SSoundGameState& s = st();
    s.windTarget = s.windLevel = s.waterLevel = 0.0f;
    for (float& v : s.lastListenerPos) v = FAR_AWAY;
    setListenerVel(0.0, 0.0, 0.0);
    updateListener();
    setReverbParams(s.reverbVolume, s.reverbDecay, s.reverbDamping);
    soundStart();
    if (!soundActive()) return;
    s.ambientScale = s.ambientTarget = 1.0f;
    s.ambientFadeTime = 0.0f;
    updateAmbientChannel();
    pushSfxOptions();
    setNextSfxChannel(AMBIENT_CHANNEL);
    s.ambientHandle = playNonSpatial(&gSet, s.ambientString);
    popSfxOptions();
    if (gSet.groundPlane) s.insideTestCamera = -1;
    gEventList.restartSounds();
    s.gameSoundsRunning = 1;
}

void CSound::updateListener() {
    SSoundGameState& s = st();
    const bool lightView = gGame->lightView != 0;
    const CMorvexCamera& camera = lightView ? static_cast<const CMorvexCamera&>(gHeroLight)
                                            : static_cast<const CMorvexCamera&>(gSetCamera);
    const CVector pos = camera.position;
    if (!lightView) {
        const CVector last(s.lastListenerPos[0], s.lastListenerPos[1], s.lastListenerPos[2]);
        if (distanceBetween(pos, last) < LISTENER_MOVE) return;
    }
    setListenerPos(pos.x, pos.y, pos.z);
    const CVector right = camera.orientation.column(0);
    const CVector up = camera.orientation.column(1);
    const CVector front = camera.orientation.column(2);
    setListenerOrient(right.x, right.y, right.z, up.x, up.y, up.z, front.x, front.y, front.z);

    s.windTarget = 0.0f;
    if (!lightView && hasPrefixFolded(gSet.geometryName, "castle"))
        s.windTarget = estimateWind(camera);
    s.lastListenerPos[0] = pos.x;
    s.lastListenerPos[1] = pos.y;
    s.lastListenerPos[2] = pos.z;
}

void CSound::update() {
    SSoundGameState& s = st();
    const float dt = gFrameSeconds;
    const float rate = dt * 0.5f;
    updateListener();

    s.windLevel = approach(s.windLevel, s.windTarget, rate);
    driveLoop(s.windHandle, s.windLevel, "wind-ctl.wav");

    float waterTarget = 0.0f;
    if (gWater.visibleArea > 0.0f && hasPrefixFolded(gSet.geometryName, "NDUN"))
        waterTarget = std::min(std::sqrt(gWater.visibleArea) / 36.0f + 0.2f, 0.7f);
    s.waterLevel = approach(s.waterLevel, waterTarget, rate);
    driveLoop(s.waterHandle, s.waterLevel, "water-2.wav");

    if (s.ambientFadeTime > dt) {
        s.ambientScale += (s.ambientTarget - s.ambientScale) * dt / s.ambientFadeTime;
        s.ambientFadeTime -= dt;
    } else {
        s.ambientScale = s.ambientTarget;
        s.ambientFadeTime = 0.0f;
    }
    updateAmbientChannel();

    if (gSet.groundPlane) updateTrainSounds();
}

void CSound::updateTrainSounds() {
    SSoundGameState& s = st();
    const float dt = gFrameSeconds;

    // 1. Inside or outside the train: one ray, only when the camera changed.
    if (gGame->lightView) {
        s.insideName = "ext";
        s.insideTestCamera = -1;
    } else if (gSet.currentCamera != s.insideTestCamera) {
        gSet.resetRayQuery();
        gSet.ignoreAllActors();
        const CVector from(s.lastListenerPos[0], s.lastListenerPos[1], s.lastListenerPos[2]);
        const CVector to(from.x, from.y + INSIDE_TEST_RISE, from.z);
        s.insideName = gSet.isLineBlocked(from, to) ? "int" : "ext";
        gSet.resetRayQuery();
        s.insideTestCamera = gSet.currentCamera;
    }

    // 2.-5. The outside and rail loops.
    pushSfxOptions();
    setNextSfxFlags(SFX_NON_SPATIAL);
    setNextSfxChannel(AMBIENT_CHANNEL);
    float level;
    if (equalFolded(s.insideName, "ext")) {
        if (!isPlaying(s.outsideLoopHandle)) {
            pushSfxOptions();
            setNextSfxVol(0.4f);
            s.outsideLoopHandle = startSfx("trainext.wav");
            popSfxOptions();
        }
        level = 0.7f;
    } else {
        kill(s.outsideLoopHandle);
        level = 0.4f;
    }
    if (isPlaying(s.railLoopHandle)) {
        if (!equalFolded(s.insideName, s.prevInsideName)) setSfxVol(s.railLoopHandle, level * 1.5f);
    } else {
        pushSfxOptions();
        setNextSfxVol(level * 1.5f);
        s.railLoopHandle = startSfx("railnoiz.wav");
        popSfxOptions();
    }
    popSfxOptions();
    s.prevInsideName = s.insideName;

    // 6. The noises move along z and die beyond the reach.
    s.trainNoiseVel[0] = 0.0f;
    s.trainNoiseVel[1] = 0.0f;
    s.trainNoiseVel[2] = TRAIN_NOISE_SPEED;
    STrainNoise* freeNoise = nullptr;
    for (STrainNoise& noise : s.trainNoises) {
        if (isPlaying(noise.handle)) {
            for (int c = 0; c < 3; ++c) noise.position[c] += s.trainNoiseVel[c] * dt;
            if (std::fabs(noise.position[2]) > TRAIN_NOISE_REACH) kill(noise.handle);
        } else {
            freeNoise = &noise;
        }
    }

    // 7. Now and then a new noise near the listener.
    s.nextTrainNoise -= dt;
    if (s.nextTrainNoise > 0.0f || !freeNoise) return;
    s.nextTrainNoise = randomFloat(1.0f, 5.0f);
    float distance = 20.0f;
    float volume = 1.0f;
    char name[32];
    switch (grimRand() % 5) {
    case 0:
    case 1:
        std::snprintf(name, sizeof name, "rail?%s.wav", s.insideName);
        volume = level * 0.6f;
        distance = 25.0f;
        break;
    case 2:
    case 3:
        copyString(name, sizeof name, "bump?.wav");
        volume = level * 0.8f;
        distance = 20.0f;
        break;
    default:
        return;
    }
    freeNoise->position[0] = 0.0f;
    freeNoise->position[1] = 0.0f;
    freeNoise->position[2] = s.lastListenerPos[2] + randomFloat(-3.0f, 2.0f) * distance;
    char string[64];
    std::snprintf(string, sizeof string, "%s @ %g", name, double(volume));
    pushSfxOptions();
    setNextSfxChannel(AMBIENT_CHANNEL);
    setNextSfxVelPtr(s.trainNoiseVel);
    freeNoise->handle = playAtPtr(nullptr, string, freeNoise->position);
    popSfxOptions();
}

// --- Ambience ------------------------------------------------------------------------------------

void CSound::setAmbientSound(const char* string) {
    SSoundGameState& s = st();
    kill(s.ambientHandle);
    s.ambientHandle = 0;
    if (!string) string = "";
    // A longer string is refused whole: cut, it could end in a bare "@" or "*".
    if (!copyString(s.ambientString, sizeof s.ambientString, string)) {
        s.ambientString[0] = '\0';
        consolePrintf(gConsole, "Ambient sound too long: %s\n", string);
        return;
    }
    if (s.gameSoundsRunning) s.ambientHandle = playNonSpatial(&gSet, s.ambientString);
}

