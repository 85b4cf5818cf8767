// pipeline3d.cpp - vertex pool, projection into it, face set-up and drawing, shade level and
// record colours, and the clipped 3D line.
#include "raster/pipeline3d.h"

#include <cmath>

#include "raster/clipper.h"
#include "raster/fixedmath.h"
#include "raster/lighting.h"
#include "raster/palette.h"
#include "raster/projectpoint.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "raster/spanfill.h"

// Takes vertices from the pool to the screen: a slot is projected or given clip codes, faces are
// tested against the eye and passed to the polygon filler, and lines are clipped and drawn here.
// The position and magnify records prepare gView.eye, which the facing test reads, so they must be
// handled before the faces of their model. Colour records leave their value in gRecordColor for
// the line code, while shade and mode settings travel through gRaster.
SVertex48 gVertexPool[GLOBAL_VERTEX_COUNT];

const int32_t kLineColorTable[LINE_COLOR_COUNT] = {255, 248, 2,   4,   1,   3,   5, 6,
                                                   7,   249, 250, 251, 230, 245, 0, 253};

// Holds either a raw record value (index or negative shade) or a pixel already packed by
// primColor.
int32_t gRecordColor = 0;
int32_t gModelPosition[3];
// Only counts up here, and includes faces that turn out to be culled.
uint32_t gFacesTested = 0;

namespace {

// Subtracts as unsigned because signed overflow is undefined in C++; the result wraps instead.
int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Projection of a record with z > 0 through the current window.
void project(SVertex48* v) {
    // z must be above 0, since it is the divisor here and below. For z = 65536 this gives 32767.
    v->invZ = 0x7FFFFFFF / v->z;
    const SProjection& p = gScreen.projection;
    // The product needs 64 bits. A point on the pyramid's side, x = z, lands at xCentre + xScale.
    v->screenX = static_cast<int32_t>(int64_t{v->x} * p.xScale / v->z + p.xCentre);
    v->screenY = static_cast<int32_t>(int64_t{v->y} * p.yScale / v->z + p.yCentre);
}

// Plane of the face from the points of three corner indices (each point three ints).
void facePlane(const int32_t* points, int32_t* face, int32_t i0, int32_t i1, int32_t i2,
               bool roundToNearest) {
    const int32_t* p0 = points + 3 * static_cast<int64_t>(i0);
    const int32_t* p1 = points + 3 * static_cast<int64_t>(i1);
    const int32_t* p2 = points + 3 * static_cast<int64_t>(i2);
    // Taken in double, as the difference of two 32-bit coordinates can overflow an int. The corner
    // order sets which way the normal points.
    const double e1[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double e2[3] = {double(p2[0]) - p1[0], double(p2[1]) - p1[1], double(p2[2]) - p1[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Corners on one line give a zero normal. Any non-zero length then makes all four plane words
    // 0, which isFacing treats as visible.
    if (length == 0.0) length = 65535.0;
    const double a = n[0] / length * 65535.0;
    const double b = n[1] / length * 65535.0;
    const double c = n[2] / length * 65535.0;
    // Corners (0,0,5), (1,0,5), (0,1,5) give c = 65535 and d = 327675. An eye at z = 6 yields
    // 393210, above d, so the face is seen; at z = 4 it yields 262140 and the face is culled.
    const double d = a * p0[0] + b * p0[1] + c * p0[2];
    const double values[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) {
        face[FACE_NORMAL_A + k] =
            truncToInt32(roundToNearest ? std::nearbyint(values[k]) : values[k]);
    }
}

// Points exactly on a side plane count as inside. The 64-bit copies keep -x valid for the lowest
// 32-bit value.
bool outsidePyramid(const SVertex48& v) {
    const int64_t x = v.x, y = v.y, z = v.z;
    return x > z || -x > z || y > z || -y > z;
}

// Clips one end of a segment onto each side plane it lies beyond, moving it toward the other.
void clipEnd(SVertex48& end, const SVertex48& other) {
    // Each test uses the end as moved by the tests before it. A y clip can still leave x in need
    // of another look, which is why draw3DLine repeats the clipping.
    if (int64_t{end.x} > end.z) clipToPlaneXPos(other, end, &end);
    if (int64_t{end.x} < -int64_t{end.z}) clipToPlaneXNeg(other, end, &end);
    if (int64_t{end.y} > end.z) clipToPlaneYPos(other, end, &end);
    if (int64_t{end.y} < -int64_t{end.z}) clipToPlaneYNeg(other, end, &end);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Projection into the pool
// ---------------------------------------------------------------------------------------------

void transformByMatrix(int slot, const int32_t* point) { projectPoint(&gVertexPool[slot], point); }

// screenX has two meanings: a screen coordinate for a visible vertex, or outcode bits with
// OUTCODE_OUTSIDE for one that is not. In the second case screenY and invZ keep their old
// contents.
void computeClipFlags(SVertex48* vertex) {
    const int64_t x = vertex->x, y = vertex->y, z = vertex->z;
    uint32_t code = 0;
    if (x > z) code |= OUTCODE_X_POS;
    if (x < -z) code |= OUTCODE_X_NEG;
    if (y > z) code |= OUTCODE_Y_POS;
    if (y < -z) code |= OUTCODE_Y_NEG;
    // Comes first because a point at the eye (0, 0, 0) has no side bits and would otherwise be
    // projected with a division by 0. Side bits are dropped for such vertices.
    if (z <= 0) {
        vertex->screenX = static_cast<int32_t>(OUTCODE_OUTSIDE | OUTCODE_BEHIND);
    } else if (code != 0) {
        vertex->screenX = static_cast<int32_t>(OUTCODE_OUTSIDE | code);
    } else {
        project(vertex);
    }
}

void clipFlagsForSlot(int slot) { computeClipFlags(&gVertexPool[slot]); }

// Does no clip test; the caller must know that the slot's z is above 0.
void projectPoolVertex(int slot) { project(&gVertexPool[slot]); }

// ---------------------------------------------------------------------------------------------
// Faces
// ---------------------------------------------------------------------------------------------

int isFacing(const int32_t* plane) {
    ++gFacesTested;
    if (gRaster.screenCullingState != 0) return 1;
    const int32_t a = plane[0], b = plane[1], c = plane[2], d = plane[3];
    if (a == 0 && b == 0 && c == 0 && d == 0) return 1;
    // Three 32 x 32-bit products summed in 64 bits without a shift (wrapping as the
    // multiply-accumulate does).
    const uint64_t sum = static_cast<uint64_t>(int64_t{a} * gView.eye[0]) +
                         static_cast<uint64_t>(int64_t{b} * gView.eye[1]) +
                         static_cast<uint64_t>(int64_t{c} * gView.eye[2]);
    // Strictly less, so a face seen exactly edge-on is not drawn.
    return int64_t{d} < static_cast<int64_t>(sum) ? 1 : 0;
}

const int32_t* setModelPosition(const int32_t* record) {
    for (int k = 0; k < 3; ++k) {
        gModelPosition[k] = record[1 + k];
        // Starts again from the view position, discarding the scale of any earlier magnify record.
        gView.eye[k] = wrapSub(gView.viewPosition[k], record[1 + k]);
    }
    return record + 4;
}

// Scales the eye in place into model units, so it must follow setModelPosition, and two magnify
// records in a row multiply. With m = 0x20000 an eye coordinate of 100 becomes 200.
const int32_t* setMagnify(const int32_t* record) {
    const int32_t m = record[1];
    for (int k = 0; k < 3; ++k) gView.eye[k] = fixMul(gView.eye[k], m);
    return record + 2;
}

const int32_t* primColor(const int32_t* record) {
    const uint32_t c = static_cast<uint32_t>(record[1]);
    // Top bits 10 mark a true colour with red in the low byte: 0x800000FF is pure red, stored as
    // 0xFF0000 when the screen is not 32 bpp. Small negative values such as -5 have top bits 11
    // and are stored unchanged.
    if ((c & 0x80000000u) != 0 && (c & 0x40000000u) == 0) {
        const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        const uint32_t pixel = gScreen.bitsPerPixel == 32
                                   ? packPixel32(r, g, b)
                                   : static_cast<uint32_t>(r << 16 | g << 8 | b);
        gRecordColor = static_cast<int32_t>(pixel);
    } else {
        gRecordColor = static_cast<int32_t>(c);
    }
    return record + 2;
}

// Repeats the low byte of the magnitude in all four bytes: -5 gives 0x05050505. Zero and positive
// values give all ones, and -256 gives 0.
uint32_t colourFromShade(int32_t colour) {
    if (colour >= 0) return 0xFFFFFFFFu;
    const uint32_t magnitude = 0u - static_cast<uint32_t>(colour);
    return (magnitude & 0xFF) * 0x01010101u;
}

void shadeFromPlane(const int32_t* face) {
    gRaster.shade = computeShade(face[FACE_NORMAL_A], face[FACE_NORMAL_B], face[FACE_NORMAL_C]);
}

// Reduces a 0..0xFFFF level to 0..255 and repeats it in three bytes: 0x8000 gives 128 and the grey
// word 0x808080. Levels outside the range are clamped.
void setShadeLevel(int32_t level) {
    int32_t l;
    if (level < 0) {
        l = 0;
    } else if (level > 0xFFFF) {
        l = 255;
    } else {
        l = level >> 8;
    }
    gRaster.shadeLevel = l;
    gRaster.greyWord = static_cast<uint32_t>(l) * 0x010101u;
}

void setAdditiveFlag(int32_t flag) { gRaster.additiveFlag = flag; }

void drawPrimFace(const int32_t* face, int32_t mode, int32_t perspective) {
    // A culled face returns before the raster state is changed.
    if (!isFacing(face + FACE_NORMAL_A)) return;
    chooseFillSpanRoutine();
    gRaster.modeWord = mode;
    if (mode & MODE_FLAT) shadeFromPlane(face);
    // Perspective wins over the depth modes; the z format is used only without it.
    if (perspective != 0) {
        gRaster.vertexFormat = 5;
    } else if (mode & (MODE_ZTEST | MODE_ZWRITE)) {
        gRaster.vertexFormat = 1;
    } else {
        gRaster.vertexFormat = 0;
    }
    clipAndFillPolygonZ(face[FACE_COUNT], face + FACE_CORNERS);
}

// Uses the first three corners only, so the face needs at least three and the others are taken to
// lie in the same plane. Plane words are truncated here.
void computeFacePlane(const int32_t* points, int32_t* face) {
    facePlane(points, face, face[FACE_CORNERS], face[FACE_CORNERS + 1], face[FACE_CORNERS + 2],
              false);
}

// Corners are triples, so the indices lie FACE_TEX_STRIDE words apart. Unlike computeFacePlane it
// rounds to nearest: a component of 40000.6 becomes 40001, not 40000.
void computeTexFacePlane(const int32_t* points, int32_t* face) {
    facePlane(points, face, face[FACE_CORNERS], face[FACE_CORNERS + FACE_TEX_STRIDE],
              face[FACE_CORNERS + 2 * FACE_TEX_STRIDE], true);
}

// ---------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------

void primLineColorFromIndex() {
    // A negative value gives its magnitude, so -5 selects 5; 0..15 go through the table, so 0
    // selects 255. From 16 up, currentColor stays as it was.
    const int32_t c = gRecordColor;
    if (c < 0) {
        gScreen.currentColor = static_cast<int32_t>(0u - static_cast<uint32_t>(c));
    } else if (c < LINE_COLOR_COUNT) {
        gScreen.currentColor = kLineColorTable[c];
    }
}

const int32_t* primLineList(const int32_t* record) {
    const int32_t n = record[1];
    primLineColorFromIndex();
    // Draws a connected strip: n = 3 joins words 2-3 and 3-4, and the record ends at word 5. A
    // count of 0 or 1 draws nothing.
    for (int32_t i = 0; i + 1 < n; ++i) draw3DLineIdx(record[2 + i], record[3 + i]);
    return record + 2 + (n > 0 ? n : 0);
}

// Takes copies because clipping moves the ends, while the pool vertices may be shared with other
// lines and faces.
void draw3DLine(SVertex48 a, SVertex48 b) {
    // Both ends beyond the same plane means nothing is visible. OUTCODE_OUTSIDE is masked out
    // because every off-screen vertex carries it, which would reject lines that cross the view.
    if (isOffScreen(a) && isOffScreen(b) &&
        (static_cast<uint32_t>(a.screenX) & static_cast<uint32_t>(b.screenX) & ~OUTCODE_OUTSIDE) !=
            0) {
        return;
    }
    // In the first pass b is clipped toward an a that may itself be outside; the second pass works
    // with both ends already moved.
    for (int pass = 0; pass < 2; ++pass) {
        clipEnd(b, a);
        clipEnd(a, b);
    }
    // The z test catches the apex (0, 0, 0), which lies within the side planes but cannot be
    // projected.
    if (outsidePyramid(a) || outsidePyramid(b) || a.z <= 0 || b.z <= 0) return;
    // Overwrites both scratch slots for each line, so nothing else can be kept there.
    gVertexPool[LINE_SCRATCH_A] = a;
    gVertexPool[LINE_SCRATCH_B] = b;
    projectPoolVertex(LINE_SCRATCH_A);
    projectPoolVertex(LINE_SCRATCH_B);
    const SVertex48& pa = gVertexPool[LINE_SCRATCH_A];
    const SVertex48& pb = gVertexPool[LINE_SCRATCH_B];
    drawLine(pa.screenX >> 16, pa.screenY >> 16, pb.screenX >> 16, pb.screenY >> 16);
}

void draw3DLineIdx(int indexA, int indexB) { draw3DLine(gVertexPool[indexA], gVertexPool[indexB]); }
