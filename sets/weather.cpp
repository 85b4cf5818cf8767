// weather.cpp - CWeather: drops in front of the camera, rain and snow falling, lightning,
// thunder, sky flickers and the drops' drawing.
#include "sets/weather.h"

#include <algorithm>
#include <cmath>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "weapons/firesystem.h"

// Simulates and draws rain or snow around the camera and, for rain, the storm's light and sound.
// setType chooses the kind and restarts the timers, setCamera places the drops, process moves them
// and runs the storm one frame at a time, and render draws them where process left them. Drops are
// placed only while a weather type is set, so setCamera has to follow a setType that turns weather
// on. Strikes and flickers share one flash state (flashActive, flashTimer, savedAmbient), which
// process fades by writing the ambient level of gSetCamera.
CWeather gWeather;

namespace {

constexpr float PI = 3.1415926535f;
constexpr float RAIN_FALL_SPEED = 40.0f, OTHER_FALL_SPEED = 5.0f;
constexpr float DROP_NEAREST = 5.0f, DROP_FARTHEST = 50.0f;
constexpr float FLOOR_PROBE = 50.0f;  // the floor ray runs this far above and below the camera
constexpr float DROP_COLUMN = 100.0f; // drops rise by this when they fall below their floor
constexpr int RAIN_SPLASHES = 4;
constexpr float STRIKE_CHANCE = 0.4f;
constexpr float STRIKE_FLASH = 0.65f;
constexpr float FLICKER_GROWTH = 0.1f; // the bound grows by e^(0.1 dt)
constexpr float MAX_FLICKER_BOUND = 15.0f;
constexpr int32_t HALF_SHADE = 32768;
// The quads (half width w, half height h of the corners (w, -h), (-w, -h), (-w, h), (w, h)).
constexpr float RAIN_W = 0.05f, RAIN_H = -0.4f, SNOW_W = 0.1f, SNOW_H = 0.1f;
// The rain streak's region of its texture, and a flake's of the 4 x 4 atlas (texels).
constexpr int RAIN_U0 = 8, RAIN_V0 = 8, RAIN_U1 = 120, RAIN_V1 = 248;
constexpr int FLAKE_CELL = 64, FLAKE_INSET = 8, FLAKE_SIZE = 56;

void (*sSoundHook)(const char*, const CVector*) = nullptr;

// The hook hears of the sound before the sound system does, so it is told whatever handle comes
// back.
SfxHandle playNonSpatial(const char* sound) {
    if (sSoundHook) sSoundHook(sound, nullptr);
    return gSound.playNonSpatial(&gWeather, sound);
}

SfxHandle playAt(const char* sound, const CVector& position) {
    if (sSoundHook) sSoundHook(sound, &position);
    return gSound.playAt(&gWeather, sound, position);
}

bool noFlash() { return gEventList.testCondition("noLightningFlash"); }

// The render camera's ambient level, 0..1.
float cameraAmbient() { return float(gSetCamera.ambient) / 65535.0f; }

STextureRef sRainTexture = {TEXTURE_REF_TYPE, 0, "RAINDRP1.RAW"};
STextureRef sSnowTexture = {TEXTURE_REF_TYPE, 0, "SNOWFLKE.RAW"};

} // namespace

void setWeatherSoundTestHook(void (*hook)(const char*, const CVector*)) { sSoundHook = hook; }

CWeather::CWeather()
    : type(0), fallSpeed(0), cameraPosition(0, 0, 0), cameraAngles(0, 0, 0), strikeTimer(0),
      flashActive(0), flashTimer(0), flickerTimer(0), savedAmbient(0),
      maxFlickerInterval(0), drops{}, floors{}, rainSound(0) {
    setType(eWeatherNone);
}

// Existing drops keep their positions and floors; only speed and timers change. maxFlickerInterval
// must be set before flickerTimer, whose random range uses it.
void CWeather::setType(int32_t t) {
    type = t;
    fallSpeed = t == eWeatherRain ? RAIN_FALL_SPEED : OTHER_FALL_SPEED;
    strikeTimer = randomFloat(10.0f, 20.0f);
    flashActive = 0;
    maxFlickerInterval = 10.0f;
    flashTimer = 0.0f;
    flickerTimer = randomFloat(2.0f, maxFlickerInterval);
}

void CWeather::setCamera(const CVector& position, const CVector& angles) {
    cameraPosition = position;
    cameraAngles = angles;
    if (type != eWeatherNone) {
        for (int i = 0; i < WEATHER_DROPS; ++i) {
            const float d = randomFloat(DROP_NEAREST, DROP_FARTHEST);
            // Heading 0 looks along +z: the sine of the angle goes to x and the cosine to z.
            const float a = randomFloat(angles.y - PI / 4.0f, angles.y + PI / 4.0f);
            const CVector p(position.x + std::sin(a) * d, position.y, position.z + std::cos(a) * d);
            gSet.resetRayQuery();
            gSet.ignoreAllActors();
            const float t = gSet.traceLine(CVector(p.x, p.y + FLOOR_PROBE, p.z),
                                           CVector(p.x, p.y - FLOOR_PROBE, p.z));
            // t is the fraction of the 100-unit ray from top to bottom. With the camera at height
            // 10 and t = 0.55, the floor is 60 - 55 = 5.
            floors[i] = (p.y + FLOOR_PROBE) - 2.0f * FLOOR_PROBE * t;
            // The random height spans the same 100 units that process adds on a wrap, so the drops
            // stay spread over the whole column.
            drops[i] = CVector(p.x, floors[i] + randomFloat(0.0f, 1.0f) * DROP_COLUMN, p.z);
        }
    }
    flashTimer = 0.0f;
    flashActive = 0;
}

void CWeather::process() {
    const float dt = gFrameSeconds;
    // 1. The running flash decays back to the saved level.
    if (flashActive) {
        // Runs before the check for no weather, so a strike requested without weather still fades.
        // The flash ends when its time runs out, when flashes are suppressed or when the level is
        // back at savedAmbient, whichever is first.
        flashTimer -= dt;
        if (flashTimer < 0.0f || noFlash()) {
            gSetCamera.setAmbient(savedAmbient);
            flashActive = 0;
            flashTimer = 0.0f;
        } else {
            // The level falls by 1 per second. A strike of 0.1 s from ambient 0.3 jumps to 0.95,
            // fades to about 0.85, then drops straight to 0.3 when the timer goes below zero.
            float level = cameraAmbient() - dt;
            if (level < savedAmbient) {
                level = savedAmbient;
                flashActive = 0;
                flashTimer = 0.0f;
            }
            gSetCamera.setAmbient(level);
        }
    }
    // 2. No weather: no rain sound.
    if (type == eWeatherNone) {
        if (rainSound) gSound.kill(rainSound);
        rainSound = 0;
        return;
    }
    // 3. The drops fall; below their floor they rise again (rain splashes there).
    for (int i = 0; i < WEATHER_DROPS; ++i) {
        CVector& drop = drops[i];
        drop.y -= fallSpeed * dt;
        if (drop.y < floors[i]) {
            // Adding the column height instead of setting a fixed top keeps the overshoot: with
            // floor 5, a drop at 4.4 goes to 104.4. x and z do not change, so the stored floor
            // still holds.
            drop.y += DROP_COLUMN;
            if (type == eWeatherRain)
                for (int s = 0; s < RAIN_SPLASHES; ++s)
                    gFire.addRainDrop(CVector(drop.x, floors[i], drop.z), nullptr);
        }
    }
    // 4. Snow ends here.
    if (type != eWeatherRain) return;
    // 5. Strikes, thunder and flickers.
    strikeTimer -= dt;
    // Both outcomes draw a new strikeTimer of 10 to 20 s, so this fires once per interval. The
    // flicker timer does not run in that frame.
    if (strikeTimer < 0.0f) {
        if (randomChance(STRIKE_CHANCE))
            lightningStrike(0.1f, 1);
        else
            playThunder();
    } else {
        flickerTimer -= dt;
        if (flickerTimer < 0.0f) {
            flickerTimer = randomFloat(0.1f, maxFlickerInterval);
            if (!noFlash()) {
                // A flicker over a running flash keeps the level from before that flash, so
                // that the sky returns to it.
                if (!flashActive) savedAmbient = cameraAmbient();
                flashActive = 1;
                const float level = std::min(cameraAmbient() + randomFloat(0.1f, 0.3f), 1.0f);
                // A brighter flicker may last longer: ambient 0.4 raised by 0.2 gives level 0.6
                // and a time of up to 0.36 s. The fade of 1 per second would still end that one
                // after about 0.2 s.
                flashTimer = randomFloat(0.01f, level * 0.6f);
                gSetCamera.setAmbient(level);
            }
        }
    }
    // 6. The flicker bound grows back towards 15 s.
    if (maxFlickerInterval < MAX_FLICKER_BOUND) maxFlickerInterval *= std::exp(FLICKER_GROWTH * dt);
    if (maxFlickerInterval >= MAX_FLICKER_BOUND) maxFlickerInterval = MAX_FLICKER_BOUND;
    // 7. The rain sound keeps playing.
    if (!gSound.isPlaying(rainSound)) rainSound = playNonSpatial("rain.wav @ .1");
}

void CWeather::lightningStrike(float duration, int32_t withBolt) {
    // Read before flashActive is set below; otherwise every strike would look like one during a
    // running flash and savedAmbient would not be taken.
    const bool wasFlashing = flashActive != 0;
    strikeTimer = randomFloat(10.0f, 20.0f);
    flickerTimer = randomFloat(2.0f, maxFlickerInterval);
    flashTimer = duration;
    flashActive = 1;
    CVector low, high;
    gRaytrace.getOrigin(low);
    gRaytrace.getMaxCorner(high);
    const float r = std::max({(high.x - low.x) * 0.5f, high.y - low.y, (high.z - low.z) * 0.5f});
    CMatrix rotation;
    rotation.setRotation(cameraAngles);
    CVector ahead;
    // Turns a forward vector of length r by the angles last given to setCamera, pitch included, so
    // the bolt follows the view up or down.
    rotation.transformVector(ahead, CVector(0.0f, 0.0f, r));
    const CVector point(cameraPosition.x + ahead.x, cameraPosition.y + ahead.y,
                        cameraPosition.z + ahead.z);
    if (withBolt) gFire.addLightningBolt(point, r, 0, 0.0f);
    // A strike during a running flash keeps the level from before it.
    if (!wasFlashing) savedAmbient = cameraAmbient();
    // During a running flash the 0.65 is added to the already raised level, up to 1. When flashes
    // are suppressed the level stays, and the next process call ends the flash by writing
    // savedAmbient back.
    if (!noFlash()) gSetCamera.setAmbient(std::min(cameraAmbient() + STRIKE_FLASH, 1.0f));
    if (withBolt) playAt("light?.wav", point);
}

void CWeather::playThunder() {
    strikeTimer = randomFloat(10.0f, 20.0f);
    playNonSpatial("thndr?.wav");
    // Zero makes the next process call flicker at once.
    flickerTimer = 0.0f;
    // From 1 s the bound needs ln(15) / 0.1, about 27 s, to grow back to 15 unless another thunder
    // resets it first.
    maxFlickerInterval = 1.0f;
}

void CWeather::render() {
    if (type == eWeatherNone) return;
    CMorvexRenderer& renderer = *gRenderer;
    CVector angles;
    renderer.getCameraAngles(angles);
    const bool rain = type == eWeatherRain;
    if (rain) angles.x = 0.0f; // streaks stay upright
    // The negative h for rain puts the v0 edge at +0.4, the top of the streak, while for snow that
    // edge lies at -0.1.
    const float w = rain ? RAIN_W : SNOW_W, h = rain ? RAIN_H : SNOW_H;
    const int32_t corners[4][3] = {{fixedUnitsOf(w), fixedUnitsOf(-h), 0},
                                   {fixedUnitsOf(-w), fixedUnitsOf(-h), 0},
                                   {fixedUnitsOf(-w), fixedUnitsOf(h), 0},
                                   {fixedUnitsOf(w), fixedUnitsOf(h), 0}};
    renderer.texture(rain ? &sRainTexture : &sSnowTexture);
    gSet.setLightSources(nullptr, nullptr, nullptr, nullptr, nullptr);
    renderer.setAdditive(1);
    renderer.setShade(HALF_SHADE);
    for (int i = 0; i < WEATHER_DROPS; ++i) {
        const CVector& drop = drops[i];
        const int32_t at[3] = {fixedUnitsOf(drop.x), fixedUnitsOf(drop.y), fixedUnitsOf(drop.z)};
        SVertex48 centre{};
        projectVertex(&centre, at);
        // Only the centre is tested, so a drop whose centre is hidden is skipped whole. Skipping
        // here, before pushTransform, keeps pushes and pops paired.
        if (isOffScreen(centre) || !renderer.isPointVisible(&centre)) continue;
        int u0 = RAIN_U0, v0 = RAIN_V0, u1 = RAIN_U1, v1 = RAIN_V1;
        if (!rain) {
            // The cell depends on the drop's index, so a flake keeps its picture from frame to
            // frame. Drop 6 takes column 2, row 1: u 136 to 192, v 72 to 128.
            const int flake = i % 16;
            u0 = FLAKE_CELL * (flake % 4) + FLAKE_INSET;
            v0 = FLAKE_CELL * (flake / 4) + FLAKE_INSET;
            u1 = u0 + FLAKE_SIZE;
            v1 = v0 + FLAKE_SIZE;
        }
        renderer.translate(drop);
        renderer.pushTransform(angles, nullptr);
        gSet.rotateVerticies(4, &corners[0][0]);
        gSet.lightVertexRun(at, nullptr, 0, 4);
        const int32_t uv[4][2] = {{u1, v0}, {u0, v0}, {u0, v1}, {u1, v1}};
        int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE] = {0, 4, 0, 0, 0, 0};
        for (int c = 0; c < 4; ++c) {
            // Each corner holds its vertex number, then u and v as 16.16 texels, in the same order
            // as the corners array.
            face[FACE_CORNERS + c * FACE_TEX_STRIDE] = c;
            face[FACE_CORNERS + c * FACE_TEX_STRIDE + 1] = uv[c][0] << 16;
            face[FACE_CORNERS + c * FACE_TEX_STRIDE + 2] = uv[c][1] << 16;
        }
        renderer.drawTranslucentFace(face);
        renderer.popTransform();
    }
    renderer.setAdditive(0);
}

const char* weatherTypeName(int32_t type) {
    // The order must match the values of EWeatherType, which index it directly.
    static const char* const NAMES[] = {"None", "Rain & Lightning", "Snow"};
    return type >= eWeatherNone && type <= eWeatherSnow ? NAMES[type] : NAMES[0];
}
