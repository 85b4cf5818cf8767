// renderer.cpp - CMorvexRenderer: state, camera and lighting conversions onto the fixed-point
// core, the polygon draw calls with their rasteriser settings, facet lists, the depth-sorted
// capture and the visibility queries.
#include "raster/renderer.h"

#include <algorithm>
#include <cstring>

#include "foundation/gtfo.h"
#include "raster/clipper.h"
#include "raster/fixedmath.h"
#include "raster/hwdriver.h"
#include "raster/lighting.h"
#include "raster/palette.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"

namespace {

constexpr double PI = 3.1415926535;
// Half a turn is 32768 units and a full turn 65536, so a quarter turn comes out at about 16384.
constexpr double RADIANS_TO_ANGLE = 32768.0 / PI;

// Index scratch of one polygon.
int32_t gIndexScratch[MAX_FACE_VERTICES];

// Capture list, its sort table and the captured textures.
SCapturedTriangle gCaptured[MAX_CAPTURED_TRIANGLES];
// Sorting moves these pointers while the records in gCaptured stay where they were stored.
SCapturedTriangle* gCaptureOrder[MAX_CAPTURED_TRIANGLES];
// Set to 0 by beginCapture. flushCapture leaves it, so capturedCount still reports the last
// capture after it was drawn.
int32_t gCaptureCount = 0;
STextureRef gCapturedTextures[MAX_CAPTURED_TEXTURES];
// Index of the latest texture copied during a capture, or -1 while none has been selected since
// beginCapture.
int32_t gCapturedTextureSlot = -1;

// Records listed for the hardware driver's list calls.
const int32_t* gListedFaces[MAX_LISTED_FACES];
// The entries point into the caller's list, which must therefore stay in place until the driver
// call has returned.
const SPackedTriangle* gListedTriangles[MAX_LISTED_FACES];

// A caller that passes MODE_DEFAULT gets MODE_LIT_TEXTURED; other mode words pass through
// unchanged.
int32_t resolveMode(int32_t mode) { return mode == MODE_DEFAULT ? MODE_LIT_TEXTURED : mode; }

// The product is formed in double before conversion: 1.5 at scale 256 gives 384.
int32_t toFixed(float value, double scale) { return truncToInt32(double(value) * scale); }

// Indices come from caller records, so they are checked with this before they are used to address
// the pool.
bool validIndex(int32_t index) { return index >= 0 && index < GLOBAL_VERTEX_COUNT; }

// All vertices outside one common view plane.
bool trivialReject(const int32_t* indices, int count) {
    // Starts with all bits set, so a bit survives only when each vertex has it. An on-screen
    // vertex has bit 31 clear and so prevents the reject.
    uint32_t all = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i) all &= uint32_t(gVertexPool[indices[i]].screenX);
    // Outcodes 0x80000001 and 0x80000005 leave 0x80000001, a shared plane, so the polygon is
    // rejected. 0x80000001 and 0x80000002 leave just bit 31: the polygon may cross the view and is
    // kept.
    return (all & OUTCODE_OUTSIDE) != 0 && (all & 0xFF) != 0;
}

// Tells whether at least one vertex still lacks a screen position, in which case the polygon has
// to go through the clipper.
bool anyOutside(const int32_t* indices, int count) {
    for (int i = 0; i < count; ++i)
        if (isOffScreen(gVertexPool[indices[i]])) return true;
    return false;
}

// The shadow depth-map entry at a pixel, or null outside the frame or on an 8-bit frame.
const uint16_t* depthMapEntry(int row, int column) {
    if (gScreen.bitsPerPixel < 16 || row < 0 || row >= gScreen.height || column < 0 ||
        column >= gScreen.width)
        return nullptr;
    // The shadow depth map lies in the frame's own rows as 16-bit entries, so the column counts
    // entries of two bytes whatever the pixel size is.
    return reinterpret_cast<const uint16_t*>(gScreen.rowTable[row]) + column;
}

} // namespace

static CMorvexRenderer gRendererObject;
CMorvexRenderer* const gRenderer = &gRendererObject;

// Clipping starts on and shadow mode off, matching the start values of clippingFlag and
// shadowModeFlag in gRaster, so the two copies agree before a setter is called.
CMorvexRenderer::CMorvexRenderer()
    : vertexPool(gVertexPool), shadowMode(0), projectionMode(0), faceCulling(1), clipping(1),
      viewSlot(0), mirrored(0), captureMode(0), keepUVs(0), xScaleRecip(0), yScaleRecip(0),
      mLineColor(0) {}

// ---------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------

void CMorvexRenderer::setProjectionMode(int32_t mode) {
    // Mode 1 is refused here, and clipAndFillPoly refuses anything but 0.
    if (mode == 1) GTFO("Ortho isn't supported any more");
    projectionMode = mode;
}

// Switches the plane test on the face's normal alone; the screen winding test keeps its state.
void CMorvexRenderer::setFaceCulling(int32_t on) { faceCulling = on; }

// Selects one of two facing tests: turning the screen winding test on turns the plane test off,
// and turning it off brings the plane test back, whatever setFaceCulling chose before.
void CMorvexRenderer::setScreenCulling(int32_t on) {
    // The mirrored flag is read at this moment, giving state 2 when it is set and 1 when it is
    // not.
    setScreenCullingState(on == 0 ? 0 : mirrored ? 2 : 1);
    faceCulling = on == 0 ? 1 : 0;
}

// Just records the flag. The winding state follows at the next setScreenCulling call, so set this
// one first.
void CMorvexRenderer::setMirrored(int32_t on) { mirrored = on; }

// The flag is kept twice: this class chooses its path by the member, while the clippers and
// converters read gRaster. Writing one of them directly would let the two disagree.
void CMorvexRenderer::setClipping(int32_t on) {
    clipping = on;
    gRaster.clippingFlag = on;
}

// Kept in two places like the clipping flag: the member selects settings here and the gRaster copy
// keeps polygons from the hardware driver.
void CMorvexRenderer::setShadowMode(int32_t on) {
    shadowMode = on;
    gRaster.shadowModeFlag = on;
}

int32_t CMorvexRenderer::getShadowMode() const { return shadowMode; }

void CMorvexRenderer::setAdditive(int32_t on) { setAdditiveFlag(on); }

void CMorvexRenderer::setShade(int32_t level) { setShadeLevel(level); }

// The scale is 65535 and not 65536, so that 1.0 gives 0xFFFF, the full level.
void CMorvexRenderer::setShadeFloat(float x) { setShadeLevel(toFixed(x, 65535.0)); }

// The slot is kept in the top byte, ready to be ORed into a colour: slot 3 becomes 0x03000000.
// Bits of the slot above the low eight are shifted out.
void CMorvexRenderer::setViewSlot(int32_t slot) { viewSlot = uint32_t(slot) << 24; }

// viewSlot is shifted as an unsigned value, so slot 200 comes back as 200 and not as a negative
// number.
int32_t CMorvexRenderer::getViewSlot() const { return int32_t(viewSlot >> 24); }

void CMorvexRenderer::setColor(int r, int g, int b) {
    // Outside 32-bit frames the word is 0x00RRGGBB. The components are not masked, so they must
    // lie in 0..255 or they spill into their neighbours.
    uint32_t colour = gScreen.bitsPerPixel == 32
                          ? packPixel32(r, g, b)
                          : (uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    // The view slot goes into the top byte only while no hardware renderer is active.
    if (!gRendererActive) colour |= viewSlot;
    gScreen.currentColor = int32_t(colour);
}

// Kept apart from the current colour until drawLine3D copies it there.
void CMorvexRenderer::setLineColor(int32_t colour) { mLineColor = colour; }

// ---------------------------------------------------------------------------------------------
// Camera, matrix, window
// ---------------------------------------------------------------------------------------------

void CMorvexRenderer::setCameraPositionFixed(const int32_t* p) {
    setViewPosition(p[0], p[1], p[2]);
}

// Positions are stored as world units times 256, so 2.5 becomes 640.
void CMorvexRenderer::setCameraPosition(const CVector& v) {
    setViewPosition(toFixed(v.x, 256.0), toFixed(v.y, 256.0), toFixed(v.z, 256.0));
}

void CMorvexRenderer::setCameraAnglesFixed(const int32_t* a) { setViewAngles(a[0], a[1], a[2]); }

// Goes by way of a rotation matrix, so the aspect and projection scaling in setCameraMatrix is
// applied as well.
void CMorvexRenderer::setCameraAngles(const CVector& angles) {
    CMatrix m;
    m.setRotation(angles);
    setCameraMatrix(m);
}

// Builds the fixed-point view from a rotation matrix. It reads the projection scale and the clip
// window, so those must be set first; after a change to either, the matrix has to be set again to
// pick it up.
void CMorvexRenderer::setCameraMatrix(const CMatrix& m) {
    // 1. The view angles: first, third, second.
    CVector angles;
    m.getAngles(angles);
    const double toAngle = (1.0 / PI) * 32768.0;
    gView.viewAngles[0] = truncToInt32(double(angles.x) * toAngle);
    // The second and third slots take z and y in exchanged order. getCameraAngles and
    // pushTransform use the same order, so a change must be made in the three places together.
    gView.viewAngles[1] = truncToInt32(double(angles.z) * toAngle);
    gView.viewAngles[2] = truncToInt32(double(angles.y) * toAngle);
    // 2. The nine rotation entries.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            gView.matrix[3 * row + col] = toFixed(m.m[row][col], 65536.0);
    // 3. The scale reciprocals of the projection and the window's aspect.
    const int64_t scale = gView.projectionScale != 0 ? gView.projectionScale : 1;
    // The window edges are inclusive, hence the + 1: left 0 and right 639 give a width of 640.
    const int64_t width = int64_t(gScreen.clipWindow.right) - gScreen.clipWindow.left + 1;
    int64_t height = int64_t(gScreen.clipWindow.bottom) - gScreen.clipWindow.top + 1;
    if (height == 0) height = 1;
    // This is the 16.16 reciprocal of a 16.16 scale: 0x8000 (0.5) gives 0x20000 (2.0).
    xScaleRecip = int32_t(uint32_t((int64_t(1) << 32) / scale));
    // The same reciprocal times width / height. A 640 by 480 window at scale 0x10000 gives (640 <<
    // 16) / 480 = 87381, about 1.333.
    yScaleRecip =
        int32_t(uint32_t(int64_t(int32_t(uint32_t((width << 16) / height))) * 65536 / scale));
    // 4. Pre-scale the rows that produce camera x and camera y.
    for (int k : {0, 3, 6}) gView.matrix[k] = fixMul(gView.matrix[k], xScaleRecip);
    // Entries 1, 4 and 7 are the ones projectPoint's rotation uses for camera y. Scaling here lets
    // the outcode test compare x and y with z directly. Entries 2, 5 and 8 stay unscaled, so depth
    // is not affected.
    for (int k : {1, 4, 7}) gView.matrix[k] = fixMul(gView.matrix[k], yScaleRecip);
    // 5. The inverse.
    invertViewMatrix();
}

void CMorvexRenderer::getCameraPositionFixed(int32_t* out) const { getViewPosition(out); }

// Undoes the factor 256 of setCameraPosition: a stored 640 reads back as 2.5.
void CMorvexRenderer::getCameraPosition(CVector& out) const {
    out.x = float(gView.viewPosition[0]) * (1.0f / 256.0f);
    out.y = float(gView.viewPosition[1]) * (1.0f / 256.0f);
    out.z = float(gView.viewPosition[2]) * (1.0f / 256.0f);
}

void CMorvexRenderer::getCameraAnglesFixed(int32_t* out) const { getViewAngles(out); }

// Slot 2 goes to y and slot 1 to z, undoing the exchange made in setCameraMatrix.
void CMorvexRenderer::getCameraAngles(CVector& out) const {
    const double toRadians = PI / 32768.0;
    out.x = float(gView.viewAngles[0] * toRadians);
    out.y = float(gView.viewAngles[2] * toRadians);
    out.z = float(gView.viewAngles[1] * toRadians);
}

// Packs the position as a type 1 record for setModelPosition, which sets the eye from the view
// position. A second call therefore replaces the first offset instead of adding to it.
void CMorvexRenderer::translateFixed(const int32_t* p) {
    const int32_t record[4] = {1, p[0], p[1], p[2]};
    setModelPosition(record);
}

void CMorvexRenderer::translate(const CVector& v) {
    const int32_t p[3] = {toFixed(v.x, 256.0), toFixed(v.y, 256.0), toFixed(v.z, 256.0)};
    translateFixed(p);
}

// The position may be null and then counts as zero, but the angles are read in both cases.
void CMorvexRenderer::pushTransformFixed(const int32_t* angles, const int32_t* position) {
    // The leading :: is needed because the member pushMatrix, which takes no arguments, hides the
    // global function of that name.
    if (position)
        ::pushMatrix(angles[0], angles[1], angles[2], position[0], position[1], position[2]);
    else
        ::pushMatrix(angles[0], angles[1], angles[2], 0, 0, 0);
}

void CMorvexRenderer::pushTransform(const CVector& angles, const CVector* position) {
    // The angles are passed on in the order x, z, y, the order of the view angles.
    const int32_t a[3] = {toFixed(angles.x, RADIANS_TO_ANGLE), toFixed(angles.z, RADIANS_TO_ANGLE),
                          toFixed(angles.y, RADIANS_TO_ANGLE)};
    // A missing position stays null here, and pushTransformFixed turns it into zeros.
    if (position) {
        const int32_t p[3] = {toFixed(position->x, 256.0), toFixed(position->y, 256.0),
                              toFixed(position->z, 256.0)};
        pushTransformFixed(a, p);
    } else {
        pushTransformFixed(a, nullptr);
    }
}

void CMorvexRenderer::pushMatrix() { pushMatrixOnly(); }

void CMorvexRenderer::popTransform() { popMatrix(); }

void CMorvexRenderer::pushWindow(int x, int y, int width, int height) {
    push3DWindow(x, y, width, height);
}

void CMorvexRenderer::popWindow() { pop3DWindow(); }

// The scale is 18 / lens in 16.16: a lens of 36 gives 32768 and a lens of 18 gives 65536. The lens
// must not be 0. The current matrix is not touched, so set the camera matrix afterwards.
void CMorvexRenderer::setZoom(float lens) {
    gView.projectionScale = truncToInt32(18.0 / double(lens) * 65536.0);
}

// Inverts setZoom: 32768 reads back as 36. The stored scale is a whole number, so other lenses may
// return slightly changed.
float CMorvexRenderer::getZoom() const {
    return float(18.0 / (double(gView.projectionScale) / 65536.0));
}

// Sets the same field as setZoom from a plain factor: 2.0 stores 32768, the same as a lens of 36.
// The later of the two calls wins.
void CMorvexRenderer::setProjectionScale(float x) {
    gView.projectionScale = truncToInt32(65536.0 / double(x));
}

// Writes 36 words, so the caller's buffer must hold at least that many. restoreViewState reads
// them back by position alone, so a field added or moved here must change there too.
void CMorvexRenderer::saveViewState(int32_t* out) const {
    int32_t* p = out;
    *p++ = gScreen.projection.xScale;
    *p++ = gScreen.projection.yScale;
    *p++ = gScreen.projection.xCentre;
    *p++ = gScreen.projection.yCentre;
    for (int i = 0; i < 3; ++i) *p++ = gView.viewPosition[i];
    for (int i = 0; i < 3; ++i) *p++ = gView.viewAngles[i];
    *p++ = gScreen.clipWindow.left;
    *p++ = gScreen.clipWindow.right;
    *p++ = gScreen.clipWindow.top;
    *p++ = gScreen.clipWindow.bottom;
    // The eye is saved beside the view position because setModelPosition makes the two differ.
    for (int i = 0; i < 3; ++i) *p++ = gView.eye[i];
    for (int i = 0; i < 9; ++i) *p++ = gView.matrix[i];
    for (int i = 0; i < 9; ++i) *p++ = gView.inverseMatrix[i];
    *p++ = gView.projectionScale;
}

// Expects the 36 words in exactly the order saveViewState wrote them; nothing in the data marks
// the fields.
void CMorvexRenderer::restoreViewState(const int32_t* in) {
    const int32_t* p = in;
    gScreen.projection.xScale = *p++;
    gScreen.projection.yScale = *p++;
    gScreen.projection.xCentre = *p++;
    gScreen.projection.yCentre = *p++;
    for (int i = 0; i < 3; ++i) gView.viewPosition[i] = *p++;
    for (int i = 0; i < 3; ++i) gView.viewAngles[i] = *p++;
    gScreen.clipWindow.left = *p++;
    gScreen.clipWindow.right = *p++;
    gScreen.clipWindow.top = *p++;
    gScreen.clipWindow.bottom = *p++;
    // Width and height are not among the saved words and are derived again from the inclusive
    // window edges.
    gScreen.windowWidth = gScreen.clipWindow.right - gScreen.clipWindow.left + 1;
    gScreen.windowHeight = gScreen.clipWindow.bottom - gScreen.clipWindow.top + 1;
    for (int i = 0; i < 3; ++i) gView.eye[i] = *p++;
    for (int i = 0; i < 9; ++i) gView.matrix[i] = *p++;
    for (int i = 0; i < 9; ++i) gView.inverseMatrix[i] = *p++;
    gView.projectionScale = *p++;
}

// ---------------------------------------------------------------------------------------------
// Lighting
// ---------------------------------------------------------------------------------------------

void CMorvexRenderer::setAmbient(float x) { setAmbientLight(toFixed(x, 65536.0)); }

void CMorvexRenderer::setLightVectorFixed(const int32_t* v) { setLightDirection(v[0], v[1], v[2]); }

void CMorvexRenderer::setLightVector(const CVector& v) {
    setLightDirection(toFixed(v.x, 65536.0), toFixed(v.y, 65536.0), toFixed(v.z, 65536.0));
}

// An index outside the pool is ignored without a message.
void CMorvexRenderer::shadeVertex(int index, const int32_t* normal) {
    if (validIndex(index)) ::shadeVertex(index, normal);
}

// ---------------------------------------------------------------------------------------------
// Polygon drawing
// ---------------------------------------------------------------------------------------------

namespace {

// Tells how a record's corners are read: single index words, index/u/v triples whose coordinates
// are copied to the pool, or triples of which just the indices are used.
enum class ERecord { eIndexPolygon, eUVFace, eUVIndicesOnly };

// What a draw call does, normal and in shadow mode.
struct SDrawCall {
    ERecord record;
    int32_t mode;            // MODE_DEFAULT: the caller's mode (resolved)
    // Applies outside shadow mode; drawCall uses format 0 in shadow mode.
    int32_t format;
    SpanRoutine span;        // null: the full filler of the screen
    // Asks for the test that drops a polygon whose vertices all lie beyond one common view plane
    // before anything is set up.
    bool reject;
    int32_t shadowMode;      // mode word in shadow mode
    SpanRoutine shadowSpan;
};

// Copies the record's indices (and, for UV faces, u and v into the pool unless keepUVs) into the
// scratch after the facing test and the trivial reject. Returns the vertex count, 0 when the
// polygon is not drawn.
int preparePolygon(const CMorvexRenderer& r, const int32_t* record, ERecord kind, bool reject) {
    // The plane test comes first, so a face turned away costs no index checks and leaves the pool
    // untouched.
    if (r.faceCulling && !isFacing(record + FACE_NORMAL_A)) return 0;
    const int n = record[FACE_COUNT];
    // The upper limit keeps the loop below inside gIndexScratch.
    if (n < 3 || n > MAX_FACE_VERTICES) return 0;
    const int stride = kind == ERecord::eIndexPolygon ? 1 : FACE_TEX_STRIDE;
    for (int i = 0; i < n; ++i) {
        const int32_t index = record[FACE_CORNERS + i * stride];
        // One bad index drops the whole polygon; no partial polygon is drawn.
        if (!validIndex(index)) return 0;
        gIndexScratch[i] = index;
    }
    // Reads the outcodes in the pool, so the vertices must have been projected before the draw
    // call.
    if (reject && trivialReject(gIndexScratch, n)) return 0;
    // The coordinates go into shared pool entries. Two faces with a common vertex overwrite each
    // other's u and v, so a face must be filled before the next one is prepared. With keepUVs the
    // values already in the pool are used.
    if (kind == ERecord::eUVFace && !r.keepUVs) {
        for (int i = 0; i < n; ++i) {
            SVertex48& v = gVertexPool[gIndexScratch[i]];
            v.u = record[FACE_CORNERS + i * FACE_TEX_STRIDE + 1];
            v.v = record[FACE_CORNERS + i * FACE_TEX_STRIDE + 2];
        }
    }
    return n;
}

// Packed triangle into the scratch, u and v (<< 8) into the pool unless keepUVs.
bool prepareTriangle(const CMorvexRenderer& r, const SPackedTriangle& t) {
    // The indices are all checked before the second loop writes to the pool, so a refused triangle
    // leaves no changed coordinates behind.
    for (int i = 0; i < 3; ++i) {
        if (!validIndex(t.index[i])) return false;
        gIndexScratch[i] = t.index[i];
    }
    if (!r.keepUVs) {
        for (int i = 0; i < 3; ++i) {
            SVertex48& v = gVertexPool[t.index[i]];
            // Restores the scale that packCorner reduced. A coordinate of 0x12345 is packed as
            // 0x123 and comes back as 0x12300, so its low eight bits are lost.
            v.u = int32_t(uint32_t(t.u[i]) << 8);
            v.v = int32_t(uint32_t(t.v[i]) << 8);
        }
    }
    return true;
}

void setSettings(int32_t mode, int32_t format, SpanRoutine span) {
    gRaster.modeWord = mode;
    gRaster.vertexFormat = format;
    // The full filler is looked up at each call, so it follows a change of screen.
    gRaster.spanRoutine = span ? span : fullFillerForScreen();
}

} // namespace

// One draw call of the table: facing test, indices and UVs, settings, dispatch.
static void drawCall(CMorvexRenderer& r, const int32_t* record, const SDrawCall& call,
                     int32_t mode) {
    // Preparation comes before the settings, so a polygon that is not drawn leaves gRaster as it
    // was.
    const int n = preparePolygon(r, record, call.record, call.reject);
    if (n == 0) return;
    // In shadow mode the caller's mode and the call's format are ignored in favour of the shadow
    // settings.
    if (r.shadowMode)
        setSettings(call.shadowMode, 0, call.shadowSpan);
    else
        setSettings(call.mode == MODE_DEFAULT ? resolveMode(mode) : call.mode, call.format,
                    call.span);
    r.clipAndFillPoly(n, gIndexScratch);
}

namespace {

// The values stand in the order of SDrawCall: record, mode, format, span, reject, shadow mode
// word, shadow span.
constexpr SDrawCall DEPTH_POLY{ERecord::eIndexPolygon, MODE_DEPTH_POLY, 6, spanFlatColorZ, false,
                               0, spanShadowDepth};
// Differs from DEPTH_POLY in the record layout alone: the corners are triples, but u and v are
// skipped and the pool's coordinates stay.
constexpr SDrawCall DEPTH_FACE{ERecord::eUVIndicesOnly, MODE_DEPTH_POLY, 6, spanFlatColorZ,
                               false, 0, spanShadowDepth};
// Alone among these constants in using format 3 and in asking for the early reject.
constexpr SDrawCall UNLIT_TEXTURED{ERecord::eUVFace, MODE_UNLIT_TEXTURED, 3,
                                   spanPerspectiveTextured, true, 0, spanShadowDepth};
constexpr SDrawCall TRUE_COLOR{ERecord::eIndexPolygon, MODE_TRUE_COLOR, 6, spanTrueColorTextured,
                               false, 0, spanShadowDepth};
// MODE_DEFAULT in the table lets the mode given by the caller through; the null span selects the
// screen's full filler.
constexpr SDrawCall POLYGON{ERecord::eIndexPolygon, MODE_DEFAULT, 6, nullptr, false, 0,
                            spanShadowDepth};
constexpr SDrawCall FACE{ERecord::eUVFace, MODE_DEFAULT, 6, nullptr, false, 0, spanShadowDepth};
// Has the mode fixed in the table, so the mode argument of drawCall has no effect on it.
constexpr SDrawCall LIT_POLY{ERecord::eIndexPolygon, MODE_LIT_TEXTURED, 6, nullptr, false, 0,
                             spanShadowDepth};
constexpr SDrawCall LIT_FACE{ERecord::eUVFace, MODE_LIT_TEXTURED, 6, nullptr, false, 0,
                             spanShadowDepth};
constexpr SDrawCall NO_ZWRITE{ERecord::eUVFace, MODE_TEXTURED_NO_ZWRITE, 6, spanTexturedZTest,
                              false, 0, spanShadowDepth};
// The shadow mode word carries MODE_TEXTURED, which sends clipAndFillPoly to the textured path
// even in shadow mode, as spanShadowTextured is a textured span.
constexpr SDrawCall TRANSLUCENT_UNLIT{ERecord::eUVFace, MODE_TRANSLUCENT_UNLIT, 6, nullptr, false,
                                      MODE_TEXTURED, spanShadowTextured};

// Builds the table entry for a blended draw. shadowTextured switches the shadow mode word and the
// shadow span together; they must match, since the word decides which converter calls the span.
constexpr SDrawCall alphaCall(ERecord record, int32_t mode, int32_t format, bool shadowTextured) {
    return {record, mode, format, nullptr, true, shadowTextured ? MODE_TEXTURED : 0,
            shadowTextured ? spanShadowTextured : spanShadowDepth};
}

} // namespace

void CMorvexRenderer::drawDepthPoly(const int32_t* poly) { drawCall(*this, poly, DEPTH_POLY, 0); }

void CMorvexRenderer::drawDepthFace(const int32_t* face) { drawCall(*this, face, DEPTH_FACE, 0); }

// Has its own shadow path, so it does not go through drawCall.
void CMorvexRenderer::drawFlatShadedFace(const int32_t* face) {
    const int n = preparePolygon(*this, face, ERecord::eUVIndicesOnly, true);
    if (n == 0) return;
    if (!shadowMode) {
        setSettings(MODE_FLAT_SHADED, 6, spanDepthWrite);
        clipAndFillPoly(n, gIndexScratch);
        return;
    }
    setSettings(0, 0, spanShadowFlat);
    // A polygon with all its vertices on screen skips the clipper and is scan-converted straight
    // from the pool. This short way does not add to polygonCount.
    if (anyOutside(gIndexScratch, n))
        clipAndFillPoly(n, gIndexScratch);
    else
        fillPolygonFlat(gIndexScratch, n);
}

// Returns what the counting span added up for this one face. The count is cleared before the
// preparation, so a face that is culled or rejected gives 0.
int32_t CMorvexRenderer::morvexZFacetCount(const int32_t* face) {
    if (shadowMode) GTFO("Can't use morvexZFacetCount in shadow mode!");
    gRaster.visibleCount = 0;
    const int n = preparePolygon(*this, face, ERecord::eUVIndicesOnly, true);
    if (n == 0) return 0;
    setSettings(MODE_DEPTH_POLY, 6, spanCountVisible);
    clipAndFillPoly(n, gIndexScratch);
    return gRaster.visibleCount;
}

// Draws the polygon with a sampling span and reports 1 once the count reaches visibilityThreshold.
// The settings word and span stay as set here, so the next drawer must set its own.
int CMorvexRenderer::isFaceVisible(const int32_t* poly) {
    gRaster.visibleCount = 0;
    const int n = preparePolygon(*this, poly, ERecord::eIndexPolygon, false);
    if (n == 0) return 0;
    // The query must not show up in the drawn-polygon statistics, so the counter is put back
    // afterwards.
    const uint32_t drawn = gPolygonsDrawn;
    const int32_t savedShadow = shadowMode;
    // The choice is made before the temporary switch below, so it follows the real shadow mode and
    // not the forced one.
    if (shadowMode)
        setSettings(0, 0, spanShadowVisibleSample);
    else
        setSettings(MODE_DEPTH_POLY, 6, spanVisibleSample);
    if (gRendererActive) setShadowMode(1);   // rasterised in software, not by the driver
    clipAndFillPoly(n, gIndexScratch);
    // Puts back the saved mode, in the member and in gRaster alike, so a query made during a
    // shadow pass does not end that pass.
    if (gRendererActive) setShadowMode(savedShadow);
    gPolygonsDrawn = drawn;
    return gRaster.visibleCount >= gRaster.visibilityThreshold ? 1 : 0;
}

void CMorvexRenderer::drawUnlitTexturedFace(const int32_t* face) {
    drawCall(*this, face, UNLIT_TEXTURED, 0);
}

void CMorvexRenderer::drawTrueColorPoly(const int32_t* poly) {
    drawCall(*this, poly, TRUE_COLOR, 0);
}

void CMorvexRenderer::drawPolygon(const int32_t* poly, int32_t mode) {
    drawCall(*this, poly, POLYGON, mode);
}

// During a capture the face is stored and drawn later by flushCapture, so its pool vertices must
// stay unchanged until then.
void CMorvexRenderer::drawFace(const int32_t* face, int32_t mode) {
    if (captureMode != 0) {
        captureFaceRecord(face, mode);
        return;
    }
    drawCall(*this, face, FACE, mode);
}

// Also the routine by which flushCapture draws the stored triangles, which is why captureMode must
// be 0 by that time. There is no plane test here, unlike the record-based draws.
void CMorvexRenderer::drawTriangle(const SPackedTriangle* triangle, int32_t mode) {
    if (captureMode != 0) {
        captureFace(triangle, mode);
        return;
    }
    if (!prepareTriangle(*this, *triangle)) return;
    if (shadowMode)
        setSettings(0, 0, spanShadowDepth);
    else
        setSettings(resolveMode(mode), 6, nullptr);
    clipAndFillPoly(3, gIndexScratch);
}

void CMorvexRenderer::drawLitTexturedPoly(const int32_t* poly) {
    drawCall(*this, poly, LIT_POLY, 0);
}

void CMorvexRenderer::drawLitTexturedFace(const int32_t* face) {
    drawCall(*this, face, LIT_FACE, 0);
}

// Does not look at captureMode, so the triangle is drawn at once even while a capture is running.
void CMorvexRenderer::drawLitTriangle(const SPackedTriangle* triangle) {
    if (!prepareTriangle(*this, *triangle)) return;
    if (shadowMode)
        setSettings(0, 0, spanShadowDepth);
    else
        setSettings(MODE_LIT_TEXTURED, 6, nullptr);
    clipAndFillPoly(3, gIndexScratch);
}

void CMorvexRenderer::drawTexturedFaceNoZWrite(const int32_t* face) {
    drawCall(*this, face, NO_ZWRITE, 0);
}

void CMorvexRenderer::drawTranslucentUnlitFace(const int32_t* face) {
    drawCall(*this, face, TRANSLUCENT_UNLIT, 0);
}

// This and the next three calls pass true for shadowTextured, so in shadow mode they draw through
// the textured shadow span.
void CMorvexRenderer::drawVertexAlphaPolyZ(const int32_t* poly) {
    drawCall(*this, poly, alphaCall(ERecord::eIndexPolygon, MODE_VERTEX_ALPHA_Z, 6, true), 0);
}
void CMorvexRenderer::drawVertexAlphaFaceZ(const int32_t* face) {
    drawCall(*this, face, alphaCall(ERecord::eUVFace, MODE_VERTEX_ALPHA_Z, 6, true), 0);
}
void CMorvexRenderer::drawTranslucentPolyZ(const int32_t* poly) {
    drawCall(*this, poly, alphaCall(ERecord::eIndexPolygon, MODE_TRANSLUCENT_Z, 6, true), 0);
}
void CMorvexRenderer::drawTranslucentFaceZ(const int32_t* face) {
    drawCall(*this, face, alphaCall(ERecord::eUVFace, MODE_TRANSLUCENT_Z, 6, true), 0);
}
// From here on the blended calls pass false and use the plain depth span in shadow mode.
void CMorvexRenderer::drawVertexAlphaPoly(const int32_t* poly) {
    drawCall(*this, poly, alphaCall(ERecord::eIndexPolygon, MODE_VERTEX_ALPHA_ZTEST, 6, false), 0);
}
void CMorvexRenderer::drawVertexAlphaFace(const int32_t* face) {
    drawCall(*this, face, alphaCall(ERecord::eUVFace, MODE_VERTEX_ALPHA_ZTEST, 6, false), 0);
}
void CMorvexRenderer::drawTranslucentPoly(const int32_t* poly) {
    drawCall(*this, poly, alphaCall(ERecord::eIndexPolygon, MODE_TRANSLUCENT_ZTEST, 6, false), 0);
}
void CMorvexRenderer::drawTranslucentFace(const int32_t* face) {
    drawCall(*this, face, alphaCall(ERecord::eUVFace, MODE_TRANSLUCENT_ZTEST, 6, false), 0);
}
// Format 0 goes with the mode that uses no depth buffer; the other blended calls use format 6.
void CMorvexRenderer::drawVertexAlphaPolyNoZ(const int32_t* poly) {
    drawCall(*this, poly, alphaCall(ERecord::eIndexPolygon, MODE_VERTEX_ALPHA_NO_Z, 0, false), 0);
}
void CMorvexRenderer::drawVertexAlphaFaceNoZ(const int32_t* face) {
    drawCall(*this, face, alphaCall(ERecord::eUVFace, MODE_VERTEX_ALPHA_NO_Z, 0, false), 0);
}

// Common end of the single-polygon draws: picks the converter from gRaster.modeWord, so the
// settings must be made before the call. The indices are used without a check, which is why the
// callers test them.
void CMorvexRenderer::clipAndFillPoly(int count, const int32_t* indices) {
    if (projectionMode != 0) GTFO("CMorvexRenderer::clipAndFillPoly - Bad projection mode");
    ++gRaster.polygonCount;
    const int32_t mode = gRaster.modeWord;
    // Chooses the textured converter. Normally a textured or Gouraud mode is enough; in shadow
    // mode the textured bit is required, so Gouraud alone takes the flat path.
    const bool g = (shadowMode == 0 || (mode & MODE_TEXTURED) != 0) &&
                   (mode & (MODE_TEXTURED | MODE_GOURAUD)) != 0;
    // With clipping off the pool entries are scan-converted as they are, so every vertex must
    // already have a screen position.
    if (!clipping) {
        if (g)
            fillPolygonTextured(indices, count);
        else
            fillPolygonFlat(indices, count);
        return;
    }
    if (g) {
        if (mode & MODE_RGB_LIGHT)
            clipAndFillPolygonZ(count, indices);
        else
            clipAndFillPolygon(count, indices);
        return;
    }
    clipPolygonFlat(count, indices);
    // The clipper leaves its result in globals, which must be used before the next clip. Fewer
    // than three corners means nothing is left to fill.
    if (gClipVertexCount >= 3) fillClippedPolygonFlat(gClipVertices, gClipVertexCount);
}

// Hands the caller's span directly to the converter, so gRaster.spanRoutine keeps its earlier
// value. The polygon passes through the clipper even when clipping is off.
void CMorvexRenderer::fillPolyWithSpanFunc(const int32_t* poly, SpanRoutine span) {
    if (faceCulling && !isFacing(poly + FACE_NORMAL_A)) return;
    if (shadowMode) return;
    const int n = poly[FACE_COUNT];
    if (n < 3 || n > MAX_FACE_VERTICES) return;
    for (int i = 0; i < n; ++i) {
        if (!validIndex(poly[FACE_CORNERS + i])) return;
        gIndexScratch[i] = poly[FACE_CORNERS + i];
    }
    gRaster.modeWord = MODE_SPAN_FUNC;
    gRaster.vertexFormat = 6;
    clipPolygonFlat(n, gIndexScratch);
    if (gClipVertexCount >= 3) fillClippedPolygonWithSpan(gClipVertices, gClipVertexCount, span);
}

// Draws count polygons from slots of stride indices each. A slot with fewer corners ends with
// 0xFFFF: with stride 4, {5, 6, 7, 0xFFFF} is a triangle and {5, 6, 7, 8} a quad without an end
// mark.
void CMorvexRenderer::drawIndexedPolygons(const uint16_t* indices, int count, int stride,
                                          int32_t mode) {
    if (captureMode != 0) GTFO("Can't capture this type of face!");
    if (shadowMode) {
        setSettings(0, 0, spanShadowDepth);
    } else {
        const int32_t m = resolveMode(mode);
        setSettings(m, 6, m == MODE_DEPTH_POLY ? spanDepthTestWrite : nullptr);
    }
    // Read back from gRaster because shadow mode has replaced the caller's mode with 0; the
    // routing below depends on the word really in force.
    const int32_t m = gRaster.modeWord;
    const bool g = (shadowMode == 0 || (m & MODE_TEXTURED) != 0) &&
                   (m & (MODE_TEXTURED | MODE_GOURAUD)) != 0;
    for (int p = 0; p < count; ++p) {
        const uint16_t* slot = indices + size_t(p) * size_t(stride);
        int n = 0;
        bool valid = true;
        // The limits are tested before slot[n] is read, so a full slot is not read past its end
        // and the scratch array does not overflow.
        while (n < stride && n < MAX_FACE_VERTICES && slot[n] != 0xFFFF) {
            valid = valid && validIndex(slot[n]);
            gIndexScratch[n] = slot[n];
            ++n;
        }
        // The walk goes on after a bad index, but the polygon is then skipped as a whole, and the
        // next slot is still drawn.
        if (!valid || n < 3) continue;
        // The first three corners decide for the whole polygon.
        if (gRaster.screenCullingState != 0 &&
            !isClockwise(gVertexPool[gIndexScratch[0]], gVertexPool[gIndexScratch[1]],
                         gVertexPool[gIndexScratch[2]]))
            continue;
        if (shadowMode) {
            if (clipping) {
                clipPolygonFlat(n, gIndexScratch);
                if (gClipVertexCount >= 3) fillClippedPolygonFlat(gClipVertices, gClipVertexCount);
            } else {
                fillPolygonFlat(gIndexScratch, n);
            }
        } else if (clipping || g) {
            if (m & MODE_RGB_LIGHT)
                clipAndFillPolygonZ(n, gIndexScratch);
            else
                clipAndFillPolygon(n, gIndexScratch);
        } else {
            clipPolygonFlat(n, gIndexScratch);
            if (gClipVertexCount >= 3) fillClippedPolygonFlat(gClipVertices, gClipVertexCount);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------------------------

void CMorvexRenderer::drawTriangleList(const int32_t* list, int count, int32_t mode) {
    if (captureMode != 0) {
        // A triangle record takes 15 words: 6 of header and 3 corners of 3 words, the 60 bytes
        // passed below.
        for (int i = 0; i < count; ++i) captureTriangle(list + i * 15, mode);
        return;
    }
    morvexGZFacetList(list, count, 60, mode);
}

void CMorvexRenderer::drawFaceList(const int32_t* list, int count, int32_t mode) {
    if (captureMode != 0) {
        // Records are spaced for four corners: 6 + 4 * 3 = 18 words, or 72 bytes. A triangle in
        // such a list leaves its last three words unused.
        for (int i = 0; i < count; ++i) captureFaceRecord(list + i * 18, mode);
        return;
    }
    morvexGZFacetList(list, count, 72, mode);
}

void CMorvexRenderer::morvexGZFacetList(const int32_t* list, int count, int strideBytes,
                                        int32_t mode) {
    // The stride is given in bytes but the list is walked in words, so it must be a multiple of 4.
    const int strideWords = strideBytes / 4;
    // 1. The per-face path.
    if (clipping || faceCulling || gRaster.screenCullingState == 0) {
        // The batch below neither clips nor tests planes, so it is taken only with both switched
        // off and the winding test on. Otherwise each face goes through drawFace with its own
        // setup.
        for (int i = 0; i < count; ++i) drawFace(list + i * strideWords, mode);
        return;
    }
    // A record's vertex count: 4 when its count word says so, else 3.
    auto corners = [](const int32_t* record) { return record[FACE_COUNT] == 4 ? 4 : 3; };
    // Fills the shared index scratch, so a record must be drawn or listed before the next one is
    // read.
    auto indicesOf = [](const int32_t* record, int n) {
        for (int k = 0; k < n; ++k) {
            const int32_t index = record[FACE_CORNERS + k * FACE_TEX_STRIDE];
            if (!validIndex(index)) return false;
            gIndexScratch[k] = index;
        }
        return true;
    };
    // 2. Shadow mode: depth only through the flat converter.
    if (shadowMode) {
        // One setup serves the whole list, since the flat converter does not change the settings
        // between records here.
        setSettings(0, 0, spanShadowDepth);
        for (int i = 0; i < count; ++i) {
            const int32_t* record = list + i * strideWords;
            const int n = corners(record);
            if (indicesOf(record, n)) fillPolygonFlat(gIndexScratch, n);
        }
        return;
    }
    // 3. Full filler, the given mode, format 6.
    setSettings(resolveMode(mode), 6, nullptr);
    if (gRendererActive) {
        int listed = 0;
        for (int i = 0; i < count; ++i) {
            const int32_t* record = list + i * strideWords;
            if (!indicesOf(record, 3)) continue;
            // The driver gets a finished list, so faces with the wrong winding are sorted out
            // here.
            if (!isClockwise(gVertexPool[gIndexScratch[0]], gVertexPool[gIndexScratch[1]],
                             gVertexPool[gIndexScratch[2]]))
                continue;
            // Tested before the store, so exactly MAX_LISTED_FACES faces fit and the next one
            // raises the error.
            if (listed == MAX_LISTED_FACES)
                GTFO("CMorvexRenderer::morvexGZFacetList - Too many visible faces at once : %d",
                     listed);
            gListedFaces[listed++] = record;
        }
        // An empty list is not sent to the driver.
        if (listed > 0) rendererDrawPolyList(gVertexPool, gListedFaces, listed, gRaster.modeWord);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int32_t* record = list + i * strideWords;
        const int n = corners(record);
        if (!indicesOf(record, n)) continue;
        // Written just before the fill of the same face, because a later face sharing a vertex
        // will overwrite these coordinates.
        if (!keepUVs) {
            for (int k = 0; k < n; ++k) {
                SVertex48& v = gVertexPool[gIndexScratch[k]];
                v.u = record[FACE_CORNERS + k * FACE_TEX_STRIDE + 1];
                v.v = record[FACE_CORNERS + k * FACE_TEX_STRIDE + 2];
            }
        }
        fillPolygonTextured(gIndexScratch, n);
    }
}

// Follows the same three paths as the facet list, but for packed triangles, which have a fixed
// count of three corners.
void CMorvexRenderer::morvexGZTriangleList(const SPackedTriangle* list, int count, int32_t mode) {
    if (captureMode != 0) {
        for (int i = 0; i < count; ++i) captureFace(&list[i], mode);
        return;
    }
    // Same condition as in morvexGZFacetList: the batch needs clipping and the plane test off and
    // the winding test on.
    if (clipping || faceCulling || gRaster.screenCullingState == 0) {
        for (int i = 0; i < count; ++i) drawTriangle(&list[i], mode);
        return;
    }
    auto indicesOf = [](const SPackedTriangle& t) {
        for (int k = 0; k < 3; ++k) {
            if (!validIndex(t.index[k])) return false;
            gIndexScratch[k] = t.index[k];
        }
        return true;
    };
    if (shadowMode) {
        setSettings(0, 0, spanShadowDepth);
        for (int i = 0; i < count; ++i)
            if (indicesOf(list[i])) fillPolygonFlat(gIndexScratch, 3);
        return;
    }
    setSettings(resolveMode(mode), 6, nullptr);
    if (gRendererActive) {
        int listed = 0;
        for (int i = 0; i < count; ++i) {
            if (!indicesOf(list[i])) continue;
            if (!isTriangleClockwise(list[i].index)) continue;
            if (listed == MAX_LISTED_FACES)
                GTFO("CMorvexRenderer::morvexGZFacetList - Too many visible faces at once : %d",
                     listed);
            gListedTriangles[listed++] = &list[i];
        }
        if (listed > 0)
            rendererDrawPolyList2(gVertexPool, gListedTriangles, listed, gRaster.modeWord);
        return;
    }
    // prepareTriangle checks the indices and places u and v. Each triangle is filled before the
    // next is prepared, as they may share pool entries.
    for (int i = 0; i < count; ++i)
        if (prepareTriangle(*this, list[i])) fillPolygonTextured(gIndexScratch, 3);
}

// ---------------------------------------------------------------------------------------------
// Capture
// ---------------------------------------------------------------------------------------------

void CMorvexRenderer::beginCapture(int32_t frontToBack) {
    // Shadow rendering does not capture. With captureMode at 0 the draws go out at once, and
    // flushCapture has nothing to do.
    if (shadowMode) {
        captureMode = 0;
        return;
    }
    gCaptureCount = 0;
    gCapturedTextureSlot = -1;
    // The value carries the sort order for flushCapture: 1 draws the farthest first, 2 the nearest
    // first.
    captureMode = frontToBack ? 2 : 1;
}

namespace {

// Corner k of a UV face as (index, u >> 8, v >> 8) in a packed triangle.
void packCorner(const int32_t* face, int k, SPackedTriangle& t, int at) {
    const int32_t* c = face + FACE_CORNERS + k * FACE_TEX_STRIDE;
    // Pool indices are below 20000, so a valid one fits the 16-bit field.
    t.index[at] = uint16_t(c[0]);
    t.u[at] = uint16_t(c[1] >> 8);
    t.v[at] = uint16_t(c[2] >> 8);
}

} // namespace

void CMorvexRenderer::captureFaceRecord(const int32_t* face, int32_t mode) {
    // The plane has to be tested now, because the packed triangle made from the record does not
    // take it along.
    if (faceCulling && !isFacing(face + FACE_NORMAL_A)) return;
    SPackedTriangle t;
    packCorner(face, 0, t, 0);
    packCorner(face, 1, t, 1);
    packCorner(face, 2, t, 2);
    captureFace(&t, mode);
    // A quad becomes the triangles 0, 1, 2 and 0, 2, 3. Corner 0 is still in place from the first
    // one, so only the other two are packed again.
    if (face[FACE_COUNT] >= 4) {
        packCorner(face, 2, t, 1);
        packCorner(face, 3, t, 2);
        captureFace(&t, mode);
    }
}

// Takes exactly three corners without reading the record's count word.
void CMorvexRenderer::captureTriangle(const int32_t* record, int32_t mode) {
    if (faceCulling && !isFacing(record + FACE_NORMAL_A)) return;
    SPackedTriangle t;
    for (int k = 0; k < 3; ++k) packCorner(record, k, t, k);
    captureFace(&t, mode);
}

// Stores one triangle with the texture, mode and depth key it needs later. Vertices stay in the
// pool and are referred to by index, so the pool entries must survive until flushCapture.
void CMorvexRenderer::captureFace(const SPackedTriangle* triangle, int32_t mode) {
    for (int k = 0; k < 3; ++k)
        if (!validIndex(triangle->index[k])) return;
    const SVertex48& a = gVertexPool[triangle->index[0]];
    const SVertex48& b = gVertexPool[triangle->index[1]];
    const SVertex48& c = gVertexPool[triangle->index[2]];
    if (clipping) {
        // With clipping on, a vertex may hold an outcode instead of a screen position, so the
        // winding cannot be judged yet; just the common-plane reject is done and flushCapture
        // turns the winding test on.
        const uint32_t all = uint32_t(a.screenX) & uint32_t(b.screenX) & uint32_t(c.screenX);
        if ((all & OUTCODE_OUTSIDE) != 0 && (all & 0xFF) != 0) return;
    } else if (!isTriangleClockwise(triangle->index)) {
        return;
    }
    if (gCaptureCount >= MAX_CAPTURED_TRIANGLES) GTFO("CMR::captureFace - too many faces captured");
    SCapturedTriangle& out = gCaptured[gCaptureCount++];
    // Ties the triangle to the latest texture call of this capture; -1 means there was none.
    out.textureSlot = gCapturedTextureSlot;
    out.mode = resolveMode(mode);
    // The key is the depth of the nearest corner: corners at 500, 300 and 900 give 300.
    out.key = std::min(a.z, std::min(b.z, c.z));
    // Stored by value, since captureFaceRecord and captureTriangle pass a local that ends with
    // their call.
    out.triangle = *triangle;
}

void CMorvexRenderer::flushCapture() {
    if (shadowMode) return;
    for (int32_t i = 0; i < gCaptureCount; ++i) gCaptureOrder[i] = &gCaptured[i];
    // A stable sort keeps triangles with equal keys in the order they were captured.
    if (captureMode == 1)
        std::stable_sort(gCaptureOrder, gCaptureOrder + gCaptureCount,
                         [](const SCapturedTriangle* x, const SCapturedTriangle* y) {
                             return x->key > y->key;
                         });
    else
        std::stable_sort(gCaptureOrder, gCaptureOrder + gCaptureCount,
                         [](const SCapturedTriangle* x, const SCapturedTriangle* y) {
                             return x->key < y->key;
                         });
    // Must be cleared before the loop, or drawTriangle would capture the triangles again and
    // texture would add new slots.
    captureMode = 0;
    // Needed only with clipping on; without it the winding was already tested at capture time.
    if (clipping) setScreenCulling(1);
    int32_t previous = -1;
    for (int32_t i = 0; i < gCaptureCount; ++i) {
        const SCapturedTriangle& t = *gCaptureOrder[i];
        // The texture is selected again only when the slot changes. Slots count texture calls, so
        // the same texture selected twice during the capture has two slots and is selected anew
        // between them.
        if (t.textureSlot != previous) {
            if (t.textureSlot >= 0) texture(&gCapturedTextures[t.textureSlot]);
            previous = t.textureSlot;
        }
        drawTriangle(&t.triangle, t.mode);
    }
    // Leaves the winding test off and the plane test on, whatever the caller had set before the
    // flush.
    setScreenCulling(0);
}

int32_t CMorvexRenderer::capturedCount() const { return gCaptureCount; }

// ---------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------

void CMorvexRenderer::texture(STextureRef* ref) {
    // The texture is selected at once even during a capture; the copy below is for drawing it
    // later.
    selectTexture72(reinterpret_cast<int32_t*>(ref));
    if (captureMode == 0) return;
    // Each call during a capture takes a new slot, even for a texture that already has one, so the
    // limit counts calls and not distinct textures.
    const int32_t slot = gCapturedTextureSlot + 1;
    if (slot >= MAX_CAPTURED_TEXTURES) GTFO("CMR::texture - Too many captured textures");
    gCapturedTextureSlot = slot;
    STextureRef& copy = gCapturedTextures[slot];
    copy.type = TEXTURE_REF_TYPE;
    copy.hint = ref->hint;
    // The name is copied so that the flush does not depend on the caller's record, and the last
    // byte is forced to zero so that the copy is terminated.
    std::memcpy(copy.name, ref->name, sizeof copy.name);
    copy.name[sizeof copy.name - 1] = '\0';
}

void CMorvexRenderer::refreshTexture(STextureRef* ref) {
    uploadTexture(reinterpret_cast<int32_t*>(ref));
}

void CMorvexRenderer::updateTexture(STextureRef* ref, const uint8_t* palette) {
    uploadTextureWithPalette(reinterpret_cast<int32_t*>(ref), palette);
}

// ---------------------------------------------------------------------------------------------
// Queries and lines
// ---------------------------------------------------------------------------------------------

int CMorvexRenderer::isPointVisible(SVertex48* vertex) {
    if (isOffScreen(*vertex)) return 0;
    // Screen positions are 16.16, so the shift leaves the whole pixel number.
    const int column = vertex->screenX >> 16;
    const int row = vertex->screenY >> 16;
    if (shadowMode) {
        // In the shadow map a smaller value is nearer: the point is visible when its z does not
        // exceed the entry. A pixel without an entry counts as not visible.
        const uint16_t* entry = depthMapEntry(row, column);
        return entry && uint32_t(vertex->z) <= *entry ? 1 : 0;
    }
    loadVertexInvZ(vertex);
    // These limits guard the depth row lookup that follows.
    if (row < 0 || row >= gScreen.height || column < 0 || column >= gScreen.width) return 0;
    const int32_t stored = int32_t(gScreen.zRowTable[row][column]);
    // Here the comparison runs the other way from the shadow case: the point is visible when its
    // value is at least the stored one, so equal depth counts as visible.
    return stored <= vertex->z ? 1 : 0;
}

void CMorvexRenderer::drawLine3D(const SVertex48& first, const SVertex48& second) {
    // Replaces the current colour for good, even when the line turns out to be invisible.
    gScreen.currentColor = mLineColor;
    // Clipping moves the ends, so it works on copies and the caller's vertices stay as they are.
    SVertex48 a = first, b = second;
    const uint32_t all = uint32_t(a.screenX) & uint32_t(b.screenX);
    // Both ends beyond the same plane means that no part of the line can be visible.
    if ((all & OUTCODE_OUTSIDE) != 0 && (all & 0xFF) != 0) return;
    // Each end beyond a side plane is moved onto it, the second end first, twice over.
    auto clipEnd = [](const SVertex48& other, SVertex48& end) {
        // Each test reads the end as the previous clip left it, so the four planes are applied one
        // after another.
        if (end.x > end.z) clipToPlaneXPos(other, end, &end);
        if (-end.z > end.x) clipToPlaneXNeg(other, end, &end);
        if (end.y > end.z) clipToPlaneYPos(other, end, &end);
        if (-end.z > end.y) clipToPlaneYNeg(other, end, &end);
    };
    for (int pass = 0; pass < 2; ++pass) {
        clipEnd(a, b);
        clipEnd(b, a);
    }
    auto inside = [](const SVertex48& v) {
        return v.z > 0 && -v.z <= v.x && v.x <= v.z && -v.z <= v.y && v.y <= v.z;
    };
    // A line can miss the view although its ends share no outside plane, and clipping then leaves
    // an end outside. The check also ensures z > 0, which projectPoolVertex requires.
    if (!inside(a) || !inside(b)) return;
    // The last two pool entries are overwritten by each line that gets this far, so they cannot
    // hold model vertices across a call.
    gVertexPool[LINE_SCRATCH_A] = a;
    gVertexPool[LINE_SCRATCH_B] = b;
    projectPoolVertex(LINE_SCRATCH_A);
    projectPoolVertex(LINE_SCRATCH_B);
    SVertex48& pa = gVertexPool[LINE_SCRATCH_A];
    SVertex48& pb = gVertexPool[LINE_SCRATCH_B];
    loadVertexInvZ(&pa);
    loadVertexInvZ(&pb);
    // loadVertexInvZ must have run on both ends first, since the z passed here is the value
    // compared with the depth buffer.
    drawLineZ(pa.screenX >> 16, pa.screenY >> 16, uint32_t(pa.z), pb.screenX >> 16,
              pb.screenY >> 16, uint32_t(pb.z));
}
