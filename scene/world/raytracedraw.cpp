// raytracedraw.cpp - drawing the world geometry cube by cube through the renderer's camera, the
// visible-cube lists (PVS) and the voxel debug view.
#include "scene/world/raytrace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/crandom.h"
#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "raster/fixedmath.h"
#include "raster/hwdriver.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/scanconvert.h"
#include "scene/floatmath.h"
#include "scene/world/gridindex.h"
#include "sets/groundtypes.h"
#include "sets/set.h"

// Draws the grid by walking its cells outward from the camera's cell, dropping those that are
// empty, off screen or hidden, and colouring the triangles of the rest by normal or ground type.
// The walk records each drawn cube and its origin in gDrawnCubes, and a later draw can replay that
// list instead of walking again. setPVS fills the same list from saved cube indices and getPVS
// turns it back into indices, so both depend on pvsValid. Box tests, cubes and voxels share
// gVertexPool from slot 0 up, so each projection overwrites the one before.
SDrawnCubes gDrawnCubes;
SGeometryDrawCounters gGeometryDrawCounters;

namespace {

// The eight corners of a box in the vertex-pool slots 0..7: 0 (x0, y0, z0), 1 (x1, y0, z0),
// 2 (x1, y0, z1), 3 (x0, y0, z1), 4 (x0, y1, z0), 5 (x1, y1, z0), 6 (x1, y1, z1), 7 (x0, y1, z1).
void projectBox(const CVector& low, const CVector& high) {
    // Slots 0..7 are overwritten, so tests that use a box must finish before a cube or another box
    // is projected.
    const float xs[8] = {low.x, high.x, high.x, low.x, low.x, high.x, high.x, low.x};
    const float ys[8] = {low.y, low.y, low.y, low.y, high.y, high.y, high.y, high.y};
    const float zs[8] = {low.z, low.z, high.z, high.z, low.z, low.z, high.z, high.z};
    for (int i = 0; i < 8; ++i) {
        const int32_t p[3] = {fixedUnitsOf(xs[i]), fixedUnitsOf(ys[i]), fixedUnitsOf(zs[i])};
        projectPoint(&gVertexPool[i], p);
    }
}

// The six faces of a box in the order of the occlusion test: outward normal, corner slots.
struct SBoxFace {
    int32_t normal[3];
    int corners[4];
};
// Each normal has exactly one nonzero component, 1 or -1. facePlane relies on this to pick the
// axis and the side of the box.
constexpr SBoxFace BOX_FACES[6] = {
    {{0, 0, -1}, {0, 1, 5, 4}}, {{0, 0, 1}, {2, 3, 7, 6}}, {{-1, 0, 0}, {0, 4, 7, 3}},
    {{1, 0, 0}, {1, 2, 6, 5}},  {{0, 1, 0}, {4, 5, 6, 7}}, {{0, -1, 0}, {0, 1, 2, 3}},
};

// The face's plane: its normal and normal . (a corner of the face) in renderer units.
void facePlane(const SBoxFace& f, const CVector& low, const CVector& high, int32_t* plane) {
    for (int k = 0; k < 3; ++k) plane[k] = f.normal[k];
    // With a single nonzero component, the dot product shrinks to one signed coordinate. For the
    // normal (0, 0, -1) the axis is 2 and the sign -1, so the distance is minus the fixed value of
    // low.z; a positive normal takes the coordinate from high.
    const int axis = f.normal[0] ? 0 : f.normal[1] ? 1 : 2;
    const int32_t sign = f.normal[axis];
    plane[3] = sign * fixedUnitsOf(axisOf(sign > 0 ? high : low, axis));
}

// A colour component of a normal: x 127, rounded to nearest, modulo 256.
int normalColour(float component) {
    // A component of 1 gives 127, and -1 gives -127, which the mask turns into 129, so negative
    // directions land in the upper half of the byte range.
    const int32_t v = truncToInt32(std::nearbyint(double(component) * 127.0));
    return int((uint32_t(v) & 0xFFu));
}

// Visiting order of one axis: from the camera's index up to the range's top, then from the
// camera's index - 1 down to the range's bottom. Only the indices inside the range are kept;
// walked counts every index the order passes (inside or not).
struct SAxisOrder {
    int32_t index[2];  // first in-range index of the upward and of the downward run
    int32_t length[2]; // in-range indices of each run
    int64_t walked;
};

// With camera 5 and range 2..8 the runs are 5..8 and 4..2, and walked is 7. With camera 10 the
// upward run is empty, the downward one starts at 8 with length 7, and walked is 8 because index 9
// is passed outside the range. The sums are 64-bit so that a camera index near the int32 limits
// cannot overflow them.
SAxisOrder axisOrder(int32_t camera, int32_t low, int32_t high) {
    SAxisOrder o{};
    const int64_t c = camera;
    o.walked = std::max<int64_t>(0, high - c + 1) + std::max<int64_t>(0, c - low);
    const int64_t upFirst = std::max<int64_t>(c, low);
    o.index[0] = int32_t(upFirst);
    o.length[0] = int32_t(std::max<int64_t>(0, high - upFirst + 1));
    const int64_t downFirst = std::min<int64_t>(c - 1, high);
    o.index[1] = int32_t(downFirst);
    o.length[1] = int32_t(std::max<int64_t>(0, downFirst - low + 1));
    return o;
}

int64_t inRange(const SAxisOrder& o) { return int64_t(o.length[0]) + o.length[1]; }

// Saturating product of non-negative counts.
int64_t product(int64_t a, int64_t b) {
    // The zero test also keeps the division below from dividing by zero.
    if (a == 0 || b == 0) return 0;
    return a > INT64_MAX / b ? INT64_MAX : a * b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cubes and triangles
// ---------------------------------------------------------------------------------------------

void SCubeTriangle::draw(const CVector* vertices) const {
    // Builds a renderer face in fixed point: the normal is negated and scaled by 65536, while the
    // distance keeps its sign and gets a further factor of 256. A normal.x of 1 becomes -65536 and
    // a distance of 0.5 becomes 8388608.
    int32_t face[SET_TRIANGLE_WORDS] = {};
    face[FACE_COUNT] = 3;
    face[FACE_NORMAL_A] = truncToInt32(double(normal.x) * -65536.0);
    face[FACE_NORMAL_B] = truncToInt32(double(normal.y) * -65536.0);
    face[FACE_NORMAL_C] = truncToInt32(double(normal.z) * -65536.0);
    face[FACE_DISTANCE] = truncToInt32(double(distance) * 65536.0 * 256.0);
    // The corners are pointers into the cube's vertex array, so the subtraction gives vertex
    // numbers. They serve as pool slots because CMorvexCube::draw projects vertex i into slot i,
    // so vertices must be that same array.
    for (int i = 0; i < 3; ++i) face[FACE_CORNERS + i] = int32_t(corner[i] - vertices);
    gSet.drawTriangles(face, 1);
}

void CMorvexCube::draw(int mode) const {
    const int32_t zero[3] = {0, 0, 0};
    gRenderer->translateFixed(zero);
    // This has to come before the projection loop, which writes one pool slot per vertex.
    if (vertexCount > GLOBAL_VERTEX_COUNT)
        GTFO("CMorvexCube::rotateVerticies - tried to rotate %d vertices, but "
             "GLOBAL_VERTEX_COUNT = %d",
             int(vertexCount), GLOBAL_VERTEX_COUNT);
    gRenderer->setClipping(1);
    gRenderer->setScreenCulling(1);
    // The loop does not stop at the first off-screen vertex, because the triangles need every slot
    // filled.
    bool allInside = true;
    for (int32_t i = 0; i < vertexCount; ++i) {
        int32_t p[3];
        fixedPointOf(vertices[i], p);
        projectPoint(&gVertexPool[i], p);
        if (isOffScreen(gVertexPool[i])) allInside = false;
    }
    // A cube with all its vertices on screen has nothing to clip, so clipping is switched off for
    // its triangles unless the view is mirrored. It is turned back on at the end for whatever is
    // drawn next.
    if (allInside && !gRenderer->mirrored) gRenderer->setClipping(0);
    for (int32_t t = 0; t < triangleCount; ++t) {
        if (mode == 3) {
            gRenderer->setLineColor(groundTypeRenderCode(groundTypes[t]));
        } else {
            const CVector& n = triangles[t].normal;
            gRenderer->setColor(normalColour(n.x), normalColour(n.y), normalColour(n.z));
        }
        triangles[t].draw(vertices);
    }
    gRenderer->setClipping(1);
    gRenderer->setScreenCulling(0);
}

// ---------------------------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------------------------

void CMorvexRaytrace::draw(float depth, int useList) {
    // The replay does not look at the camera or at depth. A caller that has moved the view and
    // wants a fresh list must pass useList as 0.
    if (gDrawnCubes.pvsValid && useList) {
        drawPVS();
        return;
    }
    gGeometryDrawCounters = SGeometryDrawCounters{};
    gDrawnCubes.count = 0;

    // The camera's cell and the cells the view can reach within depth.
    int32_t fixedPosition[3];
    gRenderer->getCameraPositionFixed(fixedPosition);
    int32_t camera[3];
    for (int k = 0; k < 3; ++k)
        camera[k] = gridIndex(gridCoordinate(float(fixedPosition[k]) * (1.0f / 256.0f),
                                             axisOf(minimum, k), axisOf(cellSize, k)));
    const int64_t a = gridIndex(double(depth) * 256.0);
    // Four far corners and the eye itself, in 1/256 units. The corners lie as far sideways as they
    // do forward, so the box around these points covers a view of 45 degrees to each side.
    const int64_t view[5][3] = {{a, a, a}, {-a, a, a}, {-a, -a, a}, {a, -a, a}, {0, 0, 0}};
    const FixedMatrix& m = gView.matrix;
    const int32_t count[3] = {nx, ny, nz};
    int32_t low[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, high[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (const int64_t* v : view) {
        for (int k = 0; k < 3; ++k) {
            // Row k of the transpose: the column k of the view rotation.
            const int64_t offset =
                (v[0] * m[3 * k] + v[1] * m[3 * k + 1] + v[2] * m[3 * k + 2]) >> 16;
            // The offset has 256 steps per world unit, so the cell size is scaled by 256 to match
            // before the camera's cell is added.
            const int32_t cell = gridIndex(
                double(gridRatio(float(offset), 256.0f * axisOf(cellSize, k))) + camera[k]);
            low[k] = std::min(low[k], cell);
            high[k] = std::max(high[k], cell);
        }
    }
    for (int k = 0; k < 3; ++k) {
        visibleRange[k] = std::max(low[k], 0);
        // The camera's position within its cell is lost in camera[k], so one more cell is taken at
        // the top. A camera at 3.9 in cell 3 with a reach of 1.5 cells gets to 5.4, while the sum
        // from 3 gives only 4.5. The addition is 64-bit because high may be INT32_MAX.
        visibleRange[3 + k] = int32_t(std::min<int64_t>(int64_t(high[k]) + 1, count[k] - 1));
    }

    const int32_t zero[3] = {0, 0, 0};
    gRenderer->translateFixed(zero);
    gPolygonsDrawn = 0;
    gRenderer->setColor(255, 255, 255);
    if (drawMode < 0 || drawMode > 4) drawMode = 1;

    // Slabs along the dominant axis of the view direction, then the second and third axes.
    const float f[3] = {float(m[2]), float(m[5]), float(m[8])};
    int axes[3];
    if (std::fabs(f[0]) >= std::fabs(f[1]) && std::fabs(f[0]) >= std::fabs(f[2])) {
        axes[0] = 0, axes[1] = 1, axes[2] = 2;
    } else if (std::fabs(f[1]) >= std::fabs(f[2])) {
        axes[0] = 1, axes[1] = 0, axes[2] = 2;
    } else {
        axes[0] = 2, axes[1] = 0, axes[2] = 1;
    }
    SAxisOrder order[3];
    for (int i = 0; i < 3; ++i)
        order[i] = axisOrder(camera[axes[i]], visibleRange[axes[i]], visibleRange[3 + axes[i]]);
    // Cells of the order outside the range are visited without anything else: counted at once.
    const int64_t n1 = order[0].walked, n2 = order[1].walked, n3 = order[2].walked;
    const int64_t in1 = inRange(order[0]), in2 = inRange(order[1]), in3 = inRange(order[2]);
    // Splits the skipped cells so that none is counted twice: outside on the first axis, inside
    // there but outside on the second, then outside only on the third. With 2 of 3 indices inside
    // on each axis this is 9 + 6 + 4 = 19, which is 27 - 8.
    const int64_t skipped = product(product(n1 - in1, n2), n3) +
                            product(product(in1, n2 - in2), n3) +
                            product(product(in1, in2), n3 - in3);
    gGeometryDrawCounters.visited = std::min<int64_t>(skipped, INT64_MAX / 2);
    for (int r1 = 0; r1 < 2; ++r1) {
        for (int32_t s = 0; s < order[0].length[r1]; ++s) {
            const int32_t i1 = r1 == 0 ? order[0].index[0] + s : order[0].index[1] - s;
            // Distance in slabs, not in world units. Each run moves away from the camera, so the
            // nearer slabs of a run are already drawn when drawCube tests a farther box.
            const int32_t distance = int32_t(std::abs(int64_t(i1) - camera[axes[0]]));
            for (int r2 = 0; r2 < 2; ++r2) {
                for (int32_t t = 0; t < order[1].length[r2]; ++t) {
                    const int32_t i2 = r2 == 0 ? order[1].index[0] + t : order[1].index[1] - t;
                    for (int r3 = 0; r3 < 2; ++r3) {
                        for (int32_t u = 0; u < order[2].length[r3]; ++u) {
                            const int32_t i3 =
                                r3 == 0 ? order[2].index[0] + u : order[2].index[1] - u;
                            int32_t cell[3];
                            cell[axes[0]] = i1;
                            cell[axes[1]] = i2;
                            cell[axes[2]] = i3;
                            drawCube(cell[0], cell[1], cell[2], distance);
                        }
                    }
                }
            }
        }
    }
    gDrawnCubes.pvsValid = 1;
}

void CMorvexRaytrace::drawCube(int32_t x, int32_t y, int32_t z, int32_t distance) {
    ++gGeometryDrawCounters.visited;
    if (x < visibleRange[0] || y < visibleRange[1] || z < visibleRange[2] || x > visibleRange[3] ||
        y > visibleRange[4] || z > visibleRange[5])
        return;
    CMorvexCube* cube = getCube(x, y, z);
    if (!cube || !cube->voxelBits) return;
    const CVector low(minimum.x + float(x) * cellSize.x, minimum.y + float(y) * cellSize.y,
                      minimum.z + float(z) * cellSize.z);
    const CVector high(low.x + cellSize.x, low.y + cellSize.y, low.z + cellSize.z);
    projectBox(low, high);
    ++gGeometryDrawCounters.rotated;
    // ANDing the corners keeps only the outcode bits that all eight share. A box is dropped when
    // every corner is off screen past a common side; corners off opposite sides leave the low byte
    // zero, and the box stays because it may span the screen.
    uint32_t all = 0xFFFFFFFFu;
    for (int i = 0; i < 8; ++i) all &= uint32_t(gVertexPool[i].screenX);
    if ((all & OUTCODE_OUTSIDE) != 0 && (all & 0xFF) != 0) return;
    ++gGeometryDrawCounters.depthChecked;
    // Cubes in the camera's slab and in the slabs next to it skip the face test and are drawn
    // directly. Farther ones need just one visible face.
    if (distance > 1) {
        bool visible = false;
        for (const SBoxFace& f : BOX_FACES) {
            int32_t poly[FACE_CORNERS + 4] = {};
            poly[FACE_COUNT] = 4;
            facePlane(f, low, high, poly + FACE_NORMAL_A);
            for (int k = 0; k < 4; ++k) poly[FACE_CORNERS + k] = f.corners[k];
            if (gRenderer->isFaceVisible(poly)) {
                visible = true;
                break;
            }
        }
        if (!visible) return;
    }
    ++gGeometryDrawCounters.rendered;
    gRenderer->translate(low);
    cube->draw(drawMode);
    const int32_t zero[3] = {0, 0, 0};
    gRenderer->translateFixed(zero);
    // The slot is written before the limit is checked, which works because the count is below
    // MAX_DRAWN_CUBES on entry: draw starts it at 0 and the check below stops the program on
    // reaching the limit.
    gDrawnCubes.cube[gDrawnCubes.count] = cube;
    gDrawnCubes.origin[gDrawnCubes.count] = low;
    if (++gDrawnCubes.count >= MAX_DRAWN_CUBES) GTFO("Too many drawn cubes.  Need to recompile.");
}

void CMorvexRaytrace::drawPVS() {
    gRenderer->setColor(255, 255, 255);
    for (int32_t i = 0; i < gDrawnCubes.count; ++i) {
        gRenderer->translate(gDrawnCubes.origin[i]);
        // Mode 0 colours by normal whatever drawMode says, and no range, screen or face test is
        // repeated for the listed cubes.
        gDrawnCubes.cube[i]->draw(0);
        if (gRendererActive) rendererSync();
    }
}

void CMorvexRaytrace::setPVS(int32_t count, const int32_t* indices) {
    // Cleared first, so that a rejected or empty list leaves no valid PVS and the next draw walks
    // the grid.
    gDrawnCubes.pvsValid = 0;
    if (count < 1 || !indices) return;
    if (count >= MAX_DRAWN_CUBES + 1)
        GTFO("CMorvexRaytrace::setPVS - Too many drawn cubes in pvs!");
    // A list made for another geometry (an index outside this grid) is no PVS here.
    const int64_t cells = cubes ? cellCount() : 0;
    // All indices are checked before any entry is written. Without a cube array cells is 0 and
    // every index is refused.
    for (int32_t i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= cells) return;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = indices[i];
        // Undoes index = (x * ny + y) * nz + z. With ny 4 and nz 5, index 47 gives x 2, y 1, z 2.
        const int32_t x = (index / nz) / ny, y = (index / nz) % ny, z = index % nz;
        // The list keeps pointers into the cube array, so it is usable only as long as that array
        // stays in place.
        gDrawnCubes.cube[i] = &cubes[index];
        gDrawnCubes.origin[i] =
            CVector(minimum.x + float(x) * cellSize.x, minimum.y + float(y) * cellSize.y,
                    minimum.z + float(z) * cellSize.z);
    }
    gDrawnCubes.count = count;
    gDrawnCubes.pvsValid = 1;
}

void CMorvexRaytrace::getPVS(int32_t& count, int32_t*& indices) const {
    if (!gDrawnCubes.pvsValid) GTFO("CMorvexRenderer::getPVS - PVS is not valid!");
    count = gDrawnCubes.count;
    if (count < 1) GTFO("CMorvexRaytrace::getPVS - no cubes rendered???");
    // The caller's array is resized here, so indices must be null or come from the same debug
    // allocator, and the caller goes on owning it.
    int32_t* resized =
        static_cast<int32_t*>(DEBUG_REALLOC(indices, sizeof(int32_t) * size_t(count)));
    if (!resized) GTFO("CMorvexRaytrace::getPVS - out of memory");
    indices = resized;
    // Each cube's linear index is its place in the cube array.
    const int64_t cells = cubes ? cellCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const CMorvexCube* cube = gDrawnCubes.cube[i];
        const int64_t index = cubes && cube >= cubes ? cube - cubes : -1;
        if (index < 0 || index >= cells) GTFO("CMorvexRenderer::savePVS - can't find drawn cube!");
        indices[i] = int32_t(index);
    }
}

void CMorvexRaytrace::drawCubeVoxels(const uint8_t* voxelBits, int32_t x, int32_t y, int32_t z) {
    const CVector base(minimum.x + float(x) * cellSize.x, minimum.y + float(y) * cellSize.y,
                       minimum.z + float(z) * cellSize.z);
    const CVector step(cellSize.x * 0.125f, cellSize.y * 0.125f, cellSize.z * 0.125f);
    for (int vz = 0; vz < 8; ++vz) {
        for (int vy = 0; vy < 8; ++vy) {
            // One byte holds a row of eight voxels along x, with y the next faster index and z the
            // slowest: byte 19 is the row at vz 2, vy 3.
            const uint8_t byte = voxelBits[vz * 8 + vy];
            if (byte == 0) continue;
            for (int vx = 0; vx < 8; ++vx)
                if (byte & kVoxelMask[vx])
                    drawVoxel(CVector(base.x + float(vx) * step.x, base.y + float(vy) * step.y,
                                      base.z + float(vz) * step.z));
        }
    }
}

void CMorvexRaytrace::drawVoxel(const CVector& corner) {
    const CVector high(corner.x + cellSize.x * 0.125f, corner.y + cellSize.y * 0.125f,
                       corner.z + cellSize.z * 0.125f);
    projectBox(corner, high);
    gRenderer->setLineColor(grimRand() & 0xFF);
    gRenderer->setScreenCulling(1);
    // The faces' corners in the other order, so that the winding test keeps the outsides.
    for (const SBoxFace& f : BOX_FACES) {
        int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE] = {};
        face[FACE_COUNT] = 4;
        facePlane(f, corner, high, face + FACE_NORMAL_A);
        // Corners are FACE_TEX_STRIDE words apart in a face for drawDepthFace, whereas the polygon
        // drawCube passes to isFaceVisible packs them one after another.
        for (int k = 0; k < 4; ++k) face[FACE_CORNERS + k * FACE_TEX_STRIDE] = f.corners[3 - k];
        gRenderer->drawDepthFace(face);
    }
    gRenderer->setScreenCulling(0);
}
