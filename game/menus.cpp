// menus.cpp - the menu drawing of the title screen and the option screens.
#include "game/menus.h"

#include <cstring>

#include "foundation/crandom.h"
#include "foundation/input.h"
#include "game/moon.h"
#include "raster/renderer.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"

// Draws one pass of a text menu and turns key presses into a new selection or a chosen entry.
// Drawing comes before the key tests, so a move made in one pass becomes visible in the next. The
// caller owns the selection; the two flags here report how the pass ended, and gMenuLeftPressed
// keeps its old value while nothing is chosen.
int32_t gMenuLeftPressed = 0;
int32_t gMenuMoved = 0;

namespace {
constexpr int MENU_X = 160;
constexpr int32_t ENTRY_GREY = 48000;
constexpr int32_t FULL_GREY = 0xffff;
constexpr int TITLE_COLOUR = 7, ENTRY_COLOUR = 248, SELECTED_COLOUR = 255;
constexpr int TRADEMARK_X = 518, TRADEMARK_Y = 99;
constexpr int KEY_UP = 72, KEY_DOWN = 80, KEY_LEFT = 75, KEY_RIGHT = 77, KEY_ENTER = 28;
constexpr int FLICKER_COPIES = 5;

// The width of X plus the spacing doubles as the vertical unit: with an advance of 12, entries
// stand 24 apart, or 12 apart below a title.
int advanceOfX(const CBitFont& font) { return font.glyphWidth['X'] + font.charSpacing; }
} // namespace

int drawMenu(const char* const* entries, int count, int& selection, int top, const char* title) {
    CBitFont* font = gThemeFont;
    if (count < 1) return -1;
    // The selection indexes entries further down, so a stale value from a longer menu falls back
    // to the first entry.
    if (selection < 0 || selection >= count) selection = 0;
    CMorvexRenderer& renderer = *gRenderer;
    const int advance = font ? advanceOfX(*font) : 0;
    int y = top;
    int step = 2 * advance;
    if (title) {
        if (font) font->drawText(title, MENU_X, y, TITLE_COLOUR, FONT_NO_SHADOW);
        y += 2 * advance;
        step = advance;
    }
    // Without a font nothing is drawn, yet the keys below still work.
    for (int i = 0; i < count && font; ++i, y += step) {
        if (i != selection) {
            renderer.setShade(ENTRY_GREY);
            font->drawText(entries[i], MENU_X, y, ENTRY_COLOUR, FONT_NO_SHADOW);
            continue;
        }
        if (gMoon.overlayRunning()) {
            // The mask gives 0..3, so a copy lands 2 pixels before to 1 pixel after the true
            // position. Each pass takes 15 numbers from the program's generator.
            for (int copy = 0; copy < FLICKER_COPIES; ++copy) {
                const int x = MENU_X - 2 + (grimRand() & 3);
                const int flickerY = y - 2 + (grimRand() & 3);
                renderer.setShade(grimRand() % ENTRY_GREY);
                font->drawText(entries[i], x, flickerY, ENTRY_COLOUR, FONT_NO_SHADOW);
            }
            renderer.setShade(ENTRY_GREY);
            font->drawText(entries[i], MENU_X, y, TITLE_COLOUR, FONT_NO_SHADOW);
        } else {
            renderer.setShade(ENTRY_GREY);
            font->drawText(entries[i], MENU_X, y, SELECTED_COLOUR, FONT_NO_SHADOW);
        }
    }
    // The shade stays set in the renderer, so it goes back to full for whatever is drawn next.
    renderer.setShade(FULL_GREY);
    if (font) {
        renderer.setShade(FULL_GREY / 2);
        font->drawChar(0x99, TRADEMARK_X, TRADEMARK_Y, ENTRY_COLOUR, FONT_NO_SHADOW);
        renderer.setShade(FULL_GREY);
        font->drawText("NON-RELEASE EDITOR BUILD", 0, 0, ENTRY_COLOUR, FONT_NO_SHADOW);
        font->drawText("Press CTRL+D to access the editor menu", 0, 20, ENTRY_COLOUR, FONT_NO_SHADOW);
    }

    gMenuMoved = 0;
    if (gKeyboard->wasPressed(KEY_UP)) {
        selection = selection > 0 ? selection - 1 : count - 1;
        gMenuMoved = 1;
    }
    if (gKeyboard->wasPressed(KEY_DOWN)) {
        selection = selection < count - 1 ? selection + 1 : 0;
        gMenuMoved = 1;
    }
    // Tested on the selection after Up and Down have acted, so Left and Right apply to the newly
    // selected entry.
    if (std::strchr(entries[selection], ':')) {
        if (gKeyboard->wasPressed(KEY_LEFT)) {
            gMenuLeftPressed = 1;
            return selection;
        }
        if (gKeyboard->wasPressed(KEY_RIGHT)) {
            gMenuLeftPressed = 0;
            return selection;
        }
    }
    if (gKeyboard->wasPressed(KEY_ENTER)) {
        gMenuLeftPressed = 0;
        return selection;
    }
    return -1;
}
