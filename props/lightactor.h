// lightactor.h - CLightActor, a box actor that carries a light: a flashlight or a lantern casting
// a shadowing spot light from a point of its model, a glowing globe adding a flickering point
// light, or a custom light set by hand. Everything a box actor does applies unchanged.
// Characters that carry one read lightType and switch light.enabled (the "light status").
//
// Setup applies the type's defaults every time, so a flashlight or lantern comes back from every
// load switched off with pickup type 3 (Carry); only a Custom light keeps hand-set values. The
// light's falloff is its range (farDistance) and its field of view the lens (zoom, millimetres).
// The eight lantern filters "lantern0.raw" .. "lantern7.raw" (art folder) are shared by every
// light actor and read by the first lantern that applies its type, once per run.
//
// Stored properties: version 2 written; every version read alike. Main thread only.
#pragma once

#include <cstdint>

#include "props/boxactor.h"
#include "scene/light.h"
#include "scene/pointlight.h"

class CMorvexFilter;

// lightType values.
constexpr int32_t LIGHT_TYPE_CUSTOM = 0;
constexpr int32_t LIGHT_TYPE_FLASHLIGHT = 1;
constexpr int32_t LIGHT_TYPE_LANTERN = 2;
constexpr int32_t LIGHT_TYPE_GLOBE = 3;

constexpr int LANTERN_FILTER_COUNT = 8;
constexpr int LIGHT_ACTOR_LIGHT_SIZE = 256;    // the light's depth image, both ways
constexpr float LIGHT_ACTOR_FOV = 56.0f;       // millimetres
constexpr float LIGHT_ACTOR_FALLOFF = 32.0f;   // world units
constexpr float LANTERN_PITCH = 0.2617994f;    // 15 degrees
constexpr float FLASHLIGHT_LENS_OFFSET = 0.1f; // beyond the model's front
constexpr float LANTERN_FLICKER_MAX = 0.15f;   // seconds between filter changes, at most
constexpr float GLOBE_RADIUS = 2.0f;
constexpr float LIGHT_FOV_MIN = 1.0f;
constexpr float LIGHT_FOV_MAX = 10000.0f;

class CLightActor : public CBoxActor {
public:
    // The box actor's defaults, then a flashlight whose light is on; position, orientation and
    // flicker timer zero.
    CLightActor();

    // applyLightType, the box actor's setup, then the light's buffers and filter (init).
    void setup() override;
    // The box actor's step, then the light: the lantern's flicker, the globe's point light, or
    // (switched on) the spot light placed and offered as a dynamic light of this frame.
    void process() override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    // The type pick list without "Custom"; 0 (placing cancelled) when it is cancelled.
    int editorCreate() override;
    ~CLightActor() override;
    void archive() override;

    // Types 1 and 2: the model set and bound, then the light's place, orientation, FOV,
    // falloff, status and the pickup type from the table; a lantern's light gets lantern filter
    // 0 (the filters read first when they are not yet). Other types change nothing.
    void applyLightType();
    // The pick list "Flashlight", "Lantern", "Globe" (and "Custom" with withCustom), the
    // current type's row selected: 1, 2, 3 or 0 for the row chosen, -1 when cancelled.
    static int pickLightType(const char* title, int withCustom, int currentType);

    // Fields, in this order.
    int32_t lightType;
    CMorvexLight light;
    CVector bLightPos;   // actor-local
    CVector lightOrient; // pitch, heading, bank relative to the actor
    float flickerTimer;  // seconds until the lantern's next filter
    SPointLight glowLight;
};

// The shared lantern filters, and whether they were read (tests read both).
CMorvexFilter* lanternFilter(int index);
bool lanternFiltersLoaded();
