// loadscreen.cpp - the level-loading screen: the moon lit from behind to the front as the steps
// go by, its glow, the background pictures and the status text.
#include "game/loadscreen.h"

#include <algorithm>

#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/screendevice.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/driverabi.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"

// Shows level loading as a moon whose lighting advances by one step with each draw call.
// initLoadScreen prepares the indicator, loads the moon and paints any background; drawLoadScreen
// is then called once for each step, and closeLoadScreen frees the model. The indicator carries
// the step count, window and colour between the calls, while the moon model is a single static
// shared by all indicators. Each draw borrows the set's fixed light and the renderer's view, and
// hands both back before presenting the page.
SLevelIndicator gLevelIndicator;

namespace {
constexpr const char* MOON_MODEL = "moon.kfm";
constexpr int PICTURE_WIDTH = 640, PICTURE_HEIGHT = 480;
constexpr int32_t FULL = 0xffff;
constexpr int TEXT_COLOUR = 248;
constexpr float MOON_DISTANCE = 36.0f; // the scene is moved this far forward
constexpr float FULL_VIEW = 56.0f, INSET_VIEW = 84.0f;
constexpr int32_t LIGHT_LENGTH = 37000; // the light direction's length, 16.16
constexpr float GLOW_HALF = 7.25f;      // half the glow quad's side, world units
constexpr int GLOW_SLOT = 0;            // the glow's four vertex-pool slots
constexpr int32_t HUD_LIGHT_STRENGTH = 640;

// The set's light for models drawn outside a set, kept while the moon borrows it.
struct SHudLight {
    int32_t on;
    int32_t direction[3];
    int32_t strength;
};

// The backgrounds: picture, moon window position and light colour.
struct SBackground {
    const char* picture;
    int32_t x, y;
    int32_t red, green, blue;
};
// The window positions belong to pictures of 640 by 480 and are used without scaling.
constexpr SBackground BACKGROUNDS[LOAD_SCREEN_BACKGROUNDS] = {
    {"load1", 120, 130, 130, 200, 244},
    {"load2", 484, 66, 130, 189, 255},
    {"load3", 159, 1, 158, 225, 255},
    {"load4", 379, 68, 107, 154, 255},
};
constexpr int32_t INSET_WINDOW_SIZE = 90;

CKeyFramedModel sMoon;
STextureRef sGlow = {TEXTURE_REF_TYPE, 0, "MOONGLOW.RAW"};

void setWindow(SLevelIndicator& indicator, int32_t x, int32_t y, int32_t width, int32_t height) {
    indicator.window[0] = x;
    indicator.window[1] = y;
    indicator.window[2] = width;
    indicator.window[3] = height;
}

// The glow quad in the indicator's colour, its second corner at the step's intensity.
void drawGlow(const SLevelIndicator& indicator) {
    const float corners[4][2] = {
        {GLOW_HALF, GLOW_HALF}, {-GLOW_HALF, GLOW_HALF}, {-GLOW_HALF, -GLOW_HALF}, {GLOW_HALF, -GLOW_HALF}};
    const int32_t texels[4][2] = {{256, 0}, {0, 0}, {0, 256}, {256, 256}};
    // Grows with the steps and stops at full: step 5 of 20 gives 5 * 65535 / 20 = 16383. The
    // 64-bit product cannot overflow.
    const int32_t intensity =
        int32_t(std::min<int64_t>(int64_t(indicator.count) * FULL / indicator.total, FULL));
    int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE] = {0, 4, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // Corner positions are scaled by 256, so 7.25 units become 1856.
        const int32_t point[3] = {int32_t(corners[i][0] * 256.0f), int32_t(corners[i][1] * 256.0f),
                                  0};
        SVertex48& v = gVertexPool[GLOW_SLOT + i];
        projectVertex(&v, point);
        v.shade = indicator.colour[0] * 256;
        v.lightGreen = indicator.colour[1] * 256;
        v.lightBlue = indicator.colour[2] * 256;
        // The fog field carries the intensity here. Only the corner at (-7.25, 7.25) gets it and
        // the other three stay at zero, so the glow is uneven across the quad.
        v.fog = i == 1 ? intensity : 0;
        // Each corner entry of the face is a vertex slot followed by its two texture coordinates
        // in 16.16.
        face[FACE_CORNERS + i * FACE_TEX_STRIDE] = GLOW_SLOT + i;
        face[FACE_CORNERS + i * FACE_TEX_STRIDE + 1] = texels[i][0] << 16;
        face[FACE_CORNERS + i * FACE_TEX_STRIDE + 2] = texels[i][1] << 16;
    }
    CMorvexRenderer& renderer = *gRenderer;
    renderer.texture(&sGlow);
    // The caller's clipping mode is put back after the quad, and additive drawing is switched off
    // so that the moon is not blended that way.
    const int32_t clipping = renderer.clipping;
    renderer.setClipping(1);
    renderer.setAdditive(1);
    renderer.drawVertexAlphaFace(face);
    renderer.setAdditive(0);
    renderer.setClipping(clipping);
}

// The status text's box below the moon, the text centred in it in the menu font.
void drawStatusBox(const char* text) {
    const int w = gScreen.width, h = gScreen.height;
    // The layout is scaled from 640 by 480. At that size the box is 576 by 24 at (32, 448), and
    // the text is centred on (320, 460).
    const int left = w * 32 / 640, top = h * 448 / 480;
    const int width = w * 576 / 640, height = h * 24 / 480;
    // The box is cleared, one pixel beyond each side, even when there is no text, so the previous
    // step's message does not remain.
    fillRect(left - 1, top - 1, left + width + 1, top + height + 1, 0);
    CBitFont* font = gThemeFont;
    if (!text || !font) return;
    font->drawText(text, left + w * 576 / 1280 - font->getTextWidth(text) / 2,
                   top + h * 24 / 960 - font->getTextHeight(text) / 2, TEXT_COLOUR,
                   FONT_NO_SHADOW);
}
} // namespace

void initLoadScreen(SLevelIndicator& indicator, int total, int inset, int background) {
    indicator.count = 0;
    indicator.active = 1;
    indicator.total = total;
    indicator.inset = inset;
    if (inset) {
        setWindow(indicator, 447, 0, 192, 192);
    } else {
        clearFrameBuffer();
        setWindow(indicator, 0, 0, PICTURE_WIDTH, PICTURE_HEIGHT);
    }
    indicator.colour[0] = indicator.colour[1] = indicator.colour[2] = 255;
    sMoon.load(MOON_MODEL);
    gRenderer->texture(&sGlow);
    // -1 asks for a random picture, but only without an inset. Any other number outside the table
    // ends here and keeps the plain window set above.
    if (background == -1 && !inset) background = randomInt(0, 2);
    if (background < 0 || background >= LOAD_SCREEN_BACKGROUNDS) return;

    const SBackground& b = BACKGROUNDS[background];
    CAlphaBitmap picture;
    picture.load(b.picture, PICTURE_WIDTH, PICTURE_HEIGHT);
    picture.draw(0, 0, FULL);
    picture.free();
    // A picture turns the indicator into an inset one whatever the caller passed. drawLoadScreen
    // then draws in the small window and leaves out the status box.
    indicator.inset = 1;
    setWindow(indicator, b.x, b.y, INSET_WINDOW_SIZE, INSET_WINDOW_SIZE);
    indicator.colour[0] = b.red;
    indicator.colour[1] = b.green;
    indicator.colour[2] = b.blue;
}

void drawLoadScreen(SLevelIndicator& indicator, const char* text, int clear) {
    if (!indicator.active) return;
    CMorvexRenderer& renderer = *gRenderer;
    // Clearing also wipes the background picture, which is painted once in initLoadScreen and not
    // again here.
    if (clear) fillRect(0, 0, gScreen.width - 1, gScreen.height - 1, 0);
    int32_t view[CMorvexRenderer::VIEW_STATE_WORDS];
    renderer.saveViewState(view);
    if (indicator.inset)
        renderer.pushWindow(indicator.window[0], indicator.window[1], indicator.window[2],
                            indicator.window[3]);
    clearZRows();
    renderer.setZoom(indicator.inset ? INSET_VIEW : FULL_VIEW);
    renderer.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
    renderer.setCameraPosition(CVector(0.0f, 0.0f, 0.0f));
    renderer.translate(CVector(0.0f, 0.0f, MOON_DISTANCE));

    // The light swings from behind the moon (count 0) to its front (count = total).
    const int32_t total = std::max(indicator.total, 1);
    // Count 0 gives 0x8000, half a turn. Halfway gives 0x4000, with the light fully along x, and
    // the last step gives 0, with z at its positive end. The y part stays the same throughout.
    const int32_t angle = 0x8000 - int32_t(int64_t(indicator.count) * 0x8000 / total);
    const int32_t direction[3] = {int32_t(int64_t(fixSin(angle)) * LIGHT_LENGTH >> 16),
                                  -LIGHT_LENGTH,
                                  int32_t(int64_t(fixCos(angle)) * LIGHT_LENGTH >> 16)};
    // The set's light for models drawn outside a set: this direction, strength 640, in the
    // indicator's colour.
    const SHudLight saved = {gSet.fixedLightMode, {gSet.fixedLightDirection[0],
                             gSet.fixedLightDirection[1], gSet.fixedLightDirection[2]},
                             gSet.fixedLightAmbient};
    gSet.fixedLightMode = 1;
    std::copy(direction, direction + 3, gSet.fixedLightDirection);
    gSet.fixedLightAmbient = HUD_LIGHT_STRENGTH;
    // The 8-bit colour is widened by 256, so 255 becomes 65280. This scale is not saved; it is
    // reset to FULL_LIGHT_SCALE afterwards.
    gSet.setActorLightScale(indicator.colour[0] * 256, indicator.colour[1] * 256,
                            indicator.colour[2] * 256);

    gSetCamera.setObjectFog(nullptr, nullptr); // the moon is never fogged

    // The guarded total goes into a copy, so the caller's indicator keeps its own value.
    SLevelIndicator shown = indicator;
    shown.total = total;
    drawGlow(shown);
    sMoon.draw(0, nullptr, -1);
    // Must test the same flag as the push above, or the window stack would become unbalanced.
    if (indicator.inset) renderer.popWindow();
    renderer.restoreViewState(view);
    gSet.setActorLightScale(FULL_LIGHT_SCALE, FULL_LIGHT_SCALE, FULL_LIGHT_SCALE);
    gSet.fixedLightMode = saved.on;
    std::copy(saved.direction, saved.direction + 3, gSet.fixedLightDirection);
    gSet.fixedLightAmbient = saved.strength;

    // The count stops at the total, so extra calls keep showing the last lighting position.
    indicator.count = std::min(indicator.count + 1, indicator.total);
    if (!indicator.inset) drawStatusBox(text);
    pagePresent();
}

void closeLoadScreen(SLevelIndicator& indicator) {
    // The number printed is the capped count, so it never exceeds a positive total even if more
    // draws were made.
    consolePrintf(gConsole, "gLevelIndicator: Used %d calls\n", int(indicator.count));
    // With active at zero, a later drawLoadScreen returns at once and does not touch the freed
    // moon.
    indicator.active = 0;
    sMoon.freeMemory();
}
