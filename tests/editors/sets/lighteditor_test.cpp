// lighteditor_test.cpp - the light editor: the thumbnail layout by light count and screen
// height, the velocity's stored form, removing filters, resolving master spot-list entries (two
// lights of one name, an entry without a spot light), and with injected keys: accepting a
// position refused at 95 visible lights and allowed at 94, onTime kept through positioning, the
// property page's velocity and filter deletion; and the menu on a set built in the test, whose
// shadow-map thumbnails follow the number of spot lights and the screen's height.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editors/sets/lighteditor.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herolight.h"
#include "scene/light.h"
#include "sets/set.h"
#include "tests/editors/sets/seteditortest.h"
#include "tests/support/golden.h"
#include "tests/sets/settest.h"
#include "tests/support/testhome.h"

namespace {

using Events = std::vector<std::pair<int, std::string>>;

class LightEditor : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        gSet.resetLights();
        gSet.cameraCount = 0;
        gSet.lightCount = 0;
        visibleSpotCount = 0;
    }
    void TearDown() override {
        gSet.resetLights();
        gSet.lightCount = 0;
        visibleSpotCount = 0;
        CToolkitTest::TearDown();
    }
    C3DSLight& addLight(const char* name, int type) {
        C3DSLight& light = gSet.lights[gSet.lightCount++];
        light = C3DSLight();
        light.type = type;
        copyString(light.name, sizeof light.name, name);
        return light;
    }
    // Filter entries without loading their pictures.
    static void setFilters(C3DSLight& light, int count) {
        for (int i = 0; i < count; ++i) {
            std::snprintf(light.filterName[i], LIGHT_FILTER_NAME_SIZE, "%c.raw", 'a' + i);
            light.filterTime[i] = 0.5f * float(i + 1);
            light.filterParam[i] = 10 * (i + 1);
            testhome::writeFile(std::string("art/") + light.filterName[i],
                                std::vector<uint8_t>(64 * 64, 128));
        }
        light.filterCount = count;
    }
};

TEST_F(LightEditor, ThumbnailLayoutByCountAndScreen) {
    struct SCase {
        int32_t count, height, size, top;
    };
    const SCase cases[] = {{31, 480, 48, 192}, {30, 480, 64, 288}, {1, 600, 64, 288},
                           {96, 768, 48, 192}, {30, 400, 0, 0},    {31, 479, 0, 0}};
    for (const SCase& c : cases) {
        const SLightThumbLayout layout = lightThumbLayout(c.count, c.height);
        EXPECT_EQ(layout.size, c.size) << c.count << " lights, " << c.height << " lines";
        EXPECT_EQ(layout.top, c.top) << c.count << " lights, " << c.height << " lines";
    }
}

TEST_F(LightEditor, VelocityStoredAsRoundedTimes256) {
    struct SCase {
        float typed;
        int32_t stored;
        const char* shown;
    };
    const SCase cases[] = {{1.5f, 384, "1.500000"}, {-0.001f, 0, "0.000000"},
                           {-1.0f, -256, "-1.000000"}, {0.002f, 1, "0.003906"}};
    for (const SCase& c : cases) {
        EXPECT_EQ(lightVelocityFromInput(c.typed), c.stored) << c.typed;
        char text[32];
        std::snprintf(text, sizeof text, "%f", double(c.stored) / 256.0);
        EXPECT_STREQ(text, c.shown);
    }
}

TEST_F(LightEditor, RemovingTheFirstOfThreeFiltersKeepsTheOthers) {
    C3DSLight& light = addLight("lamp", eSpotLight);
    setFilters(light, 3);
    removeLightFilter(light, 0);
    ASSERT_EQ(light.filterCount, 2);
    EXPECT_STREQ(light.filterName[0], "b.raw");
    EXPECT_EQ(light.filterTime[0], 1.0f);
    EXPECT_EQ(light.filterParam[0], 20);
    EXPECT_STREQ(light.filterName[1], "c.raw");
    EXPECT_EQ(light.filterTime[1], 1.5f);
    EXPECT_EQ(light.filterParam[1], 30);
    removeLightFilter(light, 5); // outside: nothing
    EXPECT_EQ(light.filterCount, 2);
}

TEST_F(LightEditor, MasterEntriesResolveToTheirOwnLight) {
    addLight("twin", eSpotLight);
    addLight("omni", eOmniLight);
    addLight("twin", eSpotLight);
    EXPECT_EQ(findSetLightOfMasterSpot(gSet, 0), 0);
    EXPECT_EQ(findSetLightOfMasterSpot(gSet, 1), 2);
    EXPECT_EQ(settest::fatalOf([] { findSetLightOfMasterSpot(gSet, 2); }),
              "Can't resolve master light number");
}

TEST_F(LightEditor, AcceptingIsRefusedFrom95VisibleLights) {
    struct SCase {
        int32_t visible;
        int accepted;
    };
    for (const SCase c : {SCase{95, 0}, SCase{94, 1}}) {
        C3DSLight& light = addLight("lamp", eSpotLight);
        light.onTime = 2.0f;
        light.pos = CVector(1, 2, 3);
        visibleSpotCount = c.visible;
        // Space; (refused: any key); Escape held.
        script({{3, "key 57"}, {8, "char x"}, {14, "down 1"}, {16, "up 1"}});
        EXPECT_EQ(positionLight(gSet, light), c.accepted) << c.visible;
        EXPECT_EQ(light.onTime, 2.0f);
        EXPECT_EQ(light.pos.x, 1.0f);
        EXPECT_EQ(gHeroLight.enabled, 0);
        gSet.lightCount = 0;
    }
}

TEST_F(LightEditor, PositioningRenamesAndKeepsOnTime) {
    C3DSLight& light = addLight("lamp", eSpotLight);
    light.onTime = 2.0f;
    // N opens "Edit light name": the new name replaces the selected text; then Enter accepts it
    // and Space accepts the position.
    script({{3, "key 49"}, {6, "char spot"}, {9, "key 28"}, {14, "key 57"}});
    EXPECT_EQ(positionLight(gSet, light), 1);
    EXPECT_STREQ(light.name, "spot");
    EXPECT_EQ(light.onTime, 2.0f);
}

TEST_F(LightEditor, ANameWithAQuoteIsRefusedWithABox) {
    C3DSLight& light = addLight("lamp", eSpotLight);
    // N, a name with '"', Enter: the box (Enter), then Space accepts the position.
    script({{3, "key 49"}, {6, "char sp\"ot"}, {9, "key 28"}, {13, "key 28"}, {18, "key 57"}});
    EXPECT_EQ(positionLight(gSet, light), 1);
    EXPECT_STREQ(light.name, "lamp");
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "\"sp\"ot\" can't name a light: no quotes");
}

TEST_F(LightEditor, PropertyPageVelocityAndFilterDeletion) {
    C3DSLight& light = addLight("lamp", eSpotLight);
    setFilters(light, 3);
    // H, "1.5", Enter; I, "-0.001", Enter; D and Enter on the first filter; Escape.
    script({{3, "char H"},
            {6, "char 1.5"},
            {8, "key 28"},
            {12, "char I"},
            {15, "char -0.001"},
            {17, "key 28"},
            {21, "char D"},
            {25, "key 28"},
            {30, "key 1"}});
    editLightProperties(gSet, 0);
    EXPECT_EQ(light.filterVelX, 384);
    EXPECT_EQ(light.filterVelY, 0);
    ASSERT_EQ(light.filterCount, 2);
    EXPECT_STREQ(light.filterName[0], "b.raw");
    EXPECT_EQ(light.filterTime[0], 1.0f);
    EXPECT_EQ(light.filterParam[0], 20);
    EXPECT_STREQ(light.filterName[1], "c.raw");
    EXPECT_EQ(light.filterParam[1], 30);
}

TEST_F(LightEditor, FilterErrorsWithoutFiltersAndAtTheLimit) {
    C3DSLight& light = addLight("lamp", eSpotLight);
    script({{3, "char D"}, {6, "key 28"}, {9, "char E"}, {12, "key 28"}, {15, "key 1"}});
    editLightProperties(gSet, 0);
    EXPECT_EQ(light.filterCount, 0);
    setFilters(light, MAX_LIGHT_FILTERS);
    script({{3, "char C"}, {6, "key 28"}, {9, "key 1"}});
    editLightProperties(gSet, 0);
    EXPECT_EQ(light.filterCount, MAX_LIGHT_FILTERS);
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "Already max filters for this light.");
}

// The menu on a set built in the test: the thumbnails of the master spot lights by their count,
// found by the outline of the one under the mouse (colour 1), and none on a 400-line screen.
class LightEditorMenu : public LightEditor {
protected:
    void SetUp() override {
        LightEditor::SetUp();
        seteditortest::buildSet();
        gSet.resetLights();
    }
    void TearDown() override {
        seteditortest::releaseSet();
        LightEditor::TearDown();
    }
};

TEST_F(LightEditorMenu, ThumbnailsByCountWithTheHoveredOutline) {
    struct SCase {
        int32_t lights, height;
        int mouseX, mouseY; // inside the second thumbnail when there are thumbnails
        int outlineX, outlineY;
    };
    const SCase cases[] = {{31, 480, 60, 200, 48, 192}, {30, 480, 70, 300, 64, 288},
                           {31, 400, 60, 200, -1, -1}};
    for (const SCase& c : cases) {
        // The editor works in the game's video mode.
        gGame->gamePIXX = 640, gGame->gamePIXY = c.height;
        gSet.lightCount = 1;
        for (int32_t i = 1; i < c.lights; ++i) {
            C3DSLight& light = setscene::setLight(i, ("l" + std::to_string(i)).c_str(),
                                                  eSpotLight, CVector(float(i % 8) - 4, 10, 8),
                                                  CVector(1.3f, 0, 0));
            light.sizeX = light.sizeY = 16;
        }
        const std::string shot = testhome::hostFile("menu.png");
        script({{2, "mouse " + std::to_string(c.mouseX) + " " + std::to_string(c.mouseY)},
                {5, "shot " + shot},
                {6, "key 1"}});
        gSet.geometryName[0] = 0; // no thumbnails to build
        lightEditor(gSet);
        gGame->gamePIXY = 480;
        copyString(gSet.geometryName, sizeof gSet.geometryName, "room.geo");
        // The menu as it was shown before Escape.
        int width = 0, height = 0;
        const std::vector<uint32_t> image = golden::readImage(shot, &width, &height);
        ASSERT_EQ(height, c.height);
        auto at = [&](int x, int y) { return image[size_t(y) * size_t(width) + size_t(x)]; };
        if (c.outlineX < 0) {
            int lit = 0;
            for (int y = 192; y < height; ++y)
                for (int x = 0; x < width; ++x) lit += at(x, y) != 0;
            EXPECT_LT(lit, 200) << "only the pointer below the menu";
            continue;
        }
        EXPECT_EQ(at(c.outlineX, c.outlineY), rgbOf(1)) << c.lights;
        EXPECT_NE(at(c.outlineX - 1, c.outlineY), rgbOf(1)) << c.lights;
    }
}

TEST_F(LightEditorMenu, A97thSpotLightIsRefusedWithABoxAndTheMenuStays) {
    gSet.lightCount = 1;
    for (int32_t i = 1; i < MAX_SPOT_LIGHTS; ++i) {
        C3DSLight& light =
            setscene::setLight(i, ("l" + std::to_string(i)).c_str(), eSpotLight,
                               CVector(float(i % 8) - 4, 10, 8), CVector(1.3f, 0, 0));
        light.sizeX = light.sizeY = 16;
    }
    gSet.geometryName[0] = 0; // no thumbnails to build
    // "1. Add spot light": the box (Enter); then "7. Clone a light" on the first, a spot light:
    // the box again (Enter); Escape leaves the menu.
    script({{3, "char 1"},
            {8, "key 28"},
            {12, "char 7"},
            {16, "key 28"},
            {20, "key 28"},
            {26, "key 1"}});
    lightEditor(gSet);
    copyString(gSet.geometryName, sizeof gSet.geometryName, "room.geo");
    EXPECT_EQ(gSet.lightCount, MAX_SPOT_LIGHTS);
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "Too many spot lights already (at most 96)!");
    EXPECT_GE(framesShown(), 26); // the menu ran on to the Escape
}

} // namespace
