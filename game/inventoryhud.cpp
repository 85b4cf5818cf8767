// inventoryhud.cpp - the inventory part of the game HUD: the images and panel sizes, the 3D part
// (panels and item models) and the 2D part (icons, counts, texts, the battery and health gauges,
// the usage hint).
#include "game/inventoryhud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/msgtable.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "game/inventory.h"
#include "raster/alphabitmap.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/models/keyframedinstance.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

namespace {

// Draws the local hero's current weapon and item in the lower right corner, along with battery,
// health and hint displays. CInventory::drawHud lays down a resampled panel and a lit 3D model,
// and CInventory::drawHudOverlay adds icons, counts and texts. Both passes stop unless hudShown
// agrees, then reload the images if the screen height differs from the one stored at the last
// load. Images, panel scratch and text lines live in one static object that the drawing calls
// overwrite in turn. The display times and the selection are read from the inventory and never
// changed here.
constexpr float HUD_TURN = 1.5707963f; // a quarter turn
constexpr int32_t FULL_SHADE = 65535;
// Models at or above this intensity skip the capture pass. With fadeOf, 0.995 seconds gives 65207
// and draws directly, while 0.98 seconds gives 64224 and draws faded.
constexpr int32_t OPAQUE_INTENSITY = 65000;
constexpr int TEXT_LINES = 10;
constexpr int TEXT_LINE_SIZE = 256;
constexpr int ICON_SIDE = 24;
constexpr int GAUGE_WIDTH = 27, GAUGE_HEIGHT = 64;
constexpr int BATTERY_WIDTH = 16, BATTERY_HEIGHT = 32;
// Side of the square panel texture in texels, and therefore also its row stride in drawPanel.
constexpr int INV3D_SIDE = 256;
constexpr float HUD_CAMERA_ZOOM = 36.0f;

// The order must match ICON_NAMES, because loadInventoryImages uses one index for both the name
// and the image slot.
enum EIcon { eTommyClip, eBullet, eLithium, eMercury, eShotShell, eSilver, eHoly, eIconCount };
constexpr const char* ICON_NAMES[eIconCount] = {
    "tommyclip24x24", "bullet24x24",       "lithium24x24",    "mercurybullet24x24",
    "shotshell24x24", "silverbullet24x24", "holybullet24x24",
};

// Everything the two HUD passes share. A loadedHeight of 0 means nothing is loaded, so the next
// draw loads the images.
struct SHudImages {
    int32_t panelWidth = INVENTORY_PANEL_WIDTH, panelHeight = INVENTORY_PANEL_HEIGHT;
    int32_t loadedHeight = 0; // the screen height at the last load
    CAlphaBitmap invback, invback2, weapback, weapback2, battery, hbar1, hbar2;
    CAlphaBitmap icons[eIconCount];
    CAlphaBitmap panelTexture; // INV3D.RAW
    CAlphaBitmap panel;        // scratch: a panel resampled to its rectangle
    int32_t panelCapacity = 0; // pixels the scratch holds
    uint32_t lightAngle = 0;   // the HUD-model light, 16-bit angle units
    // Wrapped lines of the text being drawn, shared by the details text and the hint. Each wrap
    // overwrites the last one, so the lines must be drawn before the next wrap.
    char lines[TEXT_LINES][TEXT_LINE_SIZE];
};
SHudImages sHud;

bool lowScreen() { return gScreen.height < INVENTORY_LOW_SCREEN; }

// Only the height is compared, since it alone decides between full and halved images; a change of
// width by itself reloads nothing.
void reloadOnNewHeight() {
    if (sHud.loadedHeight != gScreen.height) loadInventoryImages();
}

// The HUD draws only for the local hero outside a cinematic.
bool hudShown(const CInventory& inventory) {
    // The owner is tested for null before it is compared. drawHudOverlay relies on this check when
    // it later reads the owner's hit points without a test of its own.
    return inventory.owner && static_cast<CMorvexActor*>(inventory.owner) == gLocalHero &&
           gGame->letterboxMode == 0;
}

// A panel's intensity: the remaining time's last second fades.
int32_t fadeOf(float seconds) {
    // Half a second left gives 32767. The callers pass only times above zero, so the result is
    // never negative.
    return seconds < 1.0f ? int32_t(seconds * float(FULL_SHADE)) : FULL_SHADE;
}

} // namespace

// The defaults are set first, so a missing file, a malformed line or a size out of range leaves
// 208 by 96 in force. Both numbers are taken or neither is.
void readInventoryPanelSize() {
    sHud.panelWidth = INVENTORY_PANEL_WIDTH;
    sHud.panelHeight = INVENTORY_PANEL_HEIGHT;
    std::FILE* file = openInDir("data", "invsize.txt", "rt");
    if (!file) return;
    int width = 0, height = 0;
    // The upper limit of 1024 per side also bounds the scratch that loadInventoryImages allocates
    // to 1024 x 1024 bytes for each of its two planes.
    if (std::fscanf(file, "%d,%d", &width, &height) == 2 && width > 0 && height > 0 &&
        width <= INV3D_SIDE * 4 && height <= INV3D_SIDE * 4) {
        sHud.panelWidth = width;
        sHud.panelHeight = height;
    }
    DEBUG_FCLOSE(file);
}

namespace {

// The region (x0, y0)..(x1, y1) of INV3D.RAW resampled (nearest texel) over the rectangle and
// blended at shade; the rectangle joins the open scene's dirty rectangles.
void drawPanel(int x0, int y0, int x1, int y1, int left, int top, int right, int bottom,
               int32_t shade) {
    // Right and bottom are inclusive, hence the added one: 544 to 639 is 96 pixels wide.
    const int width = right - left + 1, height = bottom - top + 1;
    if (width <= 0 || height <= 0 || !sHud.panelTexture.pixels) return;
    // The product is formed in 64 bits so that a huge rectangle cannot wrap around and pass the
    // test. A panel larger than the scratch is not drawn at all.
    if (int64_t{width} * height > sHud.panelCapacity) return;
    CAlphaBitmap& panel = sHud.panel;
    // The scratch takes the size of this rectangle for each draw and its rows are packed at that
    // width; panelCapacity, not width and height, tells how much memory it has.
    panel.width = width;
    panel.height = height;
    for (int y = 0; y < height; ++y) {
        // The end of the region is exclusive, because y stays below height. For the region 160 to
        // 256 over 48 rows, row 0 reads texel row 160 and row 47 reads 160 + 96 * 47 / 48 = 254.
        const int v = y0 + (y1 - y0) * y / height;
        for (int x = 0; x < width; ++x) {
            const int u = x0 + (x1 - x0) * x / width;
            const size_t from = size_t(v) * INV3D_SIDE + size_t(u);
            const size_t to = size_t(y) * size_t(width) + size_t(x);
            // Pixels are palette indices and are copied unchanged; they stay valid because
            // loadInventoryImages gave the scratch the same colour table as the texture.
            panel.pixels[to] = sHud.panelTexture.pixels[from];
            panel.opacity[to] = sHud.panelTexture.opacity[from];
        }
    }
    panel.draw(left, top, shade);
    // The argument order here is left, right, top, bottom, unlike that of drawPanel itself.
    if (gDirtyRectTarget) gDirtyRectTarget->addDirtyRect(left, right, top, bottom);
}

// The ammunition icon of a weapon, or null (melee weapons, light guns, other classes).
CAlphaBitmap* ammoIcon(CWeapon* weapon) {
    // The specific classes are tested before the general CGun test, so the choice by ammoType
    // below never applies to them.
    if (isActorKindOf(weapon, gTypeCTommyGun.hash)) return &sHud.icons[eTommyClip];
    if (isActorKindOf(weapon, gTypeCShotgun.hash) || isActorKindOf(weapon, gTypeCElephantGun.hash))
        return &sHud.icons[eShotShell];
    if (!isActorKindOf(weapon, gTypeCGun.hash)) return nullptr;
    // By the type's name: 3 Silver, 7 Lithium, 8 Mercury, 1 Holy.
    switch (weapon->ammoType) {
    case 1:
        return &sHud.icons[eHoly];
    case 3:
        return &sHud.icons[eSilver];
    case 7:
        return &sHud.icons[eLithium];
    case 8:
        return &sHud.icons[eMercury];
    default:
        return &sHud.icons[eBullet];
    }
}

// The line height is derived from the width of the letter X plus the character spacing, not from a
// stored glyph height. Every row position in this HUD is built on it.
int lineHeightOf(const CBitFont& font) { return font.glyphWidth['X'] + font.charSpacing; }

// The text wrapped to width into the line buffers, drawn from (x, y) one line height apart.
void drawWrapped(CBitFont& font, const char* text, int x, int y, int width, int colour) {
    // At most TEXT_LINES lines are kept, and the count returned tells how many buffers hold text
    // of this call; the others may still hold an earlier text.
    const int count = font.wrapText(text, &sHud.lines[0][0], TEXT_LINES, TEXT_LINE_SIZE, width);
    const int step = lineHeightOf(font);
    for (int i = 0; i < count; ++i)
        font.drawText(sHud.lines[i], x, y + i * step, colour, FONT_NO_SHADOW);
}

} // namespace

// --- Images ---------------------------------------------------------------------------------

void loadInventoryImages() {
    // This must come first: the sizes it sets are used for the panel backs and for the scratch
    // allocation below.
    readInventoryPanelSize();
    const bool low = lowScreen();
    sHud.invback.load("invback", sHud.panelWidth, sHud.panelHeight);
    sHud.invback2.load("invback2", sHud.panelHeight, sHud.panelHeight);
    sHud.weapback.load("weapback", sHud.panelWidth, sHud.panelHeight);
    sHud.weapback2.load("weapback2", sHud.panelHeight, sHud.panelHeight);
    sHud.battery.load("battery", BATTERY_WIDTH, BATTERY_HEIGHT);
    sHud.hbar1.load("hbar1", GAUGE_WIDTH, GAUGE_HEIGHT);
    sHud.hbar2.load("hbar2", GAUGE_WIDTH, GAUGE_HEIGHT);
    for (int i = 0; i < eIconCount; ++i) sHud.icons[i].load(ICON_NAMES[i], ICON_SIDE, ICON_SIDE);
    // The battery is left at full size because drawHudOverlay places it with the same offsets on
    // every screen. The icons and health gauges have separate low-screen positions and are halved
    // to fit them.
    if (low) {
        for (CAlphaBitmap* image : {&sHud.invback2, &sHud.weapback2, &sHud.hbar1, &sHud.hbar2})
            image->shrink(2, 2);
        for (CAlphaBitmap& icon : sHud.icons) icon.shrink(2, 2);
    }
    sHud.panelTexture.load("inv3d", INV3D_SIDE, INV3D_SIDE);
    // The scratch of the largest panel: the wide one at full size.
    sHud.panel.free();
    // The scratch must hold both the wide panel and the square one of side panelHeight. With 208
    // by 96 that is 208 * 96 = 19968 pixels; if the height is the larger number, the square panel
    // decides.
    sHud.panelCapacity = std::max(sHud.panelWidth, sHud.panelHeight) * sHud.panelHeight;
    sHud.panel.pixels = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(sHud.panelCapacity)));
    sHud.panel.opacity = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(sHud.panelCapacity)));
    sHud.panel.colours = static_cast<uint32_t*>(DEBUG_MALLOC(256 * sizeof(uint32_t)));
    if (!sHud.panel.pixels || !sHud.panel.opacity || !sHud.panel.colours)
        GTFO("loadInventoryImages - out of memory");
    // The panel texture has to be loaded before this copy, since the scratch borrows its 256
    // colours.
    std::memcpy(sHud.panel.colours, sHud.panelTexture.colours, 256 * sizeof(uint32_t));
    loadItemTexts("itemlist.txt");
    // Storing the height ends the reload condition; without it reloadOnNewHeight would load
    // everything again on each draw.
    sHud.loadedHeight = gScreen.height;
}

void freeInventoryImages() {
    for (CAlphaBitmap* image :
         {&sHud.invback, &sHud.invback2, &sHud.weapback, &sHud.weapback2, &sHud.battery,
          &sHud.hbar1, &sHud.hbar2, &sHud.panelTexture, &sHud.panel})
        image->free();
    for (CAlphaBitmap& icon : sHud.icons) icon.free();
    sHud.panelCapacity = 0;
    // Zero no longer matches the screen height, so a HUD draw after this call loads the images
    // again instead of using the freed ones.
    sHud.loadedHeight = 0;
}

int inventoryPanelWidth() { return sHud.panelWidth; }
int inventoryPanelHeight() { return sHud.panelHeight; }
int inventoryImagesHeight() { return sHud.loadedHeight; }

void drawWidePanel(int left, int top, int right, int bottom, int32_t shade) {
    drawPanel(0, 0, 240, 96, left, top, right, bottom, shade);
}

void drawSmallPanel(int left, int top, int right, int bottom, int32_t shade) {
    drawPanel(0, 160, 96, 256, left, top, right, bottom, shade);
}

// --- The 3D part ----------------------------------------------------------------------------

void drawItemModel(CMorvexActor* item, int x, int y, int size, float yaw, int32_t intensity) {
    CKeyFramedModelInstance* instance = getModel(item);
    if (!instance) return;
    // The model is loaded on first use, so the bounds read below exist.
    if (!instance->model) instance->preCache();
    CKeyFramedModel* model = instance->getModelPtr();
    // The HUD-model light circles the item by a quarter of the frame's clock ticks.
    sHud.lightAngle += uint32_t(gFrameTime) / 4u;
    // STAND-IN: the set's HUD-model light (direction (sin a, -1, cos a) x 0.282, strength
    // 32000) replaces the plain light vector set here.
    const float a = float(sHud.lightAngle & 0xFFFF) * (6.2831853f / 65536.0f);
    gRenderer->setLightVector(CVector(std::sin(a) * 0.282f, -0.282f, std::cos(a) * 0.282f));

    const CBoundingBox3D& box = model->bounds;
    const CVector extent(box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y,
                         box.maximum.z - box.minimum.z);
    // Half the longest side of the box. A box 8 units long gives 4 and puts the camera 8 units
    // back; for guns and keys the radius is doubled, so the camera stands at 16 and the model
    // looks smaller.
    float radius = 0.5f * std::max(extent.x, std::max(extent.y, extent.z));
    if (isActorKindOf(item, gTypeCGun.hash) || isActorKindOf(item, gTypeCKeyActor.hash))
        radius *= 2.0f;
    CVector angles(0.0f, yaw, 0.0f);
    if (isActorKindOf(item, gTypeCKeyActor.hash)) angles.x += HUD_TURN;
    // These two models are recognised by file name and get extra turns about two axes, on top of
    // the caller's yaw.
    if (std::strcmp(instance->modelName, "axe1.kfm") == 0 ||
        std::strcmp(instance->modelName, "ax.kfm") == 0) {
        angles.x -= HUD_TURN;
        angles.z -= HUD_TURN;
    }
    // The negated middle of the box: a box from 2 to 6 along x gives -4, which brings its middle
    // to the origin.
    const CVector centre(-(box.minimum.x + box.maximum.x) * 0.5f,
                         -(box.minimum.y + box.maximum.y) * 0.5f,
                         -(box.minimum.z + box.maximum.z) * 0.5f);

    int32_t view[CMorvexRenderer::VIEW_STATE_WORDS];
    // Saved before the window, zoom and camera change, and restored last, so the scene's own view
    // continues unchanged after the model.
    gRenderer->saveViewState(view);
    gRenderer->pushWindow(x, y, size, size);
    gRenderer->setZoom(HUD_CAMERA_ZOOM);
    gRenderer->setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
    gRenderer->setCameraPosition(CVector(0.0f, 0.0f, -2.0f * radius));
    gRenderer->translate(CVector(0.0f, 0.0f, 0.0f));
    // Rotation and centring are pushed as two transforms, the rotation outside. The model is
    // thereby centred first and turns about its own middle rather than about its file origin.
    gRenderer->pushTransform(angles, nullptr);
    gRenderer->pushTransform(CVector(0.0f, 0.0f, 0.0f), &centre);
    if (intensity >= OPAQUE_INTENSITY) {
        instance->draw(0.0f, -1);
    } else {
        // The model is captured and then flushed at the reduced shade. The shade must go back to
        // full afterwards, or whatever is drawn next would be faded as well.
        gRenderer->beginCapture(0);
        instance->draw(0.0f, -1);
        gRenderer->setShade(intensity);
        gRenderer->flushCapture();
        gRenderer->setShade(FULL_SHADE);
    }
    gRenderer->popTransform();
    gRenderer->popTransform();
    gRenderer->popWindow();
    gRenderer->restoreViewState(view);
}

void CInventory::drawHud() {
    if (!hudShown(*this)) return;
    reloadOnNewHeight();
    // The details view uses full-size panels and models even on a low screen.
    const bool large = !lowScreen() || showDetails;
    // View and margins are chosen to fill the default square panel: 80 + 2 * 8 and 64 + 2 * 16 are
    // both 96, and on a low screen 40 + 2 * 4 and 32 + 2 * 8 are both 48.
    const int weaponView = large ? 80 : 40, weaponMargin = large ? 8 : 4;
    const int itemView = large ? 64 : 32, itemMargin = large ? 16 : 8;
    const int panelWidth = large ? sHud.panelWidth : sHud.panelWidth / 2;
    const int panelHeight = large ? sHud.panelHeight : sHud.panelHeight / 2;
    const int w = gScreen.width, h = gScreen.height;
    auto panelAndModel = [&](CMorvexActor* item, float seconds, int view, int margin, float yaw) {
        const int32_t fade = fadeOf(seconds);
        // The panel stays translucent at two thirds of the model's intensity: a full fade of 65535
        // gives 43690. Both fall together in the last second.
        const int32_t shade = fade * 2 / 3;
        if (showDetails)
            drawWidePanel(w - panelWidth, h - panelHeight, w - 1, h - 1, shade);
        else
            drawSmallPanel(w - panelHeight, h - panelHeight, w - 1, h - 1, shade);
        drawItemModel(item, w - margin - view, h - margin - view, view, yaw, fade);
    };
    if (currentWeapon && weaponHudTime > 0.0f)
        panelAndModel(currentWeapon, weaponHudTime, weaponView, weaponMargin, HUD_TURN);
    // Weapon and item use the same corner, so when both times are running the item is drawn
    // second, over the weapon.
    if (currentItem && itemHudTime > 0.0f)
        panelAndModel(currentItem, itemHudTime, itemView, itemMargin, 0.0f);
}

// --- The 2D part ----------------------------------------------------------------------------

void CInventory::drawHudOverlay() {
    if (!hudShown(*this)) return;
    reloadOnNewHeight();
    const bool low = lowScreen();
    // Without a font the whole overlay is left out, including the gauges and the hint.
    CBitFont* font = low && !showDetails ? gTinyFont : gMediumFont;
    if (!font) return;
    const int w = gScreen.width, h = gScreen.height;
    const int line = lineHeightOf(*font);
    const bool shortLow = low && !showDetails;
    const int margin = shortLow ? 8 : 16;
    const int inset = shortLow ? 18 : 36;
    const int column = shortLow ? 40 : 112;
    const int panelWidth = shortLow ? sHud.panelWidth / 2 : sHud.panelWidth;
    const int panelHeight = shortLow ? sHud.panelHeight / 2 : sHud.panelHeight;
    const int right = w - margin, bottomRow = h - margin - line;
    char text[TEXT_LINE_SIZE * 2];

    if (currentWeapon && weaponHudTime > 0.0f) {
        const int32_t fade = fadeOf(weaponHudTime);
        const bool melee = isActorKindOf(currentWeapon, gTypeCMelee.hash) != 0;
        if (isActorKindOf(currentWeapon, gTypeCLightGun.hash)) {
            // A light gun's rounds are its charge in percent.
            font->printRight(right, bottomRow, INVENTORY_TEXT_COLOUR, FONT_NO_SHADOW, "%d%%",
                             int(currentWeapon->ammoCount));
        } else if (!melee) {
            // The icon's corner is 36 pixels in from the right and bottom edges, or 18 for the
            // halved icon, which leaves a border of 12 or 6 pixels.
            if (CAlphaBitmap* icon = ammoIcon(currentWeapon))
                icon->draw(w - inset, h - inset, fade);
            // The ammunition's name appears beside the count only while ammoNameTime runs, and not
            // in the details view.
            if (ammoNameTime > 0.0f && !showDetails)
                font->printRight(right, bottomRow, INVENTORY_TEXT_COLOUR, FONT_NO_SHADOW, "%s %d",
                                 ammoStoreName(), currentWeapon->ammoCount);
            else
                font->printRight(right, bottomRow, INVENTORY_TEXT_COLOUR, FONT_NO_SHADOW, "%d",
                                 currentWeapon->ammoCount);
        }
        if (showDetails) {
            char name[TEXT_LINE_SIZE];
            // The name is copied out before getItemDescription is called, so the text does not
            // depend on the first returned pointer staying valid.
            copyString(name, sizeof name, getItemName(currentWeapon));
            if (!melee && (isWeaponOfType(currentWeapon, WEAPON_GROUP_PISTOL) ||
                           isWeaponOfType(currentWeapon, WEAPON_GROUP_ASSAULT)))
                std::snprintf(text, sizeof text, "%s\n\n%s %s are loaded.", name,
                              getItemDescription(currentWeapon), ammoStoreName());
            else
                std::snprintf(text, sizeof text, "%s\n\n%s", name,
                              getItemDescription(currentWeapon));
            // With the default panel the text starts at w - 192 and wraps at 208 - 112 = 96
            // pixels, so it ends at w - 96, left of the weapon model, which starts at w - 88.
            drawWrapped(*font, text, w - panelWidth + margin, h - panelHeight + margin,
                        panelWidth - column, INVENTORY_TEXT_COLOUR);
        }
    }

    if (currentItem && itemHudTime > 0.0f) {
        if (isActorKindOf(currentItem, gTypeCHealthItem.hash)) {
            // The hooks are optional; an unset one counts as zero. Two uses restoring 25 print as
            // "2 x 25%".
            const int32_t uses = gInventoryItemHooks.healthUseCount
                                     ? gInventoryItemHooks.healthUseCount(currentItem)
                                     : 0;
            const float restored = gInventoryItemHooks.healthRestored
                                       ? gInventoryItemHooks.healthRestored(currentItem)
                                       : 0.0f;
            font->printRight(right, bottomRow, INVENTORY_TEXT_COLOUR, FONT_NO_SHADOW, "%d x%3.0f%%",
                             uses, double(restored));
        } else if (isActorKindOf(currentItem, gTypeCFilmReel.hash)) {
            font->printRight(right, bottomRow, INVENTORY_TEXT_COLOUR, FONT_NO_SHADOW, "%s",
                             getItemName(currentItem));
        }
        if (showDetails) {
            char name[TEXT_LINE_SIZE];
            copyString(name, sizeof name, getItemName(currentItem));
            std::snprintf(text, sizeof text, "%s\n\n%s", name, getItemDescription(currentItem));
            drawWrapped(*font, text, w - panelWidth + margin, h - panelHeight + margin,
                        panelWidth - column, INVENTORY_TEXT_COLOUR);
        }
    }

    if (inventoryLightOn()) {
        const int top = h - 33, bottom = h - 6;
        const float strength = std::clamp(batteryStrength / 100.0f, 0.0f, 1.0f);
        // The gauge has 27 rows and the product is truncated: a strength of 50 fills 13 rows,
        // growing upwards from the bottom. The battery picture is drawn afterwards so that it lies
        // over the fill.
        const int filled = int(float(bottom - top) * strength);
        if (filled > 0) fillRect(6, bottom - filled, 16, bottom, INVENTORY_GAUGE_COLOUR);
        sHud.battery.draw(4, h - 36, FULL_SHADE);
    }

    if (itemHudTime > 0.0f || healthHudTime > 0.0f) {
        // The longer of the two times decides, so the gauge does not fade while either one still
        // has a second or more left.
        const int32_t fade = fadeOf(std::max(itemHudTime, healthHudTime));
        const CCharacter* hero = static_cast<const CCharacter*>(owner);
        const float fraction = std::clamp(hero->hitPoints / 100.0f, 0.0f, 1.0f);
        const int gaugeWidth = low ? 13 : 27, gaugeHeight = low ? 31 : 63;
        const int x = w - gaugeWidth - 4, y = 4;
        // First visible row of the fill, cut from the top. At 50 hit points on a full-size screen,
        // 63 - 31 = 32, so rows 32 to 62 are drawn; at zero hit points top equals the height and
        // the fill is skipped.
        const int top = gaugeHeight - int(float(gaugeHeight) * fraction);
        if (top < gaugeHeight)
            sHud.hbar1.drawClipped(x, y + top, 0, top, gaugeWidth - 1, gaugeHeight - 1, fade / 2);
        sHud.hbar2.draw(x, y, fade / 2);
    }

    if (hintTime > 0.0f && hintText[0]) {
        CBitFont* hintFont = low ? gTinyFont : gMediumFont;
        if (hintFont && !(hintFont == gTinyFont && gOsFontFlag)) {
            // The fade is scaled down to an 8-bit grey: half a second left gives 32767 >> 8 = 127.
            // The hint darkens instead of becoming transparent.
            const int grey = hintTime < 1.0f ? int(hintTime * float(FULL_SHADE)) >> 8 : 255;
            CBitFont::setTrueColor(grey, grey, grey);
            const int hintPanel = low ? sHud.panelHeight / 2 : sHud.panelHeight;
            // The wrap width keeps the hint clear of the square panel: on a screen 640 wide, 640 -
            // 96 - 4 = 540 pixels from x = 4 end at 544, where the panel begins.
            const int count = hintFont->wrapText(hintText, &sHud.lines[0][0], TEXT_LINES,
                                                 TEXT_LINE_SIZE, w - hintPanel - 4);
            const int step = lineHeightOf(*hintFont);
            // The block is anchored at the bottom, so more lines push the first one up. Three
            // lines with a step of 12 on 480 rows start at 476 - 36 = 440.
            const int first = h - 4 - count * step;
            for (int i = 0; i < count; ++i)
                hintFont->drawText(sHud.lines[i], 4, first + i * step, FONT_TRUE_COLOUR,
                                   FONT_NO_SHADOW);
        }
    }
}
