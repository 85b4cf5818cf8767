// lighteditor.cpp - the light editor: its menu with the shadow-map thumbnails of the spot lights,
// positioning a light through the hero light, adding, cloning and deleting lights, and the
// property page of one light.
#include "editors/sets/lighteditor.h"

#include <cmath>
#include <cstring>

#include "editors/sets/savesetdialog.h"
#include "editors/sets/unsavedset.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/herolight.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "scene/light.h"
#include "sets/set.h"
#include "sets/thumbnails.h"
#include "skeletal/freeviewer.h"
#include "ui/edkeys.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"
#include "ui/picklist.h"

namespace {

// Runs a menu loop over one set and turns keys and thumbnail clicks into edits of the set's light
// array. Two numberings run side by side: the array mixes light types, while the master spot list
// counts spot lights alone, so a pick from that list passes through findSetLightOfMasterSpot
// before an edit. The renderer lights are made from the array, which is why changes to spot lights
// are followed by resetLights and then initScene. Placement works on a free viewer and a local
// copy of the name, and writes them into the light once the user accepts.
constexpr int ESCAPE = 27;
constexpr int ROW = SMALL_FONT_LINE;
constexpr int LIST_TOP = 22;
constexpr int TALL_SCREEN = 480;       // screens from this height show the thumbnails
constexpr int LIGHT_VIEW_HEIGHT = 240; // the set view's height while a light is placed
constexpr int SHADOW_VIEW_X = 384, SHADOW_VIEW_SIZE = 256;
constexpr int MAX_NAME_INPUT = 100; // characters of "Edit light name"
constexpr float RADIANS_TO_DEGREES = 57.29577951f;
constexpr int OUTLINE_COLOUR = 1;

// The renderer light of master spot-list entry k.
CMorvexLight* masterSpot(int32_t k) {
    // The range is checked because positionSpotLight derives k from the set's array, not from this
    // list; its caller has to test for null.
    return k >= 0 && k < masterSpotCount ? masterSpotList[k] : nullptr;
}

// A pick list of the master spot lights: the chosen entry, or -1.
int32_t pickMasterSpot(const char* title) {
    CPickList list;
    // Names go in by list position, so the returned choice is itself a master spot index, not an
    // index of the set's array.
    for (int32_t i = 0; i < masterSpotCount; ++i) list.add(masterSpotList[i]->name);
    return list.run(title, 0, 0);
}

// The light's precomputation when "Precompute light visibility?" is answered yes (index -1: all
// lights), after the renderer lights were released; the scene is initialised again.
void releaseAndPrecompute(CMorvexSet& set, int32_t index) {
    // The renderer lights are gone before the question is asked. initScene comes last and runs on
    // either answer, because the menu loop reads the master spot list again on its next frame.
    set.resetLights();
    if (gEdTools->askYesNo("Precompute light visibility?")) set.precomuputeLightVisibility(index);
    set.initScene();
}

// True when name can name a light (isLightName); otherwise an error box says why.
bool acceptLightName(const char* name) {
    if (isLightName(name)) return true;
    gEdTools->error("\"%s\" can't name a light: no quotes", name);
    return false;
}

// Asks for a name while the light's name is empty or refused: 0 when the input was cancelled.
int askLightName(C3DSLight& light, const char* prompt) {
    // A name that is already there skips the prompt, so one typed during placement is kept. A
    // refused name is emptied to keep the loop going; otherwise the loop would end and return 1
    // with it.
    while (light.name[0] == 0) {
        if (!gEdTools->inputString(prompt, light.name, SET_NAME_SIZE, 0)) return 0;
        if (!acceptLightName(light.name)) light.name[0] = 0;
    }
    return 1;
}

// True when the set can take one more light of the type: at most MAX_SET_LIGHTS lights, of
// which at most MAX_SPOT_LIGHTS spot lights (the frame's master spot list); otherwise an error
// box says which is full.
bool roomForLight(const CMorvexSet& set, int32_t type) {
    if (set.lightCount >= MAX_SET_LIGHTS) {
        gEdTools->error("Too many lights already!");
        return false;
    }
    // Spot lights are counted for any type asked for, but the count decides only for a new spot
    // light: a light of another type can still be cloned while the array has room.
    int32_t spots = 0;
    for (int32_t i = 0; i < set.lightCount; ++i) spots += set.lights[i].type == eSpotLight;
    if (type == eSpotLight && spots >= MAX_SPOT_LIGHTS) {
        gEdTools->error("Too many spot lights already (at most %d)!", MAX_SPOT_LIGHTS);
        return false;
    }
    return true;
}

// The thumbnails of the master spot lights: the entry under the mouse, or -1.
int32_t drawLightThumbnails() {
    const SLightThumbLayout layout = lightThumbLayout(masterSpotCount, gScreen.height);
    if (layout.size == 0) return -1;
    gGame->passLightSwitches();
    int32_t hovered = -1;
    int x = 0, y = layout.top;
    for (int32_t i = 0; i < masterSpotCount; ++i) {
        // A row breaks where the next thumbnail would cross the right edge: at size 64 on a screen
        // 640 wide, ten fit (x from 0 to 576) and the eleventh opens a new row. The x > 0 test
        // keeps a thumbnail wider than the screen from leaving an empty row before it.
        if (x > 0 && x + layout.size > gScreen.width) {
            x = 0;
            y += layout.size;
        }
        masterSpotList[i]->drawShadowMap(x, y, layout.size);
        drawStringAt(x, y, masterSpotList[i]->name);
        // The ranges exclude their far edge, so a pixel between two neighbours belongs to one of
        // them and at most one entry is hovered.
        if (gMouseX >= x && gMouseX < x + layout.size && gMouseY >= y &&
            gMouseY < y + layout.size) {
            hovered = i;
            const CColorScope colour(OUTLINE_COLOUR);
            drawRect(x, y, x + layout.size - 1, y + layout.size - 1);
        }
        x += layout.size;
    }
    return hovered;
}

void drawLightMenu(const CMorvexSet& set) {
    drawStringAt(0, 0, "Zandrel Light Editor");
    const int w = gScreen.width, h = gScreen.height;
    int x = 0, y = LIST_TOP;
    for (int32_t i = 0; i < masterSpotCount; ++i) {
        printAt(x, y, "%2d. %s", i, masterSpotList[i]->name);
        y += ROW;
        // Names fill the top third of the screen in columns a sixth of its width. At a height of
        // 480 a column ends once y reaches 160 - 22 = 138, clear of the command rows that start at
        // 160.
        if (y >= h / 3 - LIST_TOP) {
            y = LIST_TOP;
            x += w / 6;
        }
    }
    const int y0 = h / 3;
    if (set.lightCount < MAX_SET_LIGHTS) drawStringAt(0, y0, "1.  Add spot light");
    if (set.lightCount > 0) drawStringAt(0, y0 + ROW, "2.  Position spot light");
    drawStringAt(w / 4, y0, "3.  Delete light");
    drawStringAt(w / 4, y0 + ROW, "4.  Precompute visiblity");
    drawStringAt(w / 2, y0, "5.  Set ambient light");
    drawStringAt(w / 2, y0 + ROW, "6.  Edit properties");
    drawStringAt(w / 2 + w / 4, y0, "7.  Clone a light");
    drawStringAt(w / 2 + w / 4, y0 + ROW, "S.  Save set");
}

void deleteChosenLight(CMorvexSet& set) {
    CPickList list;
    for (int32_t i = 0; i < set.lightCount; ++i) list.add(set.lights[i].name);
    const int32_t index = list.run("Delete spot light", 0, 0);
    if (index < 0) return;
    // Read before deleteLight, which moves a later light into this index. Removing a light of
    // another type leaves the numbering of the spot lights as it was, so the master spot list is
    // rebuilt only for a spot light.
    const bool spot = set.lights[index].type == eSpotLight;
    deleteLight(set, index);
    markSetChanged();
    if (spot) {
        set.resetLights();
        set.initScene();
    }
}

void setAmbientLevel(CMorvexSet& set) {
    // Kept as a fraction and edited in percent: 0.25 is offered as 25, and an input of 40 is
    // stored as about 0.4.
    float level = set.ambient * 100.0f;
    if (!gEdTools->inputFloat("Set ambient level (0..100)", &level, 1, 0.0f, 100.0f, 1)) return;
    set.ambient = level * 0.01f;
    markSetChanged();
    // Each camera holds its own copy of the level, which would stay at the old value without this
    // loop.
    for (int32_t i = 0; i < set.cameraCount; ++i) set.cameras[i].ambient = set.ambient;
}

// Lets the user pick a master spot light under the title and runs the action on its light in the
// set; nothing when the pick is cancelled.
void withPickedSpotLight(CMorvexSet& set, const char* title, void (*action)(CMorvexSet&, int32_t)) {
    const int32_t k = pickMasterSpot(title);
    // The pick is a master spot index but the actions take an array index. With the lights spot,
    // other, spot, picking entry 1 runs the action on array index 2.
    if (k >= 0) action(set, findSetLightOfMasterSpot(set, k));
}

// Runs one menu key; false for Escape.
bool runLightMenuKey(CMorvexSet& set, int key) {
    switch (key) {
    case ESCAPE:
        return false;
    case '1': {
        // addSpotLight returns nothing, so a changed count is the sign that the light was kept. A
        // cancelled one puts the count back and the set stays unmarked.
        const int32_t before = set.lightCount;
        addSpotLight(set);
        if (set.lightCount != before) markSetChanged();
        break;
    }
    case '2':
        // No markSetChanged is needed here or for '6': positionSpotLight and editLightProperties
        // call it themselves.
        withPickedSpotLight(set, "Position spot light", positionSpotLight);
        break;
    case '3':
        deleteChosenLight(set);
        break;
    case '4':
        releaseAndPrecompute(set, -1);
        break;
    case '5':
        setAmbientLevel(set);
        break;
    case '6':
        withPickedSpotLight(set, "Edit spot light properties", editLightProperties);
        break;
    case '7': {
        const int32_t before = set.lightCount;
        withPickedSpotLight(set, "Clone which light", cloneLight);
        if (set.lightCount != before) markSetChanged();
        break;
    }
    case 'S':
        saveSetDialog(set);
        break;
    default:
        break;
    }
    return true;
}

// The positioning frame's texts.
void drawPositionText(const CFreeViewer& viewer, const char* name) {
    drawStringAt(0, 0, "Position light.  Press SPACE when done");
    drawStringAt(0, ROW, name);
    // The viewer's angles are in radians and shown in degrees, in the order pitch, roll, heading;
    // the view angle is printed unconverted.
    printAt(0, 2 * ROW, "pos: %4.1f %4.1f %4.1f   pbh: %3.1f %3.1f %6.3f   fov : %2.1f",
            double(viewer.x), double(viewer.y), double(viewer.z),
            double(viewer.pitch * RADIANS_TO_DEGREES), double(viewer.roll * RADIANS_TO_DEGREES),
            double(viewer.heading * RADIANS_TO_DEGREES), double(viewer.viewAngle));
    const float frameTime = gGame->getFrameTime();
    printAt(0, gScreen.height - ROW, "%f", frameTime > 0.0f ? double(1.0f / frameTime) : 0.0);
}

// The hero light takes the viewer's place and the light's beam.
void placeHeroLight(const CFreeViewer& viewer, const C3DSLight& light) {
    gHeroLight.position = CVector(viewer.x, viewer.y, viewer.z);
    // The vector's order is pitch, heading, roll, the same as in the light's orient, which
    // positionLight reads and writes back.
    gHeroLight.orientation.setRotation(CVector(viewer.pitch, viewer.heading, viewer.roll));
    gHeroLight.zoom = viewer.viewAngle;
    // The aspect in 16.16 fixed point: 0.75 becomes 49152.
    gHeroLight.projectionFactor = int32_t(light.aspect * 65536.0f);
    gHeroLight.setFilterScale(light.intensity);
    gHeroLight.enabled = 1;
}

} // namespace

SLightThumbLayout lightThumbLayout(int32_t count, int32_t screenHeight) {
    if (screenHeight < TALL_SCREEN) return {0, 0};
    if (count <= 30) return {64, 288};
    return {48, 192};
}

int32_t lightVelocityFromInput(float value) {
    // Adding 0.5 before the floor rounds to the nearest step on both sides of zero, where a plain
    // cast would cut toward zero: 1.5 gives 384, -1.5 gives floor(-383.5) = -384, and 0.003 gives
    // floor(1.268) = 1.
    return int32_t(std::floor(double(value) * 256.0 + 0.5));
}

void removeLightFilter(C3DSLight& light, int32_t index) {
    // The range test also absorbs the -1 of a cancelled pickFilter, which editLightProperties
    // passes on unchecked.
    if (index < 0 || index >= light.filterCount) return;
    // The three arrays are parallel and have to shift together. Removing entry 1 of 3 copies entry
    // 2 into slot 1 and lowers the count to 2; slot 2 keeps its old content but is no longer
    // counted.
    for (int32_t i = index; i + 1 < light.filterCount; ++i) {
        std::memcpy(light.filterName[i], light.filterName[i + 1], LIGHT_FILTER_NAME_SIZE);
        light.filterTime[i] = light.filterTime[i + 1];
        light.filterParam[i] = light.filterParam[i + 1];
    }
    --light.filterCount;
}

int32_t findSetLightOfMasterSpot(const CMorvexSet& set, int32_t k) {
    int32_t seen = 0;
    for (int32_t i = 0; i < set.lightCount; ++i) {
        if (set.lights[i].type != eSpotLight) continue;
        // Compared before seen is raised, so k = 0 means the first spot light. For spot, other,
        // spot and k = 1, index 0 raises seen to 1, index 1 is skipped and 2 is returned. A
        // negative k matches nothing and ends in GTFO.
        if (seen == k) return i;
        ++seen;
    }
    GTFO("Can't resolve master light number");
}

void lightEditor(CMorvexSet& set) {
    const CEdFontKept font; // the video modes below choose fonts of their own
    if (set.geometryName[0]) set.buildThumbnails(0);
    gGame->setGameRes();
    set.initScene();
    while (!gQuitting) {
        clearFrameBuffer();
        const int32_t hovered = drawLightThumbnails();
        drawLightMenu(set);
        gEdTools->drawMousePointer(0);
        pagePresent();
        // A key is fetched only when one is waiting, so the frame and the hover test keep running
        // between key presses.
        if (keyWaiting() && !runLightMenuKey(set, getKeyUpper())) break;
        // hovered was found before the key above was run, and that key may have deleted a light,
        // so it is tested again against the current count.
        if ((gMouseButtons & 1) && hovered >= 0 && hovered < masterSpotCount) {
            // The click is consumed here; otherwise the same press could start another placement
            // on the next pass.
            gMouseButtons &= ~1;
            positionSpotLight(set, findSetLightOfMasterSpot(set, hovered));
        }
    }
    clearKeyboard();
    set.resetLights();
    gGame->setMenuRes();
    gHeroLight.enabled = 0;
}

int positionLight(CMorvexSet& set, C3DSLight& light) {
    // Placement runs with an on time of zero. The value is put back after the loop, which
    // acceptance, Escape and quitting all reach.
    const float savedOnTime = light.onTime;
    light.onTime = 0.0f;
    if (gHeroLight.depthImage == nullptr) gHeroLight.init();
    // A set without cameras can still have its light placed, by the shadow map alone. The flag
    // also keeps the camera stepping below from taking a remainder by zero.
    const bool haveCamera = set.cameraCount > 0;
    if (haveCamera) set.setCameraView(0);
    set.actors.count = 0;
    CFreeViewer viewer;
    viewer.x = light.pos.x, viewer.y = light.pos.y, viewer.z = light.pos.z;
    viewer.pitch = light.orient.x, viewer.heading = light.orient.y, viewer.roll = light.orient.z;
    viewer.viewAngle = light.fov;
    char name[SET_NAME_SIZE];
    // Edits go to this copy. light.name keeps the last accepted name, which is what a refused
    // input falls back to.
    copyString(name, sizeof name, light.name);
    if (gScreen.height >= TALL_SCREEN && haveCamera) set.resetCamera(0, 0, LIGHT_VIEW_HEIGHT);
    gGame->startFrameTimer();

    bool lightView = true;
    int32_t stepped = 0;
    int accepted = 0;
    CKeyboard& keys = *gKeyboard;
    while (!gQuitting) {
        // The set view is limited to LIGHT_VIEW_HEIGHT lines on a tall screen, so texts and
        // thumbnails outside it would pile up without the clear.
        if (gScreen.height >= TALL_SCREEN) clearFrameBuffer();
        flushKeyQueue();
        viewer.update();
        if (lightView) {
            // The hero light moves before set.render, so the frame shows the beam from where the
            // viewer is now.
            placeHeroLight(viewer, light);
            if (haveCamera) {
                set.render(0);
                if (keys.wasPressed(eScanC)) {
                    // Wraps after the last camera: with three cameras the steps run 0, 1, 2, 0.
                    stepped = (stepped + 1) % set.cameraCount;
                    set.setCameraView(stepped);
                }
            }
        }
        gGame->passLightSwitches();
        // On a screen no taller than the set view the shadow map has no room of its own, so it
        // appears only while M has turned the set view off.
        if (!lightView || gScreen.height > LIGHT_VIEW_HEIGHT)
            gHeroLight.drawShadowMap(SHADOW_VIEW_X, 0, SHADOW_VIEW_SIZE);
        const int32_t clicked = pickCameraFromThumbnails(set, nullptr);
        if (clicked >= 0) set.setCameraView(clicked);
        if (keys.wasPressed(eScanM)) {
            lightView = !lightView;
            // Coming back to the set view selects the camera last reached with C.
            if (lightView && haveCamera) set.setCameraView(stepped);
        }
        drawPositionText(viewer, name);
        gEdTools->drawMousePointer(0);
        pagePresent();
        gGame->updateFrameTime();

        if (keys.isDown(eScanEscape)) break;
        if (keys.wasPressed(eScanSpace) || keys.wasPressed(eScanEnter)) {
            // A refusal leaves accepted at 0 and stays in the loop, so the light can be moved and
            // SPACE tried again.
            if (visibleSpotCount >= LIGHT_EDITOR_MAX_VISIBLE) {
                drawStringAt(0, 0, "Too many visible lights in view!");
                pagePresent();
                clearKeyboard();
                waitKey();
            } else {
                accepted = 1;
                break;
            }
        }
        if (keys.wasPressed(eScanF))
            gEdTools->inputFloat("Edit FOV", &viewer.viewAngle, 1, 0.0f, 100.0f, 1);
        // The name has to be checked here, because askLightName lets any name that isn't empty
        // pass without a check.
        if (keys.wasPressed(eScanN))
            if (gEdTools->inputString("Edit light name", name, MAX_NAME_INPUT + 1, 1) &&
                !acceptLightName(name))
                copyString(name, sizeof name, light.name);
    }
    if (accepted) {
        light.pos = CVector(viewer.x, viewer.y, viewer.z);
        light.orient = CVector(viewer.pitch, viewer.heading, viewer.roll);
        light.fov = viewer.viewAngle;
        copyString(light.name, sizeof light.name, name);
    }
    clearKeyboard();
    gHeroLight.enabled = 0;
    light.onTime = savedOnTime;
    return accepted;
}

void addSpotLight(CMorvexSet& set) {
    if (!roomForLight(set, eSpotLight)) return;
    C3DSLight& light = set.lights[set.lightCount];
    // The slot past the last light may hold the remains of an earlier one, since deleteLight
    // lowers the count without clearing it.
    light = C3DSLight();
    light.type = eSpotLight;
    // The light counts as part of the set while it is being placed; a cancel below takes it off
    // again.
    ++set.lightCount;
    // Placement comes first and the name second, so the prompt appears only when no name was given
    // during placement.
    if (!positionLight(set, light) || !askLightName(light, "Enter new spot light name")) {
        --set.lightCount;
        return;
    }
    releaseAndPrecompute(set, -1);
}

void positionSpotLight(CMorvexSet& set, int32_t index) {
    if (index < 0 || index >= set.lightCount) return;
    C3DSLight& light = set.lights[index];
    if (light.type != eSpotLight) {
        gEdTools->error("Not a spot light!");
        return;
    }
    // The entry of this light in the master spot list: the spot lights before it.
    int32_t k = 0;
    for (int32_t i = 0; i < index; ++i) k += set.lights[i].type == eSpotLight;
    CMorvexLight* entry = masterSpot(k);
    // The light's own renderer light is off while the hero light stands in for it, or both would
    // light the scene. It is switched on again after a cancel too, and before releaseAndPrecompute
    // releases the renderer lights, after which entry must not be used.
    if (entry) entry->enabled = 0;
    const int accepted = positionLight(set, light);
    if (entry) entry->enabled = 1;
    if (!accepted) return;
    markSetChanged();
    releaseAndPrecompute(set, index);
}

void cloneLight(CMorvexSet& set, int32_t index) {
    if (index < 0 || index >= set.lightCount) return;
    if (!roomForLight(set, set.lights[index].type)) return;
    C3DSLight& clone = set.lights[set.lightCount];
    // The copy lies past the counted lights until name and place are both accepted, so a cancel
    // has nothing to undo.
    clone = set.lights[index];
    // askLightName prompts only for an empty name; with the original's name left in, the clone
    // would silently share it.
    clone.name[0] = 0;
    if (!askLightName(clone, "Enter new name for cloned light")) return;
    if (!positionLight(set, clone)) return;
    const int32_t newIndex = set.lightCount++;
    releaseAndPrecompute(set, newIndex);
}

void deleteLight(CMorvexSet& set, int32_t index) {
    if (index < 0 || index >= set.lightCount) return;
    // Later lights move down one index, so an index or reference held across this call may then
    // mean another light. The renderer lights are not touched; deleteChosenLight rebuilds them.
    for (int32_t i = index; i + 1 < set.lightCount; ++i) set.lights[i] = set.lights[i + 1];
    --set.lightCount;
}

namespace {

void drawLightProperties(const C3DSLight& light) {
    const int w3 = gScreen.width / 3;
    clearFrameBuffer();
    printAt(0, 0, "Current light : %s", light.name);
    printAt(0, 2 * ROW, "A.  On time : %f", double(light.onTime));
    printAt(0, 3 * ROW, "B.  Total time : %f", double(light.cycleTime));
    drawStringAt(0, 4 * ROW, "C.  Add filter");
    drawStringAt(0, 5 * ROW, "D.  Delete filter");
    drawStringAt(0, 6 * ROW, "E.  Edit filter");
    drawStringAt(0, 8 * ROW,
                 light.blendFilter ? "F.  Blend filter : Yes" : "F.  Blend filter : No");
    drawStringAt(w3, 2 * ROW, light.moveFilter ? "G. Move filter : Yes" : "G. Move filter : No");
    // The reverse of lightVelocityFromInput: a stored 384 is shown as 1.5.
    printAt(w3, 3 * ROW, "H. Velocity X : %f", double(light.filterVelX) / 256.0);
    printAt(w3, 4 * ROW, "I. Velocity Y : %f", double(light.filterVelY) / 256.0);
    printAt(w3, 5 * ROW, "J. Aspect (Y/X) : %f", double(light.aspect));
    printAt(w3, 6 * ROW, "K. Intensity : %f", double(light.intensity));
    printAt(0, 9 * ROW, "Filter count = %d", light.filterCount);
    // These letters only label the rows. They repeat the command letters above but choose nothing;
    // filters are chosen through pickFilter.
    for (int32_t i = 0; i < light.filterCount; ++i)
        printAt(0, 10 * ROW + i * ROW, "%c.  %s for %1.3f seconds", 'A' + i, light.filterName[i],
                double(light.filterTime[i]));
}

// A pick list of the light's filters: the chosen one, or -1.
int32_t pickFilter(const C3DSLight& light, const char* title) {
    CPickList list;
    for (int32_t i = 0; i < light.filterCount; ++i) list.add(light.filterName[i]);
    return list.run(title, 0, 0);
}

void addFilterEntry(C3DSLight& light) {
    if (light.filterCount >= MAX_LIGHT_FILTERS) {
        gEdTools->error("Already max filters for this light.");
        return;
    }
    // Slot n stays outside the count until both inputs are confirmed, so cancelling either one
    // adds no filter.
    const int32_t n = light.filterCount;
    // The initialiser zeroes the whole array, so the memcpy below copies defined bytes after the
    // terminator as well.
    char name[LIGHT_FILTER_NAME_SIZE] = "";
    if (!gEdTools->inputString("Enter new filter name", name, sizeof name, 0)) return;
    float time = 0.0f;
    if (!gEdTools->inputFloat("Enter new filter time", &time, 0, 0.0f, 0.0f, 0)) return;
    std::memcpy(light.filterName[n], name, sizeof name);
    light.filterTime[n] = time;
    light.filterCount = n + 1;
}

void editFilterEntry(C3DSLight& light) {
    if (light.filterCount < 1) {
        gEdTools->error("No filters to edit!");
        return;
    }
    const int32_t i = pickFilter(light, "Select filter to edit");
    if (i < 0) return;
    char name[LIGHT_FILTER_NAME_SIZE] = "";
    if (!gEdTools->inputString("Edit filter name", name, sizeof name, 0)) return;
    // Stored before the time is asked for, so cancelling the time does not take the new name back.
    std::memcpy(light.filterName[i], name, sizeof name);
    gEdTools->inputFloat("Edit filter time", &light.filterTime[i], 0, 0.0f, 0.0f, 1);
}

void editVelocity(int32_t& velocity, const char* prompt) {
    // The input works on a converted copy, and velocity changes only on confirmation: 384 is
    // offered as 1.5, and entering 2 stores 512.
    float value = float(double(velocity) / 256.0);
    if (gEdTools->inputFloat(prompt, &value, 0, 0.0f, 0.0f, 1))
        velocity = lightVelocityFromInput(value);
}

} // namespace

void editLightProperties(CMorvexSet& set, int32_t index) {
    if (index < 0 || index >= set.lightCount) return;
    C3DSLight& light = set.lights[index];
    while (!gQuitting) {
        drawLightProperties(light);
        pagePresent();
        const int key = readMenuChoice();
        if (key == 0) break;
        switch (key) {
        case 'A':
            gEdTools->inputFloat("Enter on time", &light.onTime, 0, 0.0f, 0.0f, 1);
            break;
        case 'B':
            gEdTools->inputFloat("Enter total time", &light.cycleTime, 0, 0.0f, 0.0f, 1);
            break;
        case 'C':
            addFilterEntry(light);
            break;
        case 'D':
            if (light.filterCount < 1) {
                gEdTools->error("No filters to delete!");
                break;
            }
            removeLightFilter(light, pickFilter(light, "Select filter to delete"));
            break;
        case 'E':
            editFilterEntry(light);
            break;
        case 'F':
            light.blendFilter = light.blendFilter ? 0 : 1;
            break;
        case 'G':
            light.moveFilter = light.moveFilter ? 0 : 1;
            break;
        case 'H':
            editVelocity(light.filterVelX, "Enter light X velocity");
            break;
        case 'I':
            editVelocity(light.filterVelY, "Enter light Y velocity");
            break;
        case 'J':
            gEdTools->inputFloat("Enter light aspect ratio (Y/X)", &light.aspect, 0, 0.0f, 0.0f, 1);
            break;
        case 'K':
            gEdTools->inputFloat("Enter light intensity (0..1)", &light.intensity, 1, 0.0f, 1.0f,
                                 1);
            break;
        default:
            break;
        }
        // Every entry of the page edits the light (a cancelled input counts too).
        if (key >= 'A' && key <= 'K') markSetChanged();
    }
    // The page edits only the set's light. Its values reach the renderer lights here, on leaving,
    // whether or not anything was changed.
    set.resetLights();
    set.initScene();
}
