// soundgame.cpp - the game side of the sound front end: the front-end music, game sounds on and
// off, the listener on the view camera, the ambience (ambient loop, wind, water), the noises of a
// train set and the room reverb presets.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/crandom.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "scene/camera.h"
#include "game/herolight.h"
#include "sets/set.h"
#include "sets/water.h"
#include "sound/sample.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "sound/soundoutput.h"
#include "ui/picklist.h"

SSoundGameState gSoundGame;

const SReverbPreset REVERB_PRESETS[REVERB_PRESET_COUNT] = {
    {"OFF", 0.0f, 0.0f, 0.0f},
    {"GENERIC", 0.5f, 1.493f, 0.5f},
    {"PADDEDCELL", 0.25f, 0.1f, 0.0f},
    {"ROOM", 0.417f, 0.4f, 0.666f},
    {"BATHROOM", 0.653f, 1.499f, 0.166f},
    {"LIVINGROOM", 0.208f, 0.478f, 0.0f},
    {"STONEROOM", 0.5f, 2.309f, 0.888f},
    {"AUDITORIUM", 0.403f, 4.279f, 0.5f},
    {"CONCERTHALL", 0.5f, 3.961f, 0.5f},
    {"CAVE", 0.5f, 2.886f, 1.304f},
    {"ARENA", 0.361f, 7.284f, 0.332f},
    {"HANGAR", 0.5f, 10.0f, 0.3f},
    {"CARPETEDHALLWAY", 0.153f, 0.259f, 2.0f},
    {"HALLWAY", 0.361f, 1.493f, 0.0f},
    {"STONECORRIDOR", 0.444f, 2.697f, 0.638f},
    {"ALLEY", 0.25f, 1.752f, 0.776f},
    {"FOREST", 0.111f, 3.145f, 0.472f},
    {"CITY", 0.111f, 2.767f, 0.224f},
    {"MOUNTAINS", 0.194f, 7.841f, 0.472f},
    {"QUARRY", 1.0f, 1.499f, 0.5f},
    {"PLAIN", 0.097f, 2.767f, 0.224f},
    {"PARKINGLOT", 0.208f, 1.652f, 1.5f},
    {"SEWERPIPE", 0.652f, 2.886f, 0.25f},
    {"UNDERWATER", 1.0f, 1.499f, 0.0f},
    {"DRUGGED", 0.875f, 8.392f, 1.388f},
    {"DIZZY", 0.139f, 17.234f, 0.666f},
    {"PSYCHOTIC", 0.486f, 7.563f, 0.806f},
};

namespace {

constexpr int EFFECT_CHANNEL = 0;
constexpr int MUSIC_CHANNEL = 1;
constexpr int SPEECH_CHANNEL = 2;
constexpr int AMBIENT_CHANNEL = 3;
constexpr float SPLASH_CAP = 0.25f;
constexpr int32_t SPLASH_LOW_RATE = 30000; // Hz: at most this plays the 22,050 Hz music
constexpr float FAR_AWAY = 1e10f;
constexpr float LISTENER_MOVE = 0.0001f;
constexpr int WIND_GRID = 32; // grid points at the odd 32nds of the view
constexpr int32_t DEPTH_NEAR_BIAS = 768;
constexpr float LEVEL_ON = 0.001f;
constexpr float TRAIN_NOISE_SPEED = 30.0f;
constexpr float TRAIN_NOISE_REACH = 510.0f;
constexpr float INSIDE_TEST_RISE = 20.0f;

SSoundGameState& st() { return gSoundGame; }

void capChannelVol(int channel, float cap) {
    if (getSfxChannelVol(channel) > cap) setSfxChannelVol(channel, cap);
}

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

// --- Program and game --------------------------------------------------------------------------

void CSound::startSplashMusic() {
    capChannelVol(MUSIC_CHANNEL, SPLASH_CAP);
    capChannelVol(EFFECT_CHANNEL, SPLASH_CAP);
    capChannelVol(SPEECH_CHANNEL, 1.0f);
    if (soundMuted()) return;
    stopSplashMusic();
    setReverbParams(0.0f, 0.0f, 0.0f);
    setListenerPos(0.0, 0.0, 0.0);
    setListenerOrient(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
    setListenerVel(0.0, 0.0, 0.0);
    soundStart();
    pushSfxOptions();
    setNextSfxChannel(MUSIC_CHANNEL);
    addNextSfxFlags(SFX_NON_SPATIAL);
    startSfx(getSoundOutputRate() <= SPLASH_LOW_RATE ? "splash-music-22.wav"
                                                     : "splash-music-44.wav");
    popSfxOptions();
}

void CSound::stopSplashMusic() {
    soundStop();
    freeAllSamples();
}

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

void CSound::stopGameSounds() {
    SSoundGameState& s = st();
    s.gameSoundsRunning = 0;
    for (STrainNoise& noise : s.trainNoises) killSfx(noise.handle);
    killSfx(s.railLoopHandle);
    killSfx(s.outsideLoopHandle);
    soundStop();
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

void CSound::updateAmbientChannel() {
    if (isSfxChannelEnabled(EFFECT_CHANNEL)) {
        enableSfxChannel(AMBIENT_CHANNEL, 1);
        setSfxChannelVol(AMBIENT_CHANNEL, getSfxChannelVol(EFFECT_CHANNEL) * st().ambientScale);
    } else {
        enableSfxChannel(AMBIENT_CHANNEL, 0);
    }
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

void CSound::fadeAmbientVol(float target, float seconds) {
    st().ambientTarget = target;
    st().ambientFadeTime = seconds;
}

// --- Reverb ------------------------------------------------------------------------------------

void CSound::setReverbPreset(int index) {
    if (index < 0 || index >= REVERB_PRESET_COUNT) GTFO("CSound::setReverbPreset - invalid index");
    const SReverbPreset& p = REVERB_PRESETS[index];
    setReverb(p.volume, p.decay, p.damping);
}

void CSound::setReverb(float volume, float decay, float damping) {
    SSoundGameState& s = st();
    s.reverbVolume = volume;
    s.reverbDecay = decay;
    s.reverbDamping = damping;
    setReverbParams(volume, decay, damping);
}

const char* CSound::getReverbPresetName(int index) {
    if (index < 0 || index >= REVERB_PRESET_COUNT) return "????";
    return REVERB_PRESETS[index].name;
}

int CSound::getReverbPresetCount() { return REVERB_PRESET_COUNT; }

bool CSound::pickReverbPreset(const char* title, int& index) {
    CPickList list;
    for (const SReverbPreset& p : REVERB_PRESETS) list.add(p.name);
    const int chosen = list.run(title, index, 0);
    if (chosen < 0) return false;
    index = chosen;
    return true;
}
