// setviewer.cpp - the set viewer: the set drawn from a free viewer with the world geometry's
// draw counters, the viewer's place and the frame rate, and the coverage probe over it.
#include <cstdint>
#include <cstring>

#include "editors/sets/probe.h"
#include "editors/sets/seteditormenu.h"
#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "skeletal/freeviewer.h"
#include "ui/edkeys.h"
#include "ui/edtools.h"

// Runs an interactive walk through a set until Escape is down or the program is quitting. Each
// pass moves the free viewer, copies its place into the shared set camera, renders, lays the
// optional probe and the texts over the picture, presents it and only then reads the keys. A key
// therefore takes effect in the next frame. The camera depth views and the coverage buffer live
// for the whole visit and are released after the loop.
int32_t gViewerCoverageBuilds = 0;

namespace {

constexpr float VIEW_FAR_DISTANCE = 9999.9f;
constexpr int PROBE_DRAW_MODE = 4;

// The seven values whose change makes the coverage stale: position, pitch, heading, bank, lens.
struct SViewerPlace {
    float values[7];
    explicit SViewerPlace(const CFreeViewer& v)
        : values{v.x, v.y, v.z, v.pitch, v.heading, v.roll, v.viewAngle} {}
    bool operator==(const SViewerPlace& other) const {
        // The comparison is by bits: a value that is not a number equals itself, while 0.0 and
        // -0.0 count as a change. The struct is one float array, so no padding bytes get compared.
        return std::memcmp(values, other.values, sizeof values) == 0;
    }
};

} // namespace

void viewSet(CMorvexSet* set) {
    // 1. - 3.
    set->initScene();
    // This empties the actor list of the caller's set itself, and nothing here fills it again.
    set->actors.count = 0;
    CFreeViewer viewer;
    gGame->startFrameTimer();
    freeCameraDepthViews();
    buildCameraDepthViews(*set);
    const size_t pixels = size_t(gScreen.width) * size_t(gScreen.height);
    // At least one byte is requested, so a screen without area does not turn into a request for
    // zero bytes.
    uint8_t* coverage = static_cast<uint8_t*>(DEBUG_MALLOC(pixels ? pixels : 1));
    if (!coverage) GTFO("Out of memory!");
    std::memset(coverage, 0, pixels);
    bool probe = false, stale = true;

    while (!gQuitting) {
        // 4. The view.
        flushKeyQueue();
        // Taken before the update, so that movement within this very frame is noticed below.
        const SViewerPlace before(viewer);
        viewer.update();
        gSetCamera.position = CVector(viewer.x, viewer.y, viewer.z);
        gSetCamera.orientation.setRotation(CVector(viewer.pitch, viewer.heading, viewer.roll));
        gSetCamera.zoom = viewer.viewAngle;
        gSetCamera.beginScene(0);
        // Set again in each frame, so while the probe is on, a mode change made with R is
        // overwritten before the next render.
        if (probe) gRaytrace.drawMode = PROBE_DRAW_MODE;
        set->renderScene(VIEW_FAR_DISTANCE, 0);
        gSetCamera.endScene();

        // 5. - 6. The probe and the texts.
        if (!(SViewerPlace(viewer) == before)) stale = true;
        // With the probe off the call is skipped, but movement still marks the coverage stale for
        // the moment C turns it on.
        if (probe && drawCameraProbe(*set, coverage, stale, -1)) ++gViewerCoverageBuilds;
        printAt(0, 22, "Visit %d, rotate: %d, zcheck %d, render %d",
                int(gGeometryDrawCounters.visited), int(gGeometryDrawCounters.rotated),
                int(gGeometryDrawCounters.depthChecked), int(gGeometryDrawCounters.rendered));
        // The angles are printed as pitch, bank, heading, whereas the camera rotation above takes
        // pitch, heading, bank.
        printAt(0, gScreen.height - 44, "Viewer pos: %8.4f,%8.4f,%8.4f pbh: %6.3f,%6.3f,%6.3f",
                double(viewer.x), double(viewer.y), double(viewer.z), double(viewer.pitch),
                double(viewer.roll), double(viewer.heading));
        const float seconds = gGame->getFrameTime();
        printAt(0, gScreen.height - 11, "%f", seconds > 0.0f ? double(1.0f / seconds) : 0.0);

        // 7. - 8.
        pagePresent();
        gGame->updateFrameTime();
        CKeyboard& keys = *gKeyboard;
        if (keys.isDown(eScanEscape)) break;
        if (keys.wasPressed(eScanR)) ++gRaytrace.drawMode;
        if (keys.wasPressed(eScanC)) probe = !probe;
    }

    // 9.
    DEBUG_FREE(coverage);
    freeCameraDepthViews();
    set->resetLights();
    clearKeyboard();
    gRaytrace.drawMode = 0;
}
