// moon.cpp - the menu moon scene: moon, bats, clouds and the overlay animation.
#include "game/moon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/crandom.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "game/game.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/models/keyframedmodel.h"
#include "sets/course.h"
#include "sets/set.h"

// Animates and draws the menu background. CMoon::load reads the models, pictures and courses once
// and restarts the scene, process moves the clocks and bats forward, and render builds a frame
// from that state without advancing it. The resources and bats are shared module state beside
// gMoon, so there is one scene for the whole program. Both drawing methods borrow the renderer's
// view and the set's fixed light and hand them back before they finish.
CMoon gMoon;
SBat gMenuBats[MENU_BAT_COUNT];
int32_t gMenuBatsFlying = 0;
float gMenuOverlayClock = 0.0f;
int32_t gMenuCloudOffset[2] = {0, 0};

namespace {
constexpr const char* MOON_MODEL = "moon.kfm";
constexpr const char* HEAD_MODEL = "moonhead.kfm"; // the moon while the head cheat is on
constexpr const char* BAT_MODEL = "menubat.kfm";
constexpr const char* CLOUD_PICTURE = "menucld2";
constexpr const char* COURSE_NAMES[MENU_COURSE_COUNT] = {"menu1.pth", "menu2.pth", "menu3.pth"};
constexpr int32_t HEAD_CHEAT = 666;
constexpr int FRAME_WIDTH = 640, FRAME_HEIGHT = 480;
constexpr int OVERLAY_WIDTH = 640, OVERLAY_HEIGHT = 278;
constexpr float OVERLAY_RUNNING = 30.0f;
constexpr float SCENE_VIEW = 112.0f, STICK_VIEW = 56.0f;
constexpr float DRIFT = 48.0f, SCENE_DISTANCE = 72.0f, STICK_DISTANCE = 36.0f;
constexpr int32_t MOON_LIGHT = 37000, BAT_LIGHT = 18500; // direction components, 16.16
constexpr int32_t MOON_STRENGTH = 640, BAT_STRENGTH = 8192;
constexpr int32_t OVERLAY_GREY = 48000;
constexpr float BAT_OFFSET = 5.0f;
constexpr float QUARTER_TURN = 1.57079632679f;

CKeyFramedModel sBatModel;
CAlphaBitmap sCloud;
CAlphaBitmap sOverlay[MENU_OVERLAY_PICTURES];
CCourse sCourses[MENU_COURSE_COUNT];

// A random float lo..hi from the program's generator.
float randomBetween(float lo, float hi) {
    return lo + (hi - lo) * float(grimRand()) / float(GRIM_RAND_MAX);
}

// value wrapped into 0..count (count > 0), else left as it is.
float wrap(float value, int32_t count) {
    // fmod keeps the sign of its first argument, so a negative remainder is lifted by one length:
    // with 10 frames, 25 becomes 5 and -3 becomes 7.
    if (count <= 0) return value;
    const float n = float(count);
    value = std::fmod(value, n);
    return value < 0.0f ? value + n : value;
}

// The set's light for models drawn outside a set, borrowed while the scene draws.
struct SHudLight {
    int32_t on;
    int32_t direction[3];
    int32_t strength;
};
// Copies the fixed light by value, so that the set's own lighting can be put back after the scene
// has overwritten it.
SHudLight saveHudLight() {
    return {gSet.fixedLightMode,
            {gSet.fixedLightDirection[0], gSet.fixedLightDirection[1],
             gSet.fixedLightDirection[2]},
            gSet.fixedLightAmbient};
}
// Overwrites the set's fields directly; callers take a copy with saveHudLight first.
void setHudLight(int32_t x, int32_t y, int32_t z, int32_t strength) {
    gSet.fixedLightMode = 1;
    gSet.fixedLightDirection[0] = x;
    gSet.fixedLightDirection[1] = y;
    gSet.fixedLightDirection[2] = z;
    gSet.fixedLightAmbient = strength;
}
void restoreHudLight(const SHudLight& saved) {
    gSet.fixedLightMode = saved.on;
    std::copy(saved.direction, saved.direction + 3, gSet.fixedLightDirection);
    gSet.fixedLightAmbient = saved.strength;
}

// Saturating byte additions of `add` to both 32-bit pixels of a pair held in one 64-bit word.
inline uint64_t addSaturated(uint64_t pixels, uint64_t add) {
    constexpr uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fULL, HIGH = 0x8080808080808080ULL;
    // Adds the low seven bits of each byte with bit 7 masked out, so no carry can run into the
    // neighbouring byte.
    const uint64_t low = (pixels & LOW7) + (add & LOW7);
    // Bit 7 of a byte is set here when its full sum passes 255: both top bits were set, or one was
    // and the low part carried into it.
    const uint64_t carry = ((pixels & add) | (low & (pixels | add))) & HIGH;
    const uint64_t sum = low ^ ((pixels ^ add) & HIGH);
    // Turns each overflow bit into a byte of 255. For 0xF0 + 0x20 the low part is 0x90, the
    // overflow bit is set, the wrapped sum is 0x10, and the result becomes 0xFF.
    return sum | ((carry >> 7) * 0xff);
}
} // namespace

int menuOverlayPicture(float clock) {
    if (clock >= OVERLAY_RUNNING || clock < 0.0f) return 0;
    // The cut to a whole number picks the picture, so 29.7 shows picture 29; the minimum keeps the
    // index inside the picture array.
    return std::min(int(clock), MENU_OVERLAY_PICTURES - 1);
}

void addMenuClouds(uint32_t* const* rows, const uint8_t* cloud, const uint32_t* colours,
                   int32_t s1, int32_t s2) {
    // Masking wraps because the side is a power of two, and the unsigned arithmetic makes negative
    // offsets wrap the same way.
    const uint32_t mask = MENU_CLOUD_SIDE - 1;
    for (int y = 0; y < FRAME_HEIGHT; ++y) {
        uint32_t* row = rows[y];
        const uint32_t fine = (uint32_t(y / 2) + uint32_t(s2)) & mask;
        const uint32_t coarse = (uint32_t(y / 4) + uint32_t(s2)) & mask;
        for (int x = 0; x < FRAME_WIDTH; x += 2) {
            // The shift turns a cloud byte into 0..63, so the colour table needs 64 entries.
            // Columns x and x + 1 share one sample, since for even x both divisions give the same
            // result: 6 and 7 give 3 here and 1 in the coarse layer.
            const uint32_t a = colours[cloud[((uint32_t(x / 2) + uint32_t(s1)) & mask) *
                                                 MENU_CLOUD_SIDE + fine] >> 2];
            const uint32_t b = colours[cloud[((uint32_t(x / 4) + uint32_t(s1)) & mask) *
                                                 MENU_CLOUD_SIDE + coarse] >> 2];
            uint64_t pair = uint64_t(row[x]) | uint64_t(row[x + 1]) << 32;
            pair = addSaturated(pair, uint64_t(a) | uint64_t(a) << 32);
            pair = addSaturated(pair, uint64_t(b) | uint64_t(b) << 32);
            row[x] = uint32_t(pair);
            row[x + 1] = uint32_t(pair >> 32);
        }
    }
}

void CMoon::load() {
    if (!loaded) {
        moonModel = new CKeyFramedModel;
        // The cheat is looked at only when the models are read. It is used up here, but the head
        // stays until unload, as later calls keep the loaded model.
        if (gGame->headOfHorrorCheat == HEAD_CHEAT) {
            moonModel->load(HEAD_MODEL);
            gGame->headOfHorrorCheat = 0;
        } else {
            moonModel->load(MOON_MODEL);
        }
        sBatModel.load(BAT_MODEL);
        sCloud.load(CLOUD_PICTURE, MENU_CLOUD_SIDE, MENU_CLOUD_SIDE);
        for (int i = 0; i < MENU_OVERLAY_PICTURES; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "zyr%05d", i);
            sOverlay[i].load(name, OVERLAY_WIDTH, OVERLAY_HEIGHT);
        }
        loaded = 1;
        for (int i = 0; i < MENU_COURSE_COUNT; ++i) sCourses[i].load(COURSE_NAMES[i]);
    }
    zoom = MENU_ZOOM_START;
    for (SBat& bat : gMenuBats) {
        bat.course = grimRand() % MENU_COURSE_COUNT;
        // A negative position is a start delay: at 20 course frames per second, -200 means a wait
        // of 10 seconds. The length comes from the course, so the courses must be loaded before
        // this.
        bat.position = -randomBetween(0.0f, float(sCourses[bat.course].numFrames));
        bat.frame = randomBetween(0.0f, float(sBatModel.frameCount));
        for (float& offset : bat.offset) offset = randomBetween(-BAT_OFFSET, BAT_OFFSET);
    }
    gMenuBatsFlying = 0;
}

// Clears loaded so that the next load reads the files again. The bats, the overlay clock and the
// cloud offsets keep their values.
void CMoon::unload() {
    sCloud.free();
    for (CAlphaBitmap& picture : sOverlay) picture.free();
    for (CCourse& course : sCourses) course.freeMemory();
    if (moonModel) moonModel->freeMemory();
    delete moonModel;
    moonModel = nullptr;
    sBatModel.freeMemory();
    loaded = 0;
}

void CMoon::process(float dt) {
    zoom += MENU_ZOOM_SPEED * dt;
    // From 0.25 to 0.58 at 0.0125 per second takes about 26.4 seconds; the bats are released on
    // the pass that would go beyond the end.
    if (zoom > MENU_ZOOM_REST) {
        zoom = MENU_ZOOM_REST;
        gMenuBatsFlying = 1;
    }
    gMenuOverlayClock += MENU_OVERLAY_RATE * dt;
    // Subtracting the cycle instead of zeroing the clock keeps the fraction, so the animation
    // doesn't jump.
    if (gMenuOverlayClock >= MENU_OVERLAY_CYCLE) gMenuOverlayClock -= MENU_OVERLAY_CYCLE;
    gMenuCloudOffset[0] += 32 * gFrameTime;
    gMenuCloudOffset[1] += 16 * gFrameTime;
    if (!gMenuBatsFlying) return;
    for (SBat& bat : gMenuBats) {
        bat.position += MENU_BAT_COURSE_RATE * dt;
        // A waiting bat isn't wrapped, because wrapping would turn its negative position into one
        // near the course's end and cancel the delay.
        if (bat.position >= 0.0f) bat.position = wrap(bat.position, sCourses[bat.course].numFrames);
        bat.frame = wrap(bat.frame + MENU_BAT_FLAP_RATE * dt, sBatModel.frameCount);
    }
}

int CMoon::overlayRunning() const { return gMenuOverlayClock < OVERLAY_RUNNING ? 1 : 0; }

void CMoon::render() {
    clearFrameBuffer();
    clearZRows();
    if (!loaded) return;
    CMorvexRenderer& renderer = *gRenderer;
    int32_t view[CMorvexRenderer::VIEW_STATE_WORDS];
    renderer.saveViewState(view);
    renderer.setZoom(SCENE_VIEW);
    renderer.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
    renderer.setCameraPosition(CVector(0.0f, 0.0f, 0.0f));
    // The moon slides diagonally as the zoom grows: -12 at 0.25, 0 at 0.5 and 3.84 at 0.58.
    const float drift = DRIFT * (zoom - 0.5f);
    renderer.translate(CVector(drift, drift, SCENE_DISTANCE));

    const SHudLight saved = saveHudLight();
    setHudLight(-MOON_LIGHT, -MOON_LIGHT, MOON_LIGHT, MOON_STRENGTH);
    gSet.setActorLightScale(FULL_LIGHT_SCALE, FULL_LIGHT_SCALE, FULL_LIGHT_SCALE);
    gSetCamera.setObjectFog(nullptr, nullptr);
    if (moonModel) moonModel->draw(0, nullptr, -1);
    setHudLight(-BAT_LIGHT, -BAT_LIGHT, BAT_LIGHT, BAT_STRENGTH);

    if (gMenuBatsFlying) {
        for (const SBat& bat : gMenuBats) {
            if (bat.position < 0.0f) continue;
            const CCourse& course = sCourses[bat.course];
            // An empty course has no position to look up and would make the division below one by
            // zero.
            if (course.numFrames <= 0) continue;
            CVector point, angles;
            course.getPosition(bat.position, point, angles);
            const CVector at(point.x + bat.offset[0], point.y + bat.offset[1],
                             point.z + bat.offset[2]);
            angles.y += QUARTER_TURN;
            renderer.pushTransform(angles, &at);
            sBatModel.draw(int32_t(bat.frame), nullptr, -1);
            renderer.popTransform();
            // The next bat is lit by how far this one has come along its course.
            const float t = bat.position / float(course.numFrames);
            // The light falls and then rises along the course: 8192 at its start, 4096 after a
            // quarter, near 0 just before the middle and about 4096 towards the end. The first bat
            // drawn uses the strength set before the loop.
            gSet.fixedLightAmbient =
                t < 0.5f ? int32_t(BAT_STRENGTH - 16384.0f * t)
                         : int32_t(float(BAT_STRENGTH) * (t - 0.5f));
        }
    }
    restoreHudLight(saved);
    renderer.restoreViewState(view);

    sCloud.installPalette();
    // The pass is written for the front end's 640 x 480 frame of 32-bit pixels only.
    if (gScreen.width == FRAME_WIDTH && gScreen.height == FRAME_HEIGHT &&
        gScreen.bitsPerPixel == 32 && sCloud.pixels && sCloud.colours) {
        // The row table is rebuilt as pointers to 32-bit pixels, the form addMenuClouds writes
        // through.
        uint32_t* rows[FRAME_HEIGHT];
        for (int y = 0; y < FRAME_HEIGHT; ++y)
            rows[y] = reinterpret_cast<uint32_t*>(gScreen.rowTable[y]);
        addMenuClouds(rows, sCloud.pixels, sCloud.colours, gMenuCloudOffset[0] >> 16,
                      gMenuCloudOffset[1] >> 16);
    }

    // Additive drawing brightens the scene instead of covering it; it is switched off again so
    // that later drawing isn't added as well.
    renderer.setAdditive(1);
    sOverlay[menuOverlayPicture(gMenuOverlayClock)].draw(0, 0, OVERLAY_GREY);
    renderer.setAdditive(0);
}

void CMoon::renderStickLight() {
    clearFrameBuffer();
    clearZRows();
    if (!moonModel) return;
    CMorvexRenderer& renderer = *gRenderer;
    int32_t view[CMorvexRenderer::VIEW_STATE_WORDS];
    renderer.saveViewState(view);
    renderer.setZoom(STICK_VIEW);
    renderer.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
    renderer.setCameraPosition(CVector(0.0f, 0.0f, 0.0f));
    renderer.translate(CVector(0.0f, 0.0f, STICK_DISTANCE));
    // Subtracting 0x8000 puts the stick's centre at 0. The constant z keeps the length at 32768 or
    // more, so there is no division by zero; a centred stick gives (0, 0, 65536), one fully to the
    // side about (46340, 0, 46341).
    const float x = float(gJoystick.x - 0x8000), y = float(gJoystick.y - 0x8000), z = 0x8000;
    const float length = std::sqrt(x * x + y * y + z * z);
    const SHudLight saved = saveHudLight();
    setHudLight(int32_t(x / length * 65536.0f), int32_t(y / length * 65536.0f),
                int32_t(z / length * 65536.0f), MOON_STRENGTH);
    gSet.setActorLightScale(FULL_LIGHT_SCALE, FULL_LIGHT_SCALE, FULL_LIGHT_SCALE);
    moonModel->draw(0, nullptr, -1);
    restoreHudLight(saved);
    renderer.restoreViewState(view);
}
