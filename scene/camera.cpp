// camera.cpp - the scene camera: sizing and buffers, the scene cycle and background passes, the
// depth restores, the projection snapshot and its uses, view slots, local space, the box tests,
// the view bounds and the shake envelope.
#include "scene/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/console.h"
#include "foundation/debugmem.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/hwdriver.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/scanconvert.h"
#include "scene/composite.h"
#include "scene/fog.h"
#include "scene/pixelroutines.h"
#include "sets/set.h"

// Runs the scene camera. init sizes the frame and depth buffers, and beginScene advances the
// shake, opens a window, hands the view to the renderer and lets snapshotView freeze position,
// rotation, inverse and projection as fixed-point numbers. The projecting, unprojecting and sphere
// tests work from that snapshot, so they are meaningful only after a scene has begun. Background
// passes nest inside an open scene and redirect the shared gScreen state into the camera's own
// buffer until the outermost one ends. A full scene saves its depth at endScene, and later
// incremental scenes put back the parts they dirtied.
CMorvexCamera* gCurrentCamera = nullptr;
// Non-null only while an incremental scene is open: openScene sets it, and endScene or the
// camera's destructor clears it.
CMorvexCamera* gDirtyRectTarget = nullptr;
// Size of the window that openScene pushes. It can exceed the camera's own width and height,
// because init caps only those at CAMERA_MAX_HEIGHT.
int32_t gRequestedScreenHeight = 0;
int32_t gRequestedScreenWidth = 0;
int32_t gLightScaleShift = 0;
SCameraShake gCameraShake;

namespace {

// What the outermost background pass replaced.
struct SBackgroundSave {
    // Only the step from 0 to 1 saves state and only the step back to 0 restores it, so inner
    // passes leave the saved values alone.
    int32_t depth = 0; // nesting
    int32_t bitsPerPixel = 0;
    int32_t rendererDepthInUse = 0;
    int32_t redShift = 0, greenShift = 0, blueShift = 0;
    uint8_t* rowTable[MAX_SCREEN_HEIGHT] = {};
};
SBackgroundSave sBackground;

// The renderer's view record of the last background pass (the box test's view).
int32_t sBackgroundView[CMorvexRenderer::VIEW_STATE_WORDS] = {};

// The six faces of a box as corner orders.
constexpr int BOX_FACES[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

uint32_t* alignedStart(void* allocation) {
    // Adding 16 before masking moves the start forward by 1 to 16 bytes, even when it is already
    // aligned: 0x1000 and 0x1008 both become 0x1010. The allocation therefore needs at least 16
    // spare bytes, and the original pointer must be kept for freeing.
    return reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(allocation) + 16) &
                                       ~uintptr_t(15));
}

// (a . b) >> 16 for a 16.16 row and a 24.8 vector, in 64 bits.
int32_t rowDot(const int32_t* row, const int64_t d[3]) {
    // The vector's 64-bit elements widen each product, and the shift by 16 drops the row's
    // fraction, so the result keeps the vector's 24.8 scale.
    return int32_t((row[0] * d[0] + row[1] * d[1] + row[2] * d[2]) >> 16);
}

// Rows of the renderer's view rotation (its layout keeps columns together).
void rowsOfViewMatrix(const FixedMatrix& m, int32_t* rows) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rows[3 * r + c] = m[3 * c + r];
}

// View-space point of a screen point with its depth, through a projection.
void viewPointOf(const SProjection& p, const int32_t screen[3], int64_t out[3]) {
    const int64_t z = screen[2];
    // Inverts the perspective divide, with centre and scale in 16.16 and depth in 24.8. With
    // centre 320 and scale 320, column 480 at depth 2560 (10 units) gives 160 * 2560 / 320 = 1280,
    // or 5 units. A zero scale gives 0 instead of dividing by it.
    out[0] = p.xScale != 0 ? (int64_t(screen[0]) - p.xCentre) * z / p.xScale : 0;
    out[1] = p.yScale != 0 ? (int64_t(screen[1]) - p.yCentre) * z / p.yScale : 0;
    out[2] = z;
}

// world = position + inverse rows x view, 24.8.
void toWorld(const int32_t* inverseRows, int stride, const int32_t* position, const int64_t v[3],
             int32_t world[3]) {
    for (int r = 0; r < 3; ++r) {
        // The stride lets one routine read both layouts: 1 for the plain nine-element inverse,
        // CAMERA_VIEW_SLOTS for the slot table, where the same element of all slots lies side by
        // side.
        const int64_t sum = int64_t(inverseRows[(3 * r) * stride]) * v[0] +
                            int64_t(inverseRows[(3 * r + 1) * stride]) * v[1] +
                            int64_t(inverseRows[(3 * r + 2) * stride]) * v[2];
        world[r] = int32_t(position[r] + (sum >> 16));
    }
}

// strength = amplitude x part / whole (16.16), 0 for an empty whole.
int32_t envelopeStrength(int32_t amplitude, int32_t part, int32_t whole) {
    return whole > 0 ? int32_t(int64_t(amplitude) * part / whole) : 0;
}

// One step of the shake envelope by the frame time; the offsets of a camera of this height.
void advanceShake(int32_t cameraHeight) {
    // The envelope runs attack, sustain, decay, idle, at most one phase change per call. Its
    // strength is not a displacement: it sets how often the one-pixel offset changes. Times are
    // 16.16, in the same unit as gFrameTime.
    SCameraShake& s = gCameraShake;
    const int32_t dt = gFrameTime;
    int32_t strength = 0;
    switch (s.phase) {
    case SCameraShake::eAttack:
        s.attackTimer += dt;
        if (s.attackTimer > s.attack) {
            s.phase = SCameraShake::eSustain;
            // The sustain timer is loaded here and not in startCameraShake when there is an
            // attack, since timer counts down only from the sustain phase on.
            s.timer = s.sustain;
        }
        strength = envelopeStrength(s.amplitude, s.attackTimer, s.attack);
        consolePrintf(gConsole, "Attack : ");
        break;
    case SCameraShake::eSustain:
        s.timer -= dt;
        if (s.timer < 0) {
            s.phase = SCameraShake::eDecay;
            s.timer = s.decay;
        }
        strength = s.amplitude;
        consolePrintf(gConsole, "Sustain : ");
        break;
    case SCameraShake::eDecay:
        s.timer -= dt;
        if (s.timer < 0) {
            s.phase = SCameraShake::eIdle;
            s.timer = 0;
        }
        // When the timer has just run out it was set to 0 above, so the last decay step yields
        // strength 0.
        strength = envelopeStrength(s.amplitude, s.timer, s.decay);
        consolePrintf(gConsole, "Decay : ");
        break;
    default:
        break;
    }
    // Strength acts as a rate of jolts. At amplitude 30.0 and a frame time of 1092 (about 1/60),
    // each step adds 32760, so the sum passes 65535 on the third step (98280) and the offset
    // changes then. The remainder is dropped, not carried over.
    s.accumulated += int32_t((int64_t(strength) * dt) >> 16);
    if (s.accumulated > 65535) {
        s.accumulated = 0;
        // The two low bits of the frame time serve as a cheap random choice of 0 or 1 on each
        // axis.
        const int32_t x = dt & 1, bit1 = (dt >> 1) & 1;
        int32_t y = bit1;
        // Flipping y when the pair equals the current one guarantees that each jolt moves the
        // picture. A steady frame time of 1092 has both bits clear, so the offset alternates
        // between (0, 0) and (0, 1).
        if (x == s.offsetX && y == s.offsetY) y = 1 - bit1;
        s.offsetX = x;
        s.offsetY = y;
    }
    // Cameras below the full height do not shake, though the envelope still advances for them.
    if (cameraHeight < CAMERA_MAX_HEIGHT || s.phase == SCameraShake::eIdle) {
        s.offsetX = 0;
        s.offsetY = 0;
    }
}

} // namespace

// True from the outermost beginBackgroundScene until its matching endBackgroundScene.
bool backgroundPassOpen() { return sBackground.depth > 0; }

// ---------------------------------------------------------------------------------------------
// The view base
// ---------------------------------------------------------------------------------------------

CCameraView::CCameraView()
    : viewScale(256.0f), position(0.0f, 0.0f, 0.0f), orientationTail(0.0f), zoom(28.0f) {
    orientation.setRotation(CVector(0.0f, 0.0f, 0.0f));
}

CCameraView::~CCameraView() = default;

// The base view's versions of these virtual-style hooks are neutral: no fog is set, the fog level
// is 0, every box counts as visible and no slot is stored.
void CCameraView::setObjectFog(const CVector*, const SVertex48*) {}

int32_t CCameraView::getFogLevel(const int32_t*) { return 0; }

int CCameraView::isBoxVisible(const int32_t (*)[3]) { return 1; }

void CCameraView::storeViewSlot(int) {}

// ---------------------------------------------------------------------------------------------
// Construction and buffers
// ---------------------------------------------------------------------------------------------

CMorvexCamera::CMorvexCamera()
    : name{}, farDistance(999.9f), width(0), height(0), lightScale(1), lightWidth(0),
      lightHeight(0), frameBuffer(nullptr), depthBuffer(nullptr), frameAllocation(nullptr),
      depthAllocation(nullptr),
      incremental(0), fixedPosition{}, fixedRotation{}, inverseRotation{}, projection{},
      dirtyCount(0), dirtyRects{}, screenRect{}, sceneOpen(0),
      ambient(0), slotPosition{}, slotRotation{}, slotInverse{}, savedFixedPosition{},
      savedPosition(0.0f, 0.0f, 0.0f), savedFixedRotation{} {}

CMorvexCamera::~CMorvexCamera() {
    freeBuffers();
    // The globals are cleared only if they point here, so destroying one camera does not disturb a
    // scene open on another.
    if (gCurrentCamera == this) gCurrentCamera = nullptr;
    if (gDirtyRectTarget == this) gDirtyRectTarget = nullptr;
}

// Can be called again for a new screen size: the old buffers go first. All sizes follow from the
// height at a 4:3 ratio, so a 1080 x 1920 screen asked for 1920 lines gets a requested window of
// 1080 x 810 before the camera's own cap applies.
void CMorvexCamera::init(int requested) {
    freeBuffers();
    // The requested screen: never wider than the screen (a tall, narrow screen would otherwise
    // ask for a window running past its right edge).
    gRequestedScreenHeight = std::min(requested, gScreen.width * 3 / 4);
    gRequestedScreenWidth = gRequestedScreenHeight * 4 / 3;
    height = std::min(gRequestedScreenHeight, CAMERA_MAX_HEIGHT);
    width = height * 4 / 3;
    lightScale = 1;
    lightWidth = width;
    gLightScaleShift = 0;
    // Halves the width until it fits the light buffer, keeping lightScale equal to 1 shifted left
    // by gLightScaleShift. A 640 x 480 camera with a buffer 320 wide ends with scale 2, shift 1
    // and a 320 x 240 light area.
    while (lightWidth > LIGHT_BUFFER_WIDTH) {
        lightWidth /= 2;
        lightScale *= 2;
        ++gLightScaleShift;
    }
    lightHeight = height / lightScale;
    // Four bytes per pixel in both buffers, plus the slack that alignedStart uses up when it moves
    // the start forward.
    const size_t bytes = size_t(width) * size_t(height) * 4 + CAMERA_BUFFER_SLACK;
    frameAllocation = DEBUG_MALLOC(bytes);
    if (!frameAllocation) GTFO("CMorvexCamera::init - Unable to alloc frame buffer");
    depthAllocation = DEBUG_MALLOC(bytes);
    if (!depthAllocation) GTFO("CMorvexCamera::init - Unable to alloc z buffer");
    frameBuffer = alignedStart(frameAllocation);
    depthBuffer = alignedStart(depthAllocation);
}

void CMorvexCamera::freeBuffers() {
    // The allocations are what gets freed; frameBuffer and depthBuffer point inside them and are
    // only reset. Nulling everything makes a second call harmless, which init and the destructor
    // rely on.
    if (frameAllocation) DEBUG_FREE(frameAllocation);
    if (depthAllocation) DEBUG_FREE(depthAllocation);
    frameAllocation = depthAllocation = nullptr;
    frameBuffer = depthBuffer = nullptr;
    dirtyCount = 0;
}

void CMorvexCamera::prepare() {
    buildGammaTable(0x10000);
    init(gScreen.height);
    makeFogVolume();
    buildLightMultiplyTable();
}

// ---------------------------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------------------------

void CMorvexCamera::beginScene(int incrementalFlag) {
    // The shake advances once per scene, incremental or not, so opening several scenes in a frame
    // would run the envelope faster.
    advanceShake(height);
    if (sceneOpen) GTFO("CMorvexCamera::beginScene - Scene already open!");
    openScene(incrementalFlag, gRequestedScreenWidth, gRequestedScreenHeight);
    // Offsets are whole pixels in the 16.16 centre. They must be added before snapshotView copies
    // the projection, or unprojected points would be a pixel off the drawn picture.
    gScreen.projection.xCentre += gCameraShake.offsetX * 65536;
    gScreen.projection.yCentre -= gCameraShake.offsetY * 65536;
    giveRendererView();
    // Only a full scene starts from cleared picture and depth. An incremental one draws over what
    // is there and tracks what it touches.
    if (incrementalFlag == 0) {
        if (gRendererActive) rendererBeginScene();
        clearFrameBuffer();
        clearZRows();
        if (gRendererDepthInUse) {
            rendererClear();
            rendererClearZBuffer();
        }
    }
    snapshotView();
}

void CMorvexCamera::openScene(int incrementalFlag, int windowWidth, int windowHeight) {
    sceneOpen = 1;
    gCurrentCamera = this;
    // Dirty rectangles matter only to incremental scenes, so full scenes leave the target null.
    gDirtyRectTarget = incrementalFlag != 0 ? this : nullptr;
    gRenderer->pushWindow(0, 0, windowWidth - 1, windowHeight - 1);
    screenRect[0] = 0;
    screenRect[1] = 0;
    screenRect[2] = width - 1;
    screenRect[3] = height - 1;
    dirtyCount = 0;
    incremental = incrementalFlag;
}

void CMorvexCamera::giveRendererView() {
    gRenderer->setCameraPosition(position);
    gRenderer->setZoom(zoom);
    gRenderer->setCameraMatrix(orientation);
}

void CMorvexCamera::endScene(const void* keep) {
    if (!sceneOpen) GTFO("CMorvexCamera::endScene - Scene not open!");
    sceneOpen = 0;
    if (gRendererActive) rendererEndScene();
    // Only a full scene ended without a keep pointer becomes the new saved depth. An incremental
    // scene must not overwrite it, because restoreMasterZ later needs the depth without the
    // objects drawn on top.
    if (incremental == 0 && keep == nullptr) {
        if (gRendererDepthInUse) rendererMasterZBuffer(1);
        copyZFromMaster();
    }
    gRenderer->popWindow();
    gCurrentCamera = nullptr;
    gDirtyRectTarget = nullptr;
}

void CMorvexCamera::beginBackgroundScene() {
    if (!sceneOpen) GTFO("CMorvexCamera::beginBackgroundScene - Scene not open");
    // Inner passes only count; the target is already redirected.
    if (sBackground.depth++ > 0) return;
    sBackground.bitsPerPixel = gScreen.bitsPerPixel;
    sBackground.rendererDepthInUse = gRendererDepthInUse;
    std::memcpy(sBackground.rowTable, gScreen.rowTable, sizeof sBackground.rowTable);
    sBackground.redShift = gRedShift;
    sBackground.greenShift = gGreenShift;
    sBackground.blueShift = gBlueShift;
    // Drawing now goes to the camera's frame buffer, whose pixels are 32-bit with red at bit 16,
    // green at 8 and blue at 0, whatever the screen's format. Hardware depth is switched off for
    // the pass.
    gScreen.bitsPerPixel = 32;
    gRedShift = 16;
    gGreenShift = 8;
    gBlueShift = 0;
    gRendererDepthInUse = 0;
    for (int row = 0; row < height; ++row)
        gScreen.rowTable[row] =
            reinterpret_cast<uint8_t*>(frameBuffer + size_t(row) * size_t(width));
    gRenderer->pushWindow(0, 0, width - 1, height - 1);
    // The pushed window has the camera's size, which may differ from the requested screen, so the
    // snapshot projection has to follow it. The saved view state is what isBoxVisible tests
    // against later, also after this pass has ended.
    projection = gScreen.projection;
    gRenderer->saveViewState(sBackgroundView);
}

void CMorvexCamera::endBackgroundScene() {
    // An end without a matching begin does nothing, so the depth never goes below zero.
    if (sBackground.depth <= 0) return;
    if (--sBackground.depth > 0) return;
    gRenderer->popWindow();
    // Copied after the pop, so that the snapshot matches the scene's window again.
    projection = gScreen.projection;
    gScreen.bitsPerPixel = sBackground.bitsPerPixel;
    gRendererDepthInUse = sBackground.rendererDepthInUse;
    std::memcpy(gScreen.rowTable, sBackground.rowTable, sizeof sBackground.rowTable);
    gRedShift = sBackground.redShift;
    gGreenShift = sBackground.greenShift;
    gBlueShift = sBackground.blueShift;
}

void CMorvexCamera::snapshotView() {
    // Runs once the renderer has received position, zoom and matrix, since it reads them back from
    // the renderer in fixed point.
    rowsOfViewMatrix(gView.matrix, fixedRotation);
    gRenderer->getCameraPositionFixed(fixedPosition);
    projection = gScreen.projection;
    // The inverse by cofactors over the determinant, in floats.
    float m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = float(fixedRotation[3 * r + c]) * (1.0f / 65536.0f);
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // These cofactors are already transposed, so dividing by the determinant gives the inverse
    // directly: cof[0][1] belongs to row 1, column 0 of the source matrix.
    const float cof[3][3] = {
        {m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
         m[0][1] * m[1][2] - m[0][2] * m[1][1]},
        {m[1][2] * m[2][0] - m[1][0] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
         m[0][2] * m[1][0] - m[0][0] * m[1][2]},
        {m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
         m[0][0] * m[1][1] - m[0][1] * m[1][0]}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverseRotation[3 * r + c] = truncToInt32(double(cof[r][c] / det) * 65536.0);
    // Slot 0 is the camera itself.
    for (int k = 0; k < 3; ++k) slotPosition[0][k] = fixedPosition[k];
    for (int c = 0; c < 9; ++c) {
        slotRotation[c * CAMERA_VIEW_SLOTS] = fixedRotation[c];
        slotInverse[c * CAMERA_VIEW_SLOTS] = inverseRotation[c];
    }
}

// ---------------------------------------------------------------------------------------------
// Depth restores
// ---------------------------------------------------------------------------------------------

void CMorvexCamera::restoreMasterZ() {
    // With hardware depth in use, the driver restores the whole camera rectangle and the dirty
    // list is not consulted.
    if (gRendererDepthInUse) {
        rendererRestoreZBuffer(0, 0, width - 1, height - 1, 0);
        return;
    }
    auto copy = [this](int32_t row, int32_t first, int32_t last) {
        copyRow(gScreen.zRowTable[row] + first,
                depthBuffer + size_t(row) * size_t(width) + size_t(first),
                size_t(last - first + 1) * 4);
    };
    // A count above the limit means some rectangles were not stored, so the whole buffer is
    // copied. Exactly MAX_DIRTY_RECTS still fits and takes the run-by-run path.
    if (dirtyCount > MAX_DIRTY_RECTS) {
        copyZToMaster();
        return;
    }
    forEachDirtyRun(dirtyRects, dirtyCount, width, height, copy);
}

void CMorvexCamera::addDirtyRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    // Beyond the limit the rectangle is dropped but still counted, which is how restoreMasterZ
    // learns that the list is incomplete. Note the order: both x values first, then both y values.
    if (dirtyCount < MAX_DIRTY_RECTS) dirtyRects[dirtyCount] = {x0, x1, y0, y1};
    ++dirtyCount;
}

void CMorvexCamera::copyZFromMaster() {
    // The screen's depth rows are the master here; this saves them into depthBuffer, and
    // copyZToMaster goes the other way.
    for (int row = 0; row < height; ++row)
        copyRow(depthBuffer + size_t(row) * size_t(width), gScreen.zRowTable[row],
                size_t(width) * 4);
}

void CMorvexCamera::copyZToMaster() {
    for (int row = 0; row < height; ++row)
        copyRow(gScreen.zRowTable[row], depthBuffer + size_t(row) * size_t(width),
                size_t(width) * 4);
}

// ---------------------------------------------------------------------------------------------
// Projection snapshot
// ---------------------------------------------------------------------------------------------

void CMorvexCamera::getScreenPoint(int column, int row, int32_t out[3]) const {
    // Gives 16.16 screen coordinates and a 24.8 depth, the form unproject takes. The pixel must
    // lie on the screen, as the row and column are not checked.
    out[0] = column * 65536;
    out[1] = row * 65536;
    out[2] = depthOfZValue(gScreen.zRowTable[row][column]);
}

void CMorvexCamera::unproject(const int32_t screen[3], int32_t world[3]) const {
    int64_t v[3];
    viewPointOf(projection, screen, v);
    toWorld(inverseRotation, 1, fixedPosition, v, world);
}

CVector CMorvexCamera::getPixelRay(int column, int row) const {
    // The ray through view point (x, y, 1), so the third inverse column is added unscaled. The
    // pixel at the projection centre has x and y 0 and yields the view's forward direction.
    const double x = projection.xScale != 0
                         ? (double(column) * 65536.0 - projection.xCentre) / projection.xScale
                         : 0.0;
    const double y = projection.yScale != 0
                         ? (double(row) * 65536.0 - projection.yCentre) / projection.yScale
                         : 0.0;
    double d[3];
    for (int r = 0; r < 3; ++r)
        d[r] = (inverseRotation[3 * r] * x + inverseRotation[3 * r + 1] * y +
                inverseRotation[3 * r + 2]) /
               65536.0;
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length == 0.0) return CVector(0.0f, 0.0f, 0.0f);
    return CVector(float(d[0] / length), float(d[1] / length), float(d[2] / length));
}

void CMorvexCamera::projectToView(const int32_t point[3], int32_t out[3]) const {
    projectThroughSlot(gRenderer->getViewSlot(), point, out);
}

void CMorvexCamera::projectThroughSlot(int slot, const int32_t point[3], int32_t out[3]) const {
    int32_t rows[9];
    const int32_t* pos = fixedPosition;
    // Slot 0 and out-of-range slots use the live position and rotation, which enterLocalSpace may
    // have replaced; the slot tables keep their stored values.
    if (slot > 0 && slot < CAMERA_VIEW_SLOTS) {
        for (int c = 0; c < 9; ++c) rows[c] = slotRotation[c * CAMERA_VIEW_SLOTS + slot];
        pos = slotPosition[slot];
    } else {
        std::memcpy(rows, fixedRotation, sizeof rows);
    }
    const int64_t d[3] = {int64_t(point[0]) - pos[0], int64_t(point[1]) - pos[1],
                          int64_t(point[2]) - pos[2]};
    const int32_t z = rowDot(rows + 6, d);
    const int32_t x = rowDot(rows, d);
    const int32_t y = rowDot(rows + 3, d);
    // Accepts only points strictly inside the pyramid where x and y are smaller in size than z,
    // which also rules out dividing by zero. For x 128, z 512, scale 320 and centre 320 the column
    // is 80 + 320 = 400. Rejected points give three zeros, so a zero depth means not visible.
    if (z > 0 && -z < x && x < z && -z < y && y < z) {
        out[0] = int32_t(int64_t(x) * projection.xScale / z + projection.xCentre);
        out[1] = int32_t(int64_t(y) * projection.yScale / z + projection.yCentre);
        out[2] = z;
        return;
    }
    out[0] = out[1] = out[2] = 0;
}

void CMorvexCamera::storeViewSlot(int slot) {
    // Slot 0 is refused because snapshotView keeps the camera itself there.
    if (slot < 1 || slot >= CAMERA_VIEW_SLOTS) return;
    gRenderer->getCameraPositionFixed(slotPosition[slot]);
    int32_t rows[9], inverse[9];
    rowsOfViewMatrix(gView.matrix, rows);
    rowsOfViewMatrix(gView.inverseMatrix, inverse);
    for (int c = 0; c < 9; ++c) {
        slotRotation[c * CAMERA_VIEW_SLOTS + slot] = rows[c];
        slotInverse[c * CAMERA_VIEW_SLOTS + slot] = inverse[c];
    }
}

void CMorvexCamera::unprojectThroughSlot(const int32_t screen[3], int slot,
                                         int32_t world[3]) const {
    if (slot < 0 || slot >= CAMERA_VIEW_SLOTS) slot = 0;
    int64_t v[3];
    viewPointOf(projection, screen, v);
    toWorld(slotInverse + slot, CAMERA_VIEW_SLOTS, slotPosition[slot], v, world);
}

void CMorvexCamera::enterLocalSpace(const CVector& origin, const CMatrix& rotation) {
    // There is one saved set, so calls cannot nest and each needs its leaveLocalSpace. Position
    // and fixedRotation move into the object's space, so projection and sphere tests take local
    // points. The inverse, the orientation and the slots stay in world space, so unprojecting
    // belongs after leaving.
    std::memcpy(savedFixedPosition, fixedPosition, sizeof savedFixedPosition);
    savedPosition = position;
    std::memcpy(savedFixedRotation, fixedRotation, sizeof savedFixedRotation);
    const CVector offset(position.x - origin.x, position.y - origin.y, position.z - origin.z);
    rotation.inverseTransformVector(position, offset);
    fixedPosition[0] = int32_t(std::nearbyint(double(position.x) * 256.0));
    fixedPosition[1] = int32_t(std::nearbyint(double(position.y) * 256.0));
    fixedPosition[2] = int32_t(std::nearbyint(double(position.z) * 256.0));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            // View rows times the object's rotation, so a local point goes straight to view space.
            // It reads the saved copy because fixedRotation is overwritten as the loop runs.
            for (int k = 0; k < 3; ++k)
                sum += double(savedFixedRotation[3 * r + k]) * double(rotation.m[k][c]);
            fixedRotation[3 * r + c] = truncToInt32(sum);
        }
}

void CMorvexCamera::leaveLocalSpace() {
    std::memcpy(fixedPosition, savedFixedPosition, sizeof fixedPosition);
    position = savedPosition;
    std::memcpy(fixedRotation, savedFixedRotation, sizeof fixedRotation);
}

// ---------------------------------------------------------------------------------------------
// Box and sphere tests, view bounds
// ---------------------------------------------------------------------------------------------

int CMorvexCamera::offerBoxFaces(const int32_t (*corners)[3]) {
    // The eight corners go into vertex pool entries from CAMERA_BOX_SLOT on, and the faces below
    // refer to them by index.
    for (int i = 0; i < 8; ++i) projectVertex(&gVertexPool[CAMERA_BOX_SLOT + i], corners[i]);
    const int32_t savedCulling = gRenderer->faceCulling;
    const int32_t savedWinding = gRaster.screenCullingState;
    gRenderer->setScreenCulling(1);
    int visible = 0;
    // BOX_FACES expects corner numbers whose bits each choose a side of one axis: 0, 4, 6, 2 have
    // bit 0 clear and 1, 3, 7, 5 have it set. One accepted face is enough, so the loop stops
    // there.
    for (const auto& order : BOX_FACES) {
        int32_t face[FACE_CORNERS + 4] = {0, 4, 0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) face[FACE_CORNERS + k] = CAMERA_BOX_SLOT + order[k];
        if (gSet.drawPolygon(face)) {
            visible = 1;
            break;
        }
    }
    // Both culling settings are put back separately, since callers may be in the middle of drawing
    // with their own.
    gRenderer->faceCulling = savedCulling;
    setScreenCullingState(savedWinding);
    return visible;
}

int CMorvexCamera::isBoxVisible(const int32_t (*corners)[3]) {
    int32_t saved[CMorvexRenderer::VIEW_STATE_WORDS];
    gRenderer->saveViewState(saved);
    // Tests with the view of the last background pass, so such a pass must have run first. The
    // caller's view state is restored afterwards.
    gRenderer->restoreViewState(sBackgroundView);
    const int visible = offerBoxFaces(corners);
    gRenderer->restoreViewState(saved);
    return visible;
}

int CMorvexCamera::isSphereInRange(const int32_t centre[3], int32_t radius) const {
    const int64_t d[3] = {int64_t(centre[0]) - fixedPosition[0],
                          int64_t(centre[1]) - fixedPosition[1],
                          int64_t(centre[2]) - fixedPosition[2]};
    const int64_t r = radius;
    // Catches spheres around the camera that the pyramid test would miss. Unrotated, a centre at x
    // 200, z -100 with radius 250 has a reach of only 150, yet the camera is inside the sphere.
    if (std::llabs(d[0]) <= r && std::llabs(d[1]) <= r && std::llabs(d[2]) <= r) return 1;
    const int64_t x = rowDot(fixedRotation, d);
    const int64_t y = rowDot(fixedRotation + 3, d);
    // The pyramid is widened by the radius: with x 300 and z 100, radius 250 reaches 350 and
    // passes, while radius 150 reaches 250 and fails. A negative reach can never pass, which
    // rejects spheres well behind the camera.
    const int64_t reach = int64_t(rowDot(fixedRotation + 6, d)) + r;
    return -reach <= x && x <= reach && -reach <= y && y <= reach ? 1 : 0;
}

void CMorvexCamera::getViewBounds(CVector& min, CVector& max) const {
    constexpr int32_t FAR = 128000; // 500 world units
    // Starting from zero keeps the camera's own position inside the bounds, even if no pixel
    // contributes.
    min = max = CVector(0.0f, 0.0f, 0.0f);
    auto depthAt = [](int column, int row) {
        return depthOfZValue(gScreen.zRowTable[row][column]);
    };
    auto deeper = [&](int column, int row) {
        // Neighbours on or outside the one-pixel border count as far, so the screen edge does not
        // disqualify a pixel.
        if (row < 1 || row > height - 2 || column < 1 || column > width - 2) return true;
        return depthAt(column, row) > FAR;
    };
    for (int row = 1; row <= height - 2; ++row) {
        for (int column = 1; column <= width - 2; ++column) {
            int32_t screen[3] = {column * 65536, row * 65536, depthAt(column, row)};
            if (screen[2] > FAR) {
                // A far pixel counts only if its four diagonal neighbours are far too; it is then
                // pulled in to the limit. Isolated far pixels beside nearer surfaces are skipped.
                if (!deeper(column - 1, row - 1) || !deeper(column + 1, row - 1) ||
                    !deeper(column - 1, row + 1) || !deeper(column + 1, row + 1))
                    continue;
                screen[2] = FAR;
            }
            int32_t world[3];
            unproject(screen, world);
            const CVector offset(float(world[0]) / 256.0f - position.x,
                                 float(world[1]) / 256.0f - position.y,
                                 float(world[2]) / 256.0f - position.z);
            CVector local;
            // Back into the camera's axes, so min and max are offsets along its own directions and
            // not world coordinates.
            orientation.inverseTransformVector(local, offset);
            min.x = std::min(min.x, local.x);
            min.y = std::min(min.y, local.y);
            min.z = std::min(min.z, local.z);
            max.x = std::max(max.x, local.x);
            max.y = std::max(max.y, local.y);
            max.z = std::max(max.z, local.z);
        }
    }
}

// Maps 0.0 to 0 and 1.0 to 65535; values outside that range are not clamped.
void CMorvexCamera::setAmbient(float level) { ambient = truncToInt32(double(level) * 65535.0); }

// ---------------------------------------------------------------------------------------------
// Shake, parameters, fog
// ---------------------------------------------------------------------------------------------

void CMorvexCamera::startCameraShake(float amplitude, float attack, float sustain, float decay) {
    // Replaces any running shake. Phases of zero length are skipped at the start, and with all
    // three times zero the next step falls from decay to idle with no strength.
    SCameraShake& s = gCameraShake;
    s.amplitude = truncToInt32(double(amplitude) * 65536.0);
    s.attack = truncToInt32(double(attack) * 65536.0);
    s.sustain = truncToInt32(double(sustain) * 65536.0);
    s.decay = truncToInt32(double(decay) * 65536.0);
    s.attackTimer = 0;
    if (s.attack != 0) {
        s.phase = SCameraShake::eAttack;
    } else if (s.sustain != 0) {
        s.phase = SCameraShake::eSustain;
        s.timer = s.sustain;
    } else {
        s.phase = SCameraShake::eDecay;
        s.timer = s.decay;
    }
}

int CMorvexCamera::readCameraParams(SFogParams& record, std::FILE* file, int setVersion) {
    return readFogParams(record, file, setVersion);
}
