// videomode.cpp - the game's two video modes: the game's own resolution, in which the set is
// drawn, and the menus' 640 x 480 x 32 with the menu picture behind them.
#include <cstdio>

#include "actors/mission.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/screendevice.h"
#include "game/game.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/screen.h"
#include "sets/set.h"
#include "scene/camera.h"
#include "ui/fonttable.h"

namespace {
constexpr int FALLBACK_WIDTH = 640, FALLBACK_HEIGHT = 480;
constexpr int MENU_BPP = 32;
constexpr int DEBUG_FONT_ROWS = 384; // below this many rows the toolkit takes the debug font
constexpr const char* MENU_PICTURE = "fangs";
constexpr int32_t MENU_PICTURE_ALPHA = 0x8000;

// Whether the picture's palette-index file is in the art folder.
bool menuPicturePresent() {
    SFileInfo info{};
    std::snprintf(info.name, sizeof info.name, "art\\%s.raw", MENU_PICTURE);
    return fileExists(&info) != 0;
}
} // namespace

void CGame::setGameRes() {
    if (gScreen.height != gamePIXY || gScreen.bitsPerPixel != gameBPP) {
        if (!setScreenResolution(gamePIXX, gamePIXY, gameBPP)) {
            gamePIXX = FALLBACK_WIDTH;
            gamePIXY = FALLBACK_HEIGHT;
            if (!setScreenResolution(gamePIXX, gamePIXY, gameBPP))
                GTFO("CGame::setGameRes - Unable to set the video mode to %dx%dx%d", gamePIXX,
                     gamePIXY, gameBPP);
        }
    }
    forceAccelDepth();
    gSetCamera.init(gScreen.height);
    if (gScreen.height < DEBUG_FONT_ROWS && gDebugFont) gEdFont = gDebugFont;
}

void CGame::setMenuRes() {
    resetVideoMode();
    if (gScreen.height != FALLBACK_HEIGHT || gameBPP != MENU_BPP)
        setScreenResolution(FALLBACK_WIDTH, FALLBACK_HEIGHT, MENU_BPP);
    if (gThemeFont && !gSit->editing) gEdFont = gThemeFont;
    drawMenuPicture();
    pagePresent();
}

void drawMenuPicture() {
    clearFrameBuffer();
    if (!menuPicturePresent()) return;
    CAlphaBitmap picture;
    picture.load(MENU_PICTURE, FALLBACK_WIDTH, FALLBACK_HEIGHT);
    picture.draw(0, 0, MENU_PICTURE_ALPHA);
}
