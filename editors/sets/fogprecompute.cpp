// fogprecompute.cpp - every camera's fog image and PVS list computed anew: the files go, and
// each camera is made current once, which computes and writes them again.
#include "editors/sets/fogprecompute.h"

#include <cstdio>

#include "foundation/fileio.h"
#include "foundation/input.h"
#include "game/game.h"
#include "game/herolight.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "sets/set.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"

namespace {
constexpr int ESCAPE = 27;
constexpr int COUNTER_X = 1, COUNTER_Y = 1;

// Removes backdrop\<camera><extension> when the camera's name is a plain name.
void removeCameraFile(const C3DSCamera& camera, const char* extension) {
    char name[SET_NAME_SIZE + 8];
    std::snprintf(name, sizeof name, "%s%s", camera.name, extension);
    char path[MAX_PATH_SIZE];
    if (contentPath(path, "backdrop", name)) removeFile(path);
}
} // namespace

void dropCameraFogAndPVS(C3DSCamera& camera) {
    removeCameraFile(camera, ".fog");
    removeCameraFile(camera, ".pvs");
    camera.releasePVS();
}

void precomputeFogAndPVS(CMorvexSet* set) {
    const CEdFontKept font; // the video modes below choose fonts of their own
    gHeroLight.enabled = 0;
    for (int32_t i = 0; i < set->cameraCount; ++i) dropCameraFogAndPVS(set->cameras[i]);

    gGame->setGameRes();
    set->initScene();
    clearKeyboard();
    for (int32_t i = 0; i < set->cameraCount && !gQuitting; ++i) {
        set->setCameraView(i);
        set->render(0);
        printAt(COUNTER_X, COUNTER_Y, "Computing fog/pvs %d of %d.  Press ESC to cancel.", int(i),
                int(set->cameraCount));
        pagePresent();
        bool stop = false;
        while (keyWaiting())
            if (getKeyUpper() == ESCAPE) stop = true;
        if (stop) {
            gEdTools->message("Not all fog files were computed.");
            break;
        }
    }
    clearKeyboard();
    set->resetLights();
    gGame->setMenuRes();
}
