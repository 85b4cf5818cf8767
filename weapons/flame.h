// flame.h - CFlame, a burning flame: an actor placed in sets as a torch, candle or blue flame,
// and also embedded in what carries a fire (burning characters and body parts, the fuel can),
// which set its position and size and call its set-up, step and transparent drawing themselves.
// It is drawn as animated camera-facing additive sprites with a flickering point light, lit and
// put out by event conditions, plays a crackling loop for one nearby torch, and can set the
// local hero or the set's enemies on fire. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "scene/pointlight.h"
#include "sound/sfx.h"

constexpr int FLAME_EVENT_SIZE = 100;   // the on and off conditions (99 characters)
constexpr int FLAME_KIND_COUNT = 5;     // whichFlame 0..4
constexpr int FLAME_FRAMES = 8;         // sprite pictures of each kind
constexpr float FLAME_SIZE_RATE = 4.0f; // editor sizing, units per second of frame time
constexpr float FLAME_MIN_SIZE = 0.1f;

// whichFlame values (the editor's choice texts in the comments); 4 draws as a blue flame at a
// quarter of its brightness.
constexpr int32_t FLAME_TORCH = 0;   // "Torch"
constexpr int32_t FLAME_CANDLE = 1;  // "Candle"
constexpr int32_t FLAME_BLUE = 2;    // "Blue flame"
constexpr int32_t FLAME_NONE = 3;    // "No flame"
constexpr int32_t FLAME_GHOSTLY = 4; // drawn by ethereal characters

class CFlame : public CMorvexActor {
public:
    // The defaults below; drawn in the transparent pass.
    CFlame();
    // Its sound stops.
    ~CFlame() override;

    SActorType* getActorType() override;
    // The base's set-up, the flame pictures of every kind into the texture cache, and a random
    // mirror choice.
    void setup() override;
    // A placed flame: step(gFrameSeconds).
    void process() override;
    // One step of dt seconds: the on and off conditions (sparks when lit, smoke when put out),
    // the animation, the light, the crackling loop of the sound owner, and the hero and one enemy
    // set on fire when close and asked for. Nothing after the conditions while the flame is out.
    void step(float dt);
    // Clears visible (embedding objects before they draw again).
    void reset();
    // The background pass: chooses the one crackling torch of a neighbourhood while the
    // background is rebuilt (not in the shadow pass).
    void renderBackground(int rebuilding) override;
    // The light's glow queued, the sprites and a candle's halo; visible (0 while out, except in
    // the mission editor, and in the shadow pass).
    int renderTransparent() override;
    // (-width/2, -0.1, -depth/2) .. (width/2, height + 0.1, depth/2).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0: nothing collides with a flame.
    int getCollisionType(SCollisionInfo& shape) override;
    // With Ctrl: Left/Right the width (and depth), A/Q the height, 4 units per second, at least
    // 0.1; without: the base move. The light follows.
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    int showEditorHelp(int row) override;
    // Versions 1 to 7 read, 7 written; a flame kind outside 0..4 is refused as a malformed value.
    void archive() override;

    // The light at half height with the flickering brightness and the radius of the size and
    // globe factor.
    void updateLight();

    // Fields, in this order.
    CVector flameSize{1.0f, 2.0f, 1.0f}; // width, height, depth
    float animPhase = 0.0f;              // 0 .. 8, 16 pictures per second
    SPointLight light;
    int32_t whichFlame = FLAME_TORCH;
    float globeScalar = 1.0f; // light radius factor; 0 no light globe
    SfxHandle torchSound = 0; // the crackling loop, or 0
    int32_t flameState = 1;   // 1 burning, 0 out
    char onEvent[FLAME_EVENT_SIZE] = {};
    char offEvent[FLAME_EVENT_SIZE] = {};
    float intensity = 0.5f;   // light brightness 0..1
    float randomness = 0.05f; // flicker range of the brightness
    int32_t burnHero = 0;
    int32_t burnEnemy = 0;
    int32_t visible = 1; // its box was visible in the last pass
    int32_t mirrored = 0;
    int32_t recomputeVisibility = 1; // the transparent pass tests the box itself
    int32_t enemyCursor = 0;         // round-robin index into the set's enemies
    int32_t soundOwner = 0;          // this torch plays the crackling loop
};

// The class's factory: a new flame, or null when out of memory.
CMorvexActor* createCFlame();
