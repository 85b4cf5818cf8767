// weather.h - CWeather, the set's rain or snow: 200 drops kept in front of the current camera,
// falling and drawn as small lit quads facing it; for rain also a looping rain sound, lightning
// strikes (bolt, flash of the camera ambient, sound), thunder, and flickers of the sky between
// strikes. The game flag or event "noLightningFlash" suppresses every change of the ambient.
//
// One program-wide instance, gWeather, of type 0 (none) at start. Random numbers come from the
// simulation random functions (actors/simrandom.h). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"
#include "sound/sfx.h"

constexpr int WEATHER_DROPS = 200;

enum EWeatherType { eWeatherNone = 0, eWeatherRain = 1, eWeatherSnow = 2 };

class CWeather {
public:
    // setType(0).
    CWeather();

    // type 0 none, 1 rain, 2 snow: the fall speed (40 units a second for rain, else 5) and the
    // timers start again (next strike in 10 to 20 s, the next flicker in 2 to 10 s, no flash).
    void setType(int32_t t);
    // Stores the camera's position and angles (pitch x, heading y, bank z) and, with weather,
    // seeds every drop 5 to 50 units ahead of it within 45 degrees of its heading, above a floor
    // found by a ray 50 units above and below the camera's height through the world geometry
    // (51 units below the camera over open sky). Ends any flash (the ambient is left).
    void setCamera(const CVector& position, const CVector& angles);
    // One frame of weather (frame time gFrameSeconds): the flash decays, the drops fall (and for
    // rain splash), strikes, thunder and flickers come, and the rain sound is kept playing; with
    // type 0 the rain sound is stopped.
    void process();
    // A strike: the timers start again, a flash of `duration` seconds raises the camera ambient
    // by 0.65 (at most 1); withBolt also draws a bolt r units ahead of the camera (r the largest
    // of half the world's x extent, its y extent and half its z extent) and plays "light?.wav"
    // there.
    void lightningStrike(float duration, int32_t withBolt);
    // Thunder without a flash: "thndr?.wav"; flickers follow quickly and space out again.
    void playThunder();
    // Draws the drops in the renderer's current view (after everything else of the set):
    // additive, at half shade, each visible drop a quad lit by the set's lights.
    void render();

    // Fields, in this order.
    int32_t type;             // EWeatherType
    float fallSpeed;          // units per second
    CVector cameraPosition;   // world units
    CVector cameraAngles;     // pitch, heading, bank (radians)
    float strikeTimer;        // seconds to the next lightning event
    int32_t flashActive;      // 1 while a flash or flicker runs
    float flashTimer;         // seconds the running flash lasts
    float flickerTimer;       // seconds to the next flicker
    float savedAmbient;       // camera ambient (0..1) before the running flash
    float maxFlickerInterval; // upper bound of the flicker interval, seconds (at most 15)

    // Beside the fields: the drops (world positions), their floor heights and the rain sound.
    CVector drops[WEATHER_DROPS];
    float floors[WEATHER_DROPS];
    SfxHandle rainSound;
};

extern CWeather gWeather;

// The weather table's name of a type: "None", "Rain & Lightning", "Snow"; "None" outside 0..2.
const char* weatherTypeName(int32_t type);

// Test support: a function told of every sound the weather starts (its string and position, the
// position null for a sound without one); null for none.
void setWeatherSoundTestHook(void (*hook)(const char* sound, const CVector* position));
