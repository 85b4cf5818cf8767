// lightactor_test.cpp - the light actor: the types' defaults after a load, the shared lantern
// filters, the globe's point light, the custom light's stored values, an unknown type and the
// type list at placing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/propertylist.h"
#include "foundation/crandom.h"
#include "platform/headless.h"
#include "props/lightactor.h"
#include "scene/filter.h"
#include "sets/set.h"
#include "tests/support/propworld.h"
#include "tests/support/testhome.h"

using propworld::CPropWorld;

namespace {

// Places light actors of each type, runs setup() and single steps on them, and looks at what they
// put into the set's lists. A spot light goes into dynamicList while it is enabled, and a globe
// puts a point light into pointLightList instead. Loading a block restores the stored values, and
// setup() then lays the type's own defaults over them, so the order of load, setup and later
// changes matters. The placing tests drive the type list with keys injected from a frame hook.
constexpr int ESC_KEY = 1;

class LightActor : public CPropWorld {
protected:
    void SetUp() override {
        CPropWorld::SetUp();
        // The counts alone decide how much of the global lists is in use, so zeroing them empties
        // both; the tests compare absolute counts.
        dynamicCount = 0;
        pointLightCount = 0;
    }
    void TearDown() override {
        // dynamicList holds pointers into the actors, so a count left standing would lead the next
        // test to this test's lights.
        dynamicCount = 0;
        pointLightCount = 0;
        // The hook is global too and would go on pressing keys in later tests.
        plat::headless::setFrameHook(nullptr, nullptr);
        CPropWorld::TearDown();
    }
    // Leaves setup() to the caller, so that a test can first fill in fields for setup() to keep or
    // override.
    CLightActor* light(int32_t type, const CVector& at = CVector(0, 0, 0)) {
        auto* l = placeAs<CLightActor>("CLightActor", "Light", at);
        l->lightType = type;
        return l;
    }
    // The light saved and read back, then set up.
    CLightActor* reloaded(CLightActor* l) {
        auto* back = static_cast<CLightActor*>(loadBlock("CLightActor", savedText(l)));
        back->setup();
        return back;
    }
    // The text of the sheet's row of that label ("" when absent).
    static std::string row(CMorvexActor* actor, const char* label) {
        CActorPropertyList list;
        list.owner = actor;
        actor->buildPropertyList(&list);
        for (int i = 0; i < list.count; ++i)
            if (std::string(list.entries[i].name) == label) {
                char text[PROPERTY_VALUE_SIZE];
                list.entries[i].formatValue(actor, text);
                return text;
            }
        return "";
    }
};

constexpr int ENTER_KEY = 28;

// Called from a frame hook, because the type list waits for its key inside the call under test.
// Press and release go in together, so the key is not left held down.
void pressEscape(uint32_t, void*) {
    plat::headless::injectKey(ESC_KEY, true);
    plat::headless::injectKey(ESC_KEY, false);
}

void pressEnter(uint32_t, void*) {
    plat::headless::injectKey(ENTER_KEY, true);
    plat::headless::injectKey(ENTER_KEY, false);
}

TEST_F(LightActor, FlashlightsAndLanternsComeBackOffAndCarried) {
    for (int32_t type : {LIGHT_TYPE_FLASHLIGHT, LIGHT_TYPE_LANTERN}) {
        CLightActor* l = light(type);
        // This and the pickup type are set to the opposite of what setup() should leave, so a
        // default that was not applied would show.
        l->light.enabled = 1;
        l->pickupType = PICKUP_CANT;
        const std::string text = savedText(l);
        auto* back = static_cast<CLightActor*>(loadBlock("CLightActor", text));
        EXPECT_EQ(back->light.enabled, 1) << "as stored";
        back->setup();
        EXPECT_EQ(back->light.enabled, 0) << type;
        EXPECT_EQ(back->pickupType, PICKUP_CARRY) << type;
        EXPECT_FLOAT_EQ(back->light.zoom, LIGHT_ACTOR_FOV);
        EXPECT_FLOAT_EQ(back->light.farDistance, LIGHT_ACTOR_FALLOFF);
        // The light point is measured from the model's own bounds: the flashlight's sits 0.1 in
        // front of the largest z, the lantern's exactly on it, both at the middle height.
        const CBoundingBox3D& bounds = back->model.getModelPtr()->bounds;
        if (type == LIGHT_TYPE_FLASHLIGHT) {
            EXPECT_STREQ(back->model.modelName, "flashlit.kfm");
            EXPECT_FLOAT_EQ(back->bLightPos.z, bounds.maximum.z + 0.1f);
            EXPECT_FLOAT_EQ(back->lightOrient.x, 0.0f);
        } else {
            EXPECT_STREQ(back->model.modelName, "lantern.kfm");
            EXPECT_FLOAT_EQ(back->bLightPos.z, bounds.maximum.z);
            // 15 degrees in radians, the lantern's downward tilt.
            EXPECT_FLOAT_EQ(back->lightOrient.x, 0.2617994f);
        }
        EXPECT_FLOAT_EQ(back->bLightPos.y, bounds.centre().y);
    }
}

TEST_F(LightActor, LanternsShareFiltersReadOnce) {
    CLightActor* first = light(LIGHT_TYPE_LANTERN);
    // The first lantern to be set up reads the filter files into the shared table.
    first->setup();
    ASSERT_TRUE(lanternFiltersLoaded());
    for (int i = 0; i < LANTERN_FILTER_COUNT; ++i)
        EXPECT_EQ(std::string(lanternFilter(i)->name), "lantern" + std::to_string(i) + ".raw");
    // A second lantern reads nothing: without the files it still sets up.
    for (int i = 0; i < LANTERN_FILTER_COUNT; ++i)
        std::remove(testhome::hostFile("art/lantern" + std::to_string(i) + ".raw").c_str());
    CLightActor* second = light(LIGHT_TYPE_LANTERN, CVector(3, 0, 0));
    second->setup();
    EXPECT_EQ(second->light.filterKernel != nullptr, true);
    // The flicker picks a shared filter when its timer runs out.
    second->flickerTimer = 0.0f;
    step(second);
    EXPECT_GE(second->flickerTimer, 0.0f);
    EXPECT_LE(second->flickerTimer, LANTERN_FLICKER_MAX);
}

TEST_F(LightActor, AGlobeAddsAFlickeringPointLightAndNoSpotLight) {
    // Run with the light on and off: a globe flickers either way and must add no spot light in
    // either case.
    for (int32_t status : {1, 0}) {
        CLightActor* l = light(LIGHT_TYPE_GLOBE, CVector(1, 2, 3));
        l->setup();
        l->light.enabled = status;
        // The seed is set twice: first to record four draws, then to rewind the generator so the
        // steps draw the same four. setup() has to come before this, as a draw in between would
        // shift the sequence.
        grimSrand(propworld::SEED);
        std::vector<int32_t> expected;
        for (int i = 0; i < 4; ++i) expected.push_back(grimRand() & 0x7FFF);
        grimSrand(propworld::SEED);
        pointLightCount = 0;
        int added = 0;
        for (int i = 0; i < 4; ++i) {
            step(l);
            // Brightness is the draw divided by 1024 in whole numbers: 5000 gives 4, but 1023
            // gives 0 and then no light is added.
            if (expected[size_t(i)] / 1024 == 0) continue; // too weak for the set's list
            ASSERT_EQ(pointLightCount, ++added) << i;
            const SPointLight& p = pointLightList[pointLightCount - 1];
            EXPECT_EQ(p.intensity, expected[size_t(i)]);
            EXPECT_EQ(p.brightness, expected[size_t(i)] / 1024);
            EXPECT_FLOAT_EQ(p.radiusF, GLOBE_RADIUS);
            EXPECT_EQ(p.shadowMode, 0);
            EXPECT_FLOAT_EQ(p.positionF.y, 2.0f);
        }
        // Four weak draws would skip every check in the loop, so at least one light is required.
        EXPECT_GT(added, 0);
        EXPECT_EQ(dynamicCount, 0) << status;
    }
}

TEST_F(LightActor, ACustomLightKeepsItsHandSetValues) {
    CLightActor* l = light(LIGHT_TYPE_CUSTOM);
    l->bLightPos = CVector(0.5f, 1.5f, -2.0f);
    l->lightOrient = CVector(0.25f, -0.5f, 0.125f);
    l->light.zoom = 80.0f;
    l->light.farDistance = 12.5f;
    l->light.enabled = 1;
    // Run before saving and again after loading; neither pass may replace a custom light's values
    // with defaults.
    l->setup();
    CLightActor* back = reloaded(l);
    EXPECT_FLOAT_EQ(back->bLightPos.z, -2.0f);
    EXPECT_FLOAT_EQ(back->lightOrient.y, -0.5f);
    EXPECT_FLOAT_EQ(back->lightOrient.z, 0.125f);
    EXPECT_FLOAT_EQ(back->light.zoom, 80.0f);
    EXPECT_FLOAT_EQ(back->light.farDistance, 12.5f);
    EXPECT_EQ(back->light.enabled, 1);
    EXPECT_EQ(row(back, "light FOV"), "80 mm");
    EXPECT_EQ(row(back, "light type"), "Custom");
}

TEST_F(LightActor, AnUnknownTypeShowsQuestionMarksAndActsAsASpotLight) {
    CLightActor* l = light(7, CVector(4, 0, 0));
    l->bLightPos = CVector(0, 1, 0);
    l->light.enabled = 1;
    l->setup();
    EXPECT_EQ(row(l, "light type"), "???");
    EXPECT_EQ(row(l, "light FOV"), "") << "custom rows only for Custom";
    // The light lands at the actor's place plus its light point: (4, 0, 0) and (0, 1, 0) give (4,
    // 1, 0).
    step(l);
    ASSERT_EQ(dynamicCount, 1);
    // The list points at the actor's own light, not at a copy.
    EXPECT_EQ(dynamicList[0], &l->light);
    EXPECT_FLOAT_EQ(l->light.position.x, 4.0f);
    EXPECT_FLOAT_EQ(l->light.position.y, 1.0f);
    // A step only adds to the list, so it is emptied by hand before the disabled light is tried.
    dynamicCount = 0;
    l->light.enabled = 0;
    step(l);
    EXPECT_EQ(dynamicCount, 0);
}

TEST_F(LightActor, TheSpotLightTurnsWithTheActorAndSitsAtItsLightPoint) {
    CLightActor* l = light(LIGHT_TYPE_LANTERN, CVector(2, 0, -1));
    l->orient = CVector(0, 0.5f, 0);
    l->setup();
    // Switched on after setup(), which turns a lantern off.
    l->light.enabled = 1;
    step(l);
    ASSERT_EQ(dynamicCount, 1);
    CVector at;
    l->localToWorld(at, l->bLightPos);
    EXPECT_NEAR(l->light.position.x, at.x, 1e-5f);
    EXPECT_NEAR(l->light.position.z, at.z, 1e-5f);
    // Forward: the lantern's 15 degrees down, then the actor's heading.
    CMatrix tilt;
    tilt.setRotation(CVector(LANTERN_PITCH, 0, 0));
    CVector tilted, expected;
    tilt.transformVector(tilted, CVector(0, 0, 1));
    l->rotateToWorld(expected, tilted);
    // The third column is the light's forward axis in the world. Tilted by 15 degrees, its y is
    // about -0.26, and turning by the heading leaves that as it is.
    const CVector forward = l->light.orientation.column(2);
    EXPECT_NEAR(forward.x, expected.x, 1e-5f);
    EXPECT_NEAR(forward.y, expected.y, 1e-5f);
    EXPECT_NEAR(forward.z, expected.z, 1e-5f);
    EXPECT_LT(forward.y, 0.0f) << "pointing down";
}

TEST_F(LightActor, TheTypeListPicksTheCurrentTypesRow) {
    plat::headless::setFrameHook(pressEnter, nullptr);
    for (int32_t type :
         {LIGHT_TYPE_FLASHLIGHT, LIGHT_TYPE_LANTERN, LIGHT_TYPE_GLOBE, LIGHT_TYPE_CUSTOM})
        EXPECT_EQ(CLightActor::pickLightType("Pick", 1, type), type);
    // The 0 leaves out the Custom row, so a request for Custom has nothing to select and Enter
    // takes the first row, the flashlight.
    EXPECT_EQ(CLightActor::pickLightType("Pick", 0, LIGHT_TYPE_CUSTOM), LIGHT_TYPE_FLASHLIGHT)
        << "without its row Custom selects the first";
    CLightActor* l = light(LIGHT_TYPE_LANTERN);
    EXPECT_EQ(l->editorCreate(), 1);
    EXPECT_EQ(l->lightType, LIGHT_TYPE_LANTERN);
}

TEST_F(LightActor, CancellingTheTypeListCancelsThePlacing) {
    CLightActor* l = light(LIGHT_TYPE_GLOBE);
    plat::headless::setFrameHook(pressEscape, nullptr);
    // Escape makes the placing return 0 and leaves the light's type as it was.
    EXPECT_EQ(l->editorCreate(), 0);
    EXPECT_EQ(l->lightType, LIGHT_TYPE_GLOBE);
}

} // namespace
