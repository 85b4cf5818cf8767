// lightactor.cpp - the light actor: its types and their defaults, the shared lantern filters,
// the light's step, the type pick list, the property sheet and the stored properties.
#include "props/lightactor.h"

#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/crandom.h"
#include "foundation/frametime.h"
#include "scene/filter.h"
#include "scene/floatmath.h"
#include "sets/set.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

// Nearly every step here turns on lightType. Setup runs applyLightType first, which gives a
// flashlight or lantern its model, light place, lens, range and status; the box actor's setup and
// the light's own init follow. Each process step then either adds a point light (globe) or turns
// the stored local place and angles into world ones and offers the spot light to gSet. The
// property sheet and the archive show and store those values only for a Custom light. The lantern
// filters are one static array that lanterns share.
constexpr char FLASHLIGHT_MODEL[] = "flashlit.kfm";
constexpr char LANTERN_MODEL[] = "lantern.kfm";
constexpr int32_t GLOBE_RANDOM_MASK = 0x7FFF;
constexpr int32_t GLOBE_INTENSITY_DIVISOR = 1024;

// The pick list's rows, in row order, with the type each row answers.
constexpr int TYPE_ROW_COUNT = 4;
// Matches TYPE_OF_ROW index for index. "Custom" has to stay last, because pickLightType leaves it
// out by offering one row fewer.
const char* const TYPE_ROW_TEXT[TYPE_ROW_COUNT] = {"Flashlight", "Lantern", "Globe", "Custom"};
constexpr int32_t TYPE_OF_ROW[TYPE_ROW_COUNT] = {LIGHT_TYPE_FLASHLIGHT, LIGHT_TYPE_LANTERN,
                                                 LIGHT_TYPE_GLOBE, LIGHT_TYPE_CUSTOM};

// The names of the types by value ("???" for any other).
const char* typeName(int32_t type) {
    switch (type) {
    case LIGHT_TYPE_CUSTOM:
        return "Custom";
    case LIGHT_TYPE_FLASHLIGHT:
        return "Flashlight";
    case LIGHT_TYPE_LANTERN:
        return "Lantern";
    case LIGHT_TYPE_GLOBE:
        return "Globe";
    default:
        return "???";
    }
}

// The shared lantern filters, made at static initialisation and freed at exit.
CMorvexFilter sLanternFilters[LANTERN_FILTER_COUNT];
bool sLanternFiltersLoaded = false;

void loadLanternFilters() {
    if (sLanternFiltersLoaded) return;
    char name[32];
    for (int i = 0; i < LANTERN_FILTER_COUNT; ++i) {
        std::snprintf(name, sizeof name, "lantern%d.raw", i);
        sLanternFilters[i].load(name);
    }
    sLanternFiltersLoaded = true;
}

// The cast is unchecked, so the callbacks below may be registered only on a CLightActor's own
// property list.
CLightActor* lightOf(CMorvexActor* owner) { return static_cast<CLightActor*>(owner); }

void showLightType(CMorvexActor* owner, CActorProperty*, char* buffer) {
    std::snprintf(buffer, PROPERTY_VALUE_SIZE, "%s", typeName(lightOf(owner)->lightType));
}

// Cancelling leaves the actor untouched and returns 0. Choosing Flashlight or Lantern applies that
// type's defaults at once, overwriting values set by hand; choosing Custom keeps the present
// values as a starting point.
int editLightType(CMorvexActor* owner, CActorProperty*) {
    CLightActor* actor = lightOf(owner);
    char title[128];
    std::snprintf(title, sizeof title, "Select light type for CLightActor %s", actor->name);
    const int chosen = CLightActor::pickLightType(title, 1, actor->lightType);
    if (chosen < 0) return 0;
    actor->lightType = chosen;
    actor->applyLightType();
    return 1;
}

void showLightFov(CMorvexActor* owner, CActorProperty*, char* buffer) {
    std::snprintf(buffer, PROPERTY_VALUE_SIZE, "%g mm", double(lightOf(owner)->light.zoom));
}

int editLightFov(CMorvexActor* owner, CActorProperty*) {
    CLightActor* actor = lightOf(owner);
    char prompt[128];
    std::snprintf(prompt, sizeof prompt, "Enter FOV (mm) for CLightActor %s", actor->name);
    // The dialog edits a copy, so a refused or cancelled input leaves the lens as it was.
    float fov = actor->light.zoom;
    if (!gEdTools->inputFloat(prompt, &fov, 1, LIGHT_FOV_MIN, LIGHT_FOV_MAX, 1)) return 0;
    actor->light.zoom = fov;
    return 1;
}

} // namespace

CMorvexFilter* lanternFilter(int index) {
    return index >= 0 && index < LANTERN_FILTER_COUNT ? &sLanternFilters[index] : nullptr;
}

bool lanternFiltersLoaded() { return sLanternFiltersLoaded; }

CMorvexActor* createCLightActor() { return new (__FILE__, __LINE__) CLightActor(); }

CLightActor::CLightActor()
    : lightType(LIGHT_TYPE_FLASHLIGHT), light(LIGHT_ACTOR_LIGHT_SIZE, LIGHT_ACTOR_LIGHT_SIZE),
      bLightPos(0.0f, 0.0f, 0.0f), lightOrient(0.0f, 0.0f, 0.0f), flickerTimer(0.0f) {
    // Lasts for a globe or custom light; for the other two types applyLightType clears it at
    // setup.
    light.enabled = 1;
}

CLightActor::~CLightActor() = default;

void CLightActor::applyLightType() {
    // Custom and globe lights leave here, which is what lets hand-set values survive setup.
    if (lightType != LIGHT_TYPE_FLASHLIGHT && lightType != LIGHT_TYPE_LANTERN) return;
    const bool lantern = lightType == LIGHT_TYPE_LANTERN;
    model.setModelName(lantern ? LANTERN_MODEL : FLASHLIGHT_MODEL);
    // Comes before the bounds are read, since the light's place is worked out from the model just
    // named.
    model.preCache();
    const CBoundingBox3D& bounds = model.getModelPtr()->bounds;
    const CVector centre = bounds.centre();
    // Centred in x and y, at the model's front in z: with a maximum z of 0.5, a lantern's light
    // sits at 0.5 and a flashlight's at 0.6.
    bLightPos = CVector(centre.x, centre.y,
                        lantern ? bounds.maximum.z : bounds.maximum.z + FLASHLIGHT_LENS_OFFSET);
    lightOrient = CVector(lantern ? LANTERN_PITCH : 0.0f, 0.0f, 0.0f);
    light.zoom = LIGHT_ACTOR_FOV;
    light.farDistance = LIGHT_ACTOR_FALLOFF;
    light.enabled = 0;
    pickupType = PICKUP_CARRY;
    if (lantern) {
        loadLanternFilters();
        // Only a starting filter: flickerTimer begins at zero, so the first process step already
        // draws another at random.
        light.setFilter(&sLanternFilters[0], 0, 0, 0);
    }
}

int CLightActor::pickLightType(const char* title, int withCustom, int currentType) {
    CPickList list;
    const int rows = withCustom ? TYPE_ROW_COUNT : TYPE_ROW_COUNT - 1;
    // Row 0 also serves a current type that has no row, such as Custom when that row is left out.
    int selected = 0;
    for (int row = 0; row < rows; ++row) {
        list.add(TYPE_ROW_TEXT[row]);
        if (TYPE_OF_ROW[row] == currentType) selected = row;
    }
    const int chosen = list.run(title, selected, 0);
    // Callers must test for a negative answer, not for zero, because 0 is the value of Custom.
    if (chosen < 0 || chosen >= rows) return -1;
    return TYPE_OF_ROW[chosen];
}

int CLightActor::editorCreate() {
    const int chosen = pickLightType(
        "Select type of light to fill in initial properties.  (You can manually adjust later).", 0,
        lightType);
    if (chosen < 0) return 0;
    // Only the type is recorded here; its defaults arrive when setup calls applyLightType.
    lightType = chosen;
    return 1;
}

void CLightActor::setup() {
    // Goes first so that the model is named before the box actor's setup and the lantern's filter
    // is chosen before light.init.
    applyLightType();
    CBoxActor::setup();
    light.init();
}

void CLightActor::process() {
    CBoxActor::process();
    const float dt = gFrameSeconds;
    if (lightType == LIGHT_TYPE_LANTERN) {
        // Runs whether or not the lantern is lit, as the status is tested further down. The new
        // delay replaces the timer instead of being added to it, so any overshoot is dropped.
        flickerTimer -= dt;
        if (flickerTimer <= 0.0f) {
            light.setFilter(&sLanternFilters[randomInt(0, LANTERN_FILTER_COUNT - 1)], 0, 0, 0);
            flickerTimer = randomFloat(0.0f, LANTERN_FLICKER_MAX);
        }
    }
    // A globe returns before light.enabled is looked at, so the "light status" row does not switch
    // it off.
    if (lightType == LIGHT_TYPE_GLOBE) {
        setLightPosition(glowLight, position());
        const int32_t r = grimRand() & GLOBE_RANDOM_MASK;
        // Whole-number division keeps the brightness within 0 to 31: a draw of 20000 gives 19 and
        // the highest, 32767, gives 31. The intensity takes the same draw undivided, so both
        // flicker together.
        glowLight.brightness = uint8_t(r / GLOBE_INTENSITY_DIVISOR);
        glowLight.intensity = r;
        glowLight.shadowMode = 0;
        setLightRadius(glowLight, GLOBE_RADIUS);
        gSet.addPointLight(glowLight);
        return;
    }
    if (!light.enabled) return;
    CVector at;
    localToWorld(at, bLightPos);
    light.position = at;
    CXform lightTurn, actorTurn;
    lightTurn.set(CVector(0.0f, 0.0f, 0.0f), lightOrient);
    actorTurn.set(CVector(0.0f, 0.0f, 0.0f), orient);
    CVector angles;
    // The light's own turn is combined with the actor's as rotations, since adding the angles
    // would not hold for every pose. With lightOrient zero, as on a flashlight, the result is
    // simply the actor's orientation.
    CXform::multiply(lightTurn, actorTurn).getAngles(angles);
    light.orientation.setRotation(angles);
    gSet.addDynamicLight(&light);
}

SActorType* CLightActor::getActorType() { return &gTypeCLightActor; }

void CLightActor::buildPropertyList(CActorPropertyList* list) {
    CBoxActor::buildPropertyList(list);
    list->addCustom("light type", showLightType, editLightType);
    // Rows for Custom only, because applyLightType would overwrite these values on a flashlight or
    // lantern at the next setup.
    if (lightType == LIGHT_TYPE_CUSTOM) {
        list->addVector("light pos", &bLightPos, nullptr);
        list->addVector("light orient", &lightOrient, nullptr);
        list->addCustom("light FOV", showLightFov, editLightFov);
        list->addFloat("light falloff", &light.farDistance, nullptr);
    }
    list->addBool("light status", &light.enabled);
}

void CLightActor::archive() {
    CBoxActor::archive();
    ioInt(&lightType, "lightType");
    // Worked out after lightType has passed through ioInt, so on reading it follows the stored
    // type. The calls below must keep their order, with the falloff after the status.
    const bool custom = lightType == LIGHT_TYPE_CUSTOM;
    if (custom) {
        ioVector(&bLightPos, "bLightPos");
        ioEulerAngles(&lightOrient, "lightOrient");
        float fov = light.zoom;
        ioFloat(&fov, "lightFov");
        light.zoom = fov;
    }
    ioInt(&light.enabled, "light status");
    if (custom) ioFloat(&light.farDistance, "light falloff");
}
