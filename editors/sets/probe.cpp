// probe.cpp - the camera coverage probe: the stored depth views of the set's cameras, the
// visibility of a point from them, the coverage of the editor's view, its tint, and the cameras
// seeing the pixel under the mouse.
#include "editors/sets/probe.h"

#include <algorithm>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/winproc.h"
#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "ui/edtools.h"

// Answers which cameras see a world point by comparing the point's depth with a small depth
// picture rendered once per camera. The first query builds the pictures, and they are reused until
// freeCameraDepthViews drops them, so a moved camera or changed scene counts only after that call.
// A picture starts with 12 words, the view position (3) and the matrix (9), followed by its depths
// column by column. Coverage runs this test for the pixels of the current view and counts the
// cameras per pixel; the tint and the list of names under the mouse are drawn from the same test.
int32_t* cameraDepthViews = nullptr;
int32_t cameraDepthViewCount = 0;

namespace {

constexpr float PROBE_FAR_DISTANCE = 9999.9f;
// Lets a point on the stored surface pass in spite of rounding. With a stored depth of 1000, a
// point at z = 1255 still counts as seen (999 < 1000), and one at 1256 does not.
constexpr int32_t BEHIND_TOLERANCE = 256;
constexpr int HALF_WIDTH = PROBE_WIDTH / 2;
constexpr int HALF_HEIGHT = PROBE_HEIGHT / 2;

// The product is formed in 64 bits and then shifted, so it cannot overflow: 1.5 times 2 is 98304 *
// 131072 >> 16 = 196608, which is 3.
inline int32_t mul16(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> 16); }

// a . (m[i], m[i + 3], m[i + 6]) in 32 bits (wrapping as 32-bit registers do).
inline int32_t dot16(const int32_t* a, const int32_t* m, int i) {
    return int32_t(uint32_t(mul16(a[0], m[i])) + uint32_t(mul16(a[1], m[i + 3])) +
                   uint32_t(mul16(a[2], m[i + 6])));
}

// The renderer camera's view size (its picture), cut to the screen.
void viewSize(int& width, int& height) {
    width = std::min(gSetCamera.width, gScreen.width);
    height = std::min(gSetCamera.height, gScreen.height);
}

} // namespace

void buildCameraDepthViews(CMorvexSet& set) {
    // Does nothing once the views exist, which lets cameraSeesPoint call it for each point.
    if (cameraDepthViews || set.cameraCount < 1) return;
    const int32_t count = std::min(set.cameraCount, int32_t(MAX_SET_CAMERAS));
    cameraDepthViews = static_cast<int32_t*>(
        DEBUG_MALLOC(size_t(count) * PROBE_VIEW_WORDS * sizeof(int32_t)));
    if (!cameraDepthViews) GTFO("Out of memory!");
    cameraDepthViewCount = count;
    for (int32_t i = 0; i < count; ++i) {
        int32_t* view = cameraDepthViews + size_t(i) * PROBE_VIEW_WORDS;
        const C3DSCamera& camera = set.cameras[i];
        gRenderer->pushWindow(0, 0, PROBE_WIDTH, PROBE_HEIGHT);
        gRenderer->setCameraPosition(camera.pos);
        gRenderer->setZoom(camera.fov);
        gRenderer->setCameraAngles(camera.orient);
        for (int k = 0; k < 3; ++k) view[k] = gView.viewPosition[k];
        for (int k = 0; k < 9; ++k) view[3 + k] = gView.matrix[k];
        gRenderer->translate(CVector(0.0f, 0.0f, 0.0f));
        clearZRect(0, PROBE_WIDTH - 1, 0, PROBE_HEIGHT - 1);
        set.renderScene(PROBE_FAR_DISTANCE, 0);
        int32_t* depth = view + 12;
        for (int r = 0; r < PROBE_HEIGHT; ++r) {
            const uint32_t* row = r < gScreen.height ? gScreen.zRowTable[r] : nullptr;
            for (int c = 0; c < PROBE_WIDTH; ++c) {
                const int32_t z = row && c < gScreen.width ? int32_t(row[c]) : 0;
                // The z-buffer holds larger values for nearer surfaces, so dividing turns them
                // into distances. Zero or negative values, and pixels off the screen, become
                // PROBE_FAR, which also avoids a division by zero. The column-first index must
                // match the lookup in cameraSeesPoint.
                depth[c * PROBE_HEIGHT + r] = z > 0 ? PROBE_FAR / z : PROBE_FAR;
            }
        }
        gRenderer->popWindow();
    }
}

void freeCameraDepthViews() {
    if (cameraDepthViews) DEBUG_FREE(cameraDepthViews);
    // The null pointer is what makes the next query build the views again.
    cameraDepthViews = nullptr;
    cameraDepthViewCount = 0;
}

bool cameraSeesPoint(CMorvexSet& set, const int32_t* point, int32_t camera) {
    buildCameraDepthViews(set);
    if (!cameraDepthViews || camera < 0 || camera >= cameraDepthViewCount) return false;
    const int32_t* view = cameraDepthViews + size_t(camera) * PROBE_VIEW_WORDS;
    const int32_t* m = view + 3;
    // 1. - 2. Into the camera's frame.
    const int32_t d[3] = {int32_t(uint32_t(point[0]) - uint32_t(view[0])),
                          int32_t(uint32_t(point[1]) - uint32_t(view[1])),
                          int32_t(uint32_t(point[2]) - uint32_t(view[2]))};
    const int32_t x = dot16(d, m, 0), y = dot16(d, m, 1), z = dot16(d, m, 2);
    // 3. Inside the view pyramid.
    if (z <= 0 || x >= z || x <= -z || y >= z || y <= -z) return false;
    // 4. - 5. The pixel, off the outer ones. Camera y grows upward, rows downward.
    const int32_t sx = int32_t(int64_t(x) * HALF_WIDTH / z) + HALF_WIDTH;
    const int32_t sy = int32_t(-int64_t(y) * HALF_HEIGHT / z) + HALF_HEIGHT;
    if (sx < 1 || sy < 1 || sx >= PROBE_WIDTH - 1 || sy >= PROBE_HEIGHT - 1) return false;
    // 6. Not hidden behind the stored surface.
    return int64_t(z) - BEHIND_TOLERANCE < view[12 + sx * PROBE_HEIGHT + sy];
}

void buildCameraCoverage(CMorvexSet& set, uint8_t* coverage, int32_t excluded) {
    // 1.
    buildCameraDepthViews(set);
    // The whole screen is cleared although only the view is counted, so pixels outside it stay 0
    // and the tint skips them.
    std::memset(coverage, 0, size_t(gScreen.width) * size_t(gScreen.height));
    // 2. The world point of every pixel of the view.
    int width = 0, height = 0;
    viewSize(width, height);
    if (width < 1 || height < 1) return;
    int32_t(*points)[3] = static_cast<int32_t(*)[3]>(
        DEBUG_MALLOC(size_t(width) * size_t(height) * sizeof(int32_t[3])));
    if (!points) GTFO("Out of memory");
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int32_t screen[3];
            gSetCamera.getScreenPoint(c, r, screen);
            int32_t* p = points[size_t(r) * width + c];
            if (screen[2] < PROBE_EMPTY_DEPTH) {
                gSetCamera.unproject(screen, p);
            } else {
                // Only the first word marks an empty pixel. The other two stay unset, so the loop
                // below has to test p[0] before it passes the point on.
                p[0] = PROBE_FAR;
            }
        }
    // 3. Each camera whose view box shows adds to the pixels it sees.
    gSetCamera.beginScene(1);
    // The set may have more cameras than there are stored views, so the smaller count limits the
    // loop.
    for (int32_t i = 0; i < std::min(set.cameraCount, cameraDepthViewCount); ++i) {
        if (i == excluded) continue;
        const C3DSCamera& camera = set.cameras[i];
        // The camera's box is tested under the camera's own transform, which skips the pixel loop
        // for a camera whose box is out of view.
        gRenderer->pushTransform(camera.orient, &camera.pos);
        CBoundingBox3D box;
        box.minimum = camera.boxMin;
        box.maximum = camera.boxMax;
        const bool visible = box.isVisible();
        gRenderer->popTransform();
        if (!visible) continue;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const int32_t* p = points[size_t(r) * width + c];
                if (p[0] == PROBE_FAR || !cameraSeesPoint(set, p, i)) continue;
                // coverage has rows of the screen's width, points has rows of the view's width;
                // the two indices must not be mixed.
                uint8_t& n = coverage[size_t(r) * gScreen.width + c];
                // Stops at 255, as wrapping to 0 would make the pixel count as unseen.
                if (n < 255) ++n;
            }
    }
    // 4.
    gSetCamera.endScene();
    DEBUG_FREE(points);
}

void tintCameraCoverage(CMorvexSet&, const uint8_t* coverage) {
    if (gScreen.bitsPerPixel != 32) return; // the counts are laid over 32-bit pixels only
    for (int y = 0; y < gScreen.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(gScreen.rowTable[y]);
        if (!row) continue;
        for (int x = 0; x < gScreen.width; ++x) {
            const uint8_t n = coverage[size_t(y) * gScreen.width + x];
            if (n == 0) continue;
            const uint32_t p = row[x];
            // The pixel's brightness is kept as grey and split between blue and red, from blue for
            // one camera to red for five or more. A grey of 120 seen by two cameras becomes red 30
            // and blue 90. The frame is changed in place, so each call needs a freshly drawn one.
            const uint32_t g = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
            uint32_t red = g, blue = 0;
            switch (n) {
            case 1: red = 0, blue = g; break;
            case 2: red = g / 4, blue = 3 * g / 4; break;
            case 3: red = g / 2, blue = g / 2; break;
            case 4: red = 3 * g / 4, blue = g / 4; break;
            default: break;
            }
            row[x] = red << 16 | blue;
        }
    }
}

int32_t camerasSeeingPixel(CMorvexSet& set, int x, int y, int32_t* out, int32_t excluded) {
    int width = 0, height = 0;
    viewSize(width, height);
    if (x <= 0 || y <= 0 || x > width - 1 || y > height - 1) return 0;
    int32_t screen[3];
    gSetCamera.getScreenPoint(x, y, screen);
    if (screen[2] >= PROBE_EMPTY_DEPTH) return 0;
    int32_t world[3];
    gSetCamera.unproject(screen, world);
    int32_t count = 0;
    // out needs room for MAX_SET_CAMERAS entries: cameraSeesPoint refuses indices without a stored
    // view, and there are at most that many views.
    for (int32_t i = 0; i < set.cameraCount; ++i)
        if (i != excluded && cameraSeesPoint(set, world, i)) out[count++] = i;
    return count;
}

bool drawCameraProbe(CMorvexSet& set, uint8_t* coverage, bool& stale, int32_t excluded) {
    // Kept for the return value, because stale is reset below. The counts are reused while stale
    // is false, so the caller must set it when the view or excluded changes; the names under the
    // mouse are found anew on each call.
    const bool rebuilt = stale;
    if (stale) {
        buildCameraCoverage(set, coverage, excluded);
        stale = false;
    }
    tintCameraCoverage(set, coverage);
    int32_t seeing[MAX_SET_CAMERAS];
    const int32_t n = camerasSeeingPixel(set, gMouseX, gMouseY, seeing, excluded);
    for (int32_t i = 0; i < n; ++i)
        drawStringAt(0, (3 + int(i)) * SMALL_FONT_LINE, set.cameras[seeing[i]].name);
    gEdTools->drawMousePointer(0);
    return rebuilt;
}
