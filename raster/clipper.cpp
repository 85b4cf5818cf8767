// clipper.cpp - the three polygon clippers and the plane intersections.
#include "raster/clipper.h"

#include <algorithm>
#include <climits>

#include "foundation/gtfo.h"
#include "raster/hwdriver.h"
#include "raster/scanconvert.h"
#include "raster/spanfill.h"

// Shared result of all three clippers. The input is copied here from the vertex pool or from the
// pass buffers, so a caller must fill from it before clipping another polygon.
SVertex48 gClipVertices[CLIP_OUTPUT_SIZE];
int32_t gClipVertexCount = 0;

namespace {

constexpr int32_t NO_FAR_CLIP = INT32_MAX;
// Every pointer in a pass is either an input vertex or a pool record, and each pass emits an
// incoming pointer at most once, so 16 + 12 entries always suffice.
constexpr int PASS_SIZE = MAX_CLIP_VERTICES + CLIP_POOL_SIZE; // pointers a first-clipper pass holds

int32_t gFarClip = NO_FAR_CLIP;
SVertex48 gClipPool[CLIP_POOL_SIZE];
// Reset at the start of each clipFirst call. Pool records live only until then, which is why the
// survivors are copied to the output array.
int gClipPoolUsed = 0;
// Static and shared by both clippers, so their calls must not overlap.
SVertex48 gWork[2][CLIP_OUTPUT_SIZE];   // the RGB and second clippers' pass arrays

enum EPlane { eXPos, eXNeg, eYPos, eYNeg, eFar };
// The order in which the passes run; each pass works on the result of the one before.
constexpr EPlane SIDE_PLANES[4] = {eXPos, eXNeg, eYPos, eYNeg};

enum EAttributes { eAttrFirst, eAttrRGB, eAttrFlat };

// Subtracts as unsigned because signed overflow is undefined in C++, while unsigned arithmetic
// wraps.
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Signed distance to the plane, positive inside.
inline int64_t distance(const SVertex48& v, EPlane plane) {
    switch (plane) {
    case eXPos: return int64_t{v.z} - v.x;
    case eXNeg: return int64_t{v.z} + v.x;
    case eYPos: return int64_t{v.z} - v.y;
    case eYNeg: return int64_t{v.z} + v.y;
    default: return int64_t{gFarClip} - v.z;
    }
}

// Strictly inside: a vertex on the plane counts as outside.
inline bool isInside(const SVertex48& v, EPlane plane) { return distance(v, plane) > 0; }

// t = d(a) / (d(a) - d(b)) as a signed 1.31 fraction, saturated at both ends.
inline int32_t fraction(int64_t da, int64_t db) {
    const int64_t den = da - db;
    // These two tests also catch den = 0, so the division below never divides by zero.
    if (da >= den) return INT32_MAX;
    if (da <= -den) return INT32_MIN;
    // The distance can take 33 bits, so shifting it left by 31 could overflow 64 bits; hence the
    // 128-bit intermediate.
    return static_cast<int32_t>((static_cast<__int128>(da) << 31) / den);
}

// a + ((b - a) * t) >> 31, the difference and the sum wrapping at 32 bits.
inline int32_t lerp(int32_t a, int32_t b, int32_t t) {
    const int64_t step = (int64_t{wrapSub(b, a)} * t) >> 31;
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(step));
}

inline int32_t negate(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

void intersect(const SVertex48& a, const SVertex48& b, SVertex48* out, EPlane plane,
               EAttributes attributes) {
    const int32_t t = fraction(distance(a, plane), distance(b, plane));
    // The result is built in a local because out may be a or b, whose attributes are still read
    // below. Zeroing it also gives fields outside the chosen attribute set a defined value, such
    // as the shade of a flat polygon without MODE_GOURAUD.
    SVertex48 r{};
    switch (plane) {
    case eXPos:
    case eXNeg:
        r.z = lerp(a.z, b.z, t);
        // The clipped coordinate is copied from the interpolated z instead of being interpolated
        // itself, so rounding cannot move it off the plane.
        r.x = plane == eXPos ? r.z : negate(r.z);
        r.y = lerp(a.y, b.y, t);
        break;
    case eYPos:
    case eYNeg:
        r.z = lerp(a.z, b.z, t);
        r.y = plane == eYPos ? r.z : negate(r.z);
        r.x = lerp(a.x, b.x, t);
        break;
    case eFar:
        r.x = lerp(a.x, b.x, t);
        r.y = lerp(a.y, b.y, t);
        r.z = lerp(a.z, b.z, t);
        break;
    }
    if (attributes == eAttrFlat) {
        if (gRaster.modeWord & MODE_GOURAUD) r.shade = lerp(a.shade, b.shade, t);
    } else {
        r.u = lerp(a.u, b.u, t);
        r.v = lerp(a.v, b.v, t);
        r.shade = lerp(a.shade, b.shade, t);
        r.fog = lerp(a.fog, b.fog, t);
        if (attributes == eAttrRGB) {
            r.lightGreen = lerp(a.lightGreen, b.lightGreen, t);
            r.lightBlue = lerp(a.lightBlue, b.lightBlue, t);
        }
    }
    r.screenX = -1;
    *out = r;
}

// Puts each output vertex onto the pyramid: a vertex at or behind the eye becomes (0, 0, 1),
// any coordinate beyond a side plane is set onto it (rounding of the intersections can leave a
// coordinate a unit or two outside).
void clampClippedVertices(SVertex48* v, int n) {
    for (int i = 0; i < n; ++i) {
        SVertex48& p = v[i];
        // Must come before the clamps: they need z positive, so that -z is a valid lower bound not
        // above z.
        if (p.z <= 0) {
            p.x = 0;
            p.y = 0;
            p.z = 1;
            continue;
        }
        p.x = std::clamp(p.x, -p.z, p.z);
        p.y = std::clamp(p.y, -p.z, p.z);
    }
}

// Trivial reject of the first and RGB clippers: every vertex outside the same plane. Counts
// the vertices marked outside into outside.
bool triviallyRejected(int count, const int32_t* indices, int& outside) {
    outside = 0;
    uint32_t common = 0xFF;
    for (int i = 0; i < count; ++i) {
        const uint32_t word = static_cast<uint32_t>(gVertexPool[indices[i]].screenX);
        if (word & OUTCODE_OUTSIDE) ++outside;
        common &= word & 0xFF;
    }
    return outside == count && common != 0;
}

// Has to run before anything reads gVertexPool through the indices.
bool indicesValid(int count, const int32_t* indices) {
    for (int i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= GLOBAL_VERTEX_COUNT) return false;
    return true;
}

// The driver path of a polygon wholly inside the view: the screen winding test (fan triangles
// from vertex 0), the statistic, the driver's second polygon call.
void sendToDriver(int count, const int32_t* indices) {
    const SVertex48* pool[MAX_SCAN_VERTICES];
    const int n = std::min(count, MAX_SCAN_VERTICES);
    for (int i = 0; i < n; ++i) pool[i] = &gVertexPool[indices[i]];
    if (gRaster.screenCullingState != 0 && n >= 3) {
        bool any = false;
        // One clockwise triangle in the fan is enough to keep the polygon; it is dropped only when
        // none is.
        for (int i = 1; i + 1 < n && !any; ++i) any = isClockwise(*pool[0], *pool[i], *pool[i + 1]);
        if (!any) return;
    }
    // Counts triangles, not polygons: a five-sided polygon adds 3.
    gPolygonsDrawn += uint32_t(count - 2);
    rendererDrawPolygon2(pool, n, gRaster.modeWord);
}

void copyInside(int count, const int32_t* indices) {
    for (int i = 0; i < count; ++i) gClipVertices[i] = gVertexPool[indices[i]];
    gClipVertexCount = count;
}

// The far pass of the first clipper over the output array, through a temporary copy. False
// when the result would not fit the output array.
bool clipFarPlane() {
    // The pass writes to gClipVertices while reading its input, so it reads from a copy. Otherwise
    // an edge that emits two vertices could overwrite one not yet visited.
    SVertex48 copy[CLIP_OUTPUT_SIZE];
    const int n = gClipVertexCount;
    std::copy(gClipVertices, gClipVertices + n, copy);
    int m = 0;
    const SVertex48* p = &copy[n - 1];
    for (int i = 0; i < n; ++i) {
        const SVertex48* c = &copy[i];
        const bool pin = isInside(*p, eFar), cin = isInside(*c, eFar);
        // An edge emits its start if that is inside, plus one intersection if it crosses the
        // plane: 2 when leaving, 1 when entering or staying inside, 0 when staying outside.
        const int needed = (pin ? 1 : 0) + (pin != cin ? 1 : 0);
        if (m + needed > CLIP_OUTPUT_SIZE) return false;
        if (pin) gClipVertices[m++] = *p;
        if (pin && !cin) intersect(*p, *c, &gClipVertices[m++], eFar, eAttrFirst);
        if (!pin && cin) intersect(*c, *p, &gClipVertices[m++], eFar, eAttrFirst);
        p = c;
    }
    gClipVertexCount = m;
    return true;
}

// Pointer-based passes of the first clipper; new vertices come from the 12-record pool.
int clipFirst(int count, const int32_t* indices) {
    if (count > MAX_CLIP_VERTICES || count < 0) GTFO("Too many poly verticies : %d", count);
    gClipPoolUsed = 0;
    const SVertex48* buffers[2][PASS_SIZE];
    const SVertex48** in = buffers[0];
    const SVertex48** out = buffers[1];
    for (int i = 0; i < count; ++i) in[i] = &gVertexPool[indices[i]];
    int n = count;
    for (EPlane plane : SIDE_PLANES) {
        int m = 0;
        const SVertex48* p = in[n - 1];
        for (int i = 0; i < n; ++i) {
            const SVertex48* c = in[i];
            const bool pin = isInside(*p, plane), cin = isInside(*c, plane);
            if (pin) out[m++] = p;
            if (pin != cin) {
                SVertex48* v = allocClipVertex();
                // The inside vertex goes first in both directions. Fraction and rounding then
                // start from the same end, so an edge shared by two polygons is cut at the same
                // point whichever way each one traverses it.
                if (pin)
                    intersect(*p, *c, v, plane, eAttrFirst);
                else
                    intersect(*c, *p, v, plane, eAttrFirst);
                out[m++] = v;
            }
            p = c;
        }
        // Fewer than three vertices enclose no area. Only the count is set here; the output array
        // keeps its earlier contents.
        if (m <= 2) {
            gClipVertexCount = m;
            return 1;
        }
        std::swap(in, out);
        n = m;
    }
    for (int i = 0; i < n; ++i) gClipVertices[i] = *in[i];
    gClipVertexCount = n;
    if (gFarClip != NO_FAR_CLIP) {
        int32_t zmax = INT32_MIN;
        for (int i = 0; i < n; ++i) zmax = std::max(zmax, gClipVertices[i].z);
        // The far pass is skipped when every vertex is nearer than the far plane. The comparison
        // includes equality because a vertex on the plane counts as outside.
        if (zmax >= gFarClip && !clipFarPlane()) {
            gClipVertexCount = 0;
            return 1;
        }
    }
    // The far pass may have removed vertices, even all of them, so the count is tested again.
    if (gClipVertexCount < 3) return 1;
    clampClippedVertices(gClipVertices, gClipVertexCount);
    return 0;
}

// Copy-based passes of the RGB and second clippers. Returns the surviving count, or -1 when a
// pass would need more records than the work arrays hold.
int clipByCopy(int count, const int32_t* indices, EAttributes attributes) {
    SVertex48* in = gWork[0];
    SVertex48* out = gWork[1];
    for (int i = 0; i < count; ++i) in[i] = gVertexPool[indices[i]];
    int n = count;
    for (EPlane plane : SIDE_PLANES) {
        int m = 0;
        const SVertex48* p = &in[n - 1];
        for (int i = 0; i < n; ++i) {
            const SVertex48* c = &in[i];
            const bool pin = isInside(*p, plane), cin = isInside(*c, plane);
            const int needed = (pin ? 1 : 0) + (pin != cin ? 1 : 0);
            if (m + needed > CLIP_OUTPUT_SIZE) return -1;
            if (pin) out[m++] = *p;
            if (pin && !cin) intersect(*p, *c, &out[m++], plane, attributes);
            if (!pin && cin) intersect(*c, *p, &out[m++], plane, attributes);
            p = c;
        }
        if (m <= 2) {
            std::copy(out, out + m, gClipVertices);
            return m;
        }
        std::swap(in, out);
        n = m;
    }
    std::copy(in, in + n, gClipVertices);
    clampClippedVertices(gClipVertices, n);
    return n;
}

} // namespace

SVertex48* allocClipVertex() {
    if (gClipPoolUsed >= CLIP_POOL_SIZE) GTFO("Ran out of clipped verts!");
    return &gClipPool[gClipPoolUsed++];
}

// Since 0 is stored as INT32_MAX, getFarClip returns INT32_MAX, not 0, when no far plane is set.
void setFarClip(int32_t z) { gFarClip = z == 0 ? NO_FAR_CLIP : z; }
int32_t getFarClip() { return gFarClip; }

// Only polygons that need cutting are held to 16 vertices; one wholly inside may have up to the 32
// the output array takes. In shadow mode the polygon stays in software even while the driver is
// active.
int clipPolygon(int count, const int32_t* indices) {
    if (count < 0) GTFO("Too many poly verticies : %d", count);
    if (!indicesValid(count, indices)) {
        gClipVertexCount = 0;
        return 1;
    }
    int outside = 0;
    if (triviallyRejected(count, indices, outside)) {
        gClipVertexCount = 0;
        return 1;
    }
    if (outside == 0) {
        if (gRendererActive && !gRaster.shadowModeFlag) {
            sendToDriver(count, indices);
            return 1;
        }
        // Guards the copy into the 32-record output array.
        if (count > CLIP_OUTPUT_SIZE) GTFO("Too many poly verticies : %d", count);
        copyInside(count, indices);
        return 0;
    }
    return clipFirst(count, indices);
}

int clipPolygonRGB(int count, const int32_t* indices) {
    if (count < 0 || count > MAX_CLIP_VERTICES || !indicesValid(count, indices)) {
        gClipVertexCount = 0;
        return 1;
    }
    int outside = 0;
    if (triviallyRejected(count, indices, outside)) {
        gClipVertexCount = 0;
        return 1;
    }
    if (outside == 0) {
        if (gRendererActive) {
            sendToDriver(count, indices);
            return 1;
        }
        copyInside(count, indices);
        return 0;
    }
    const int n = clipByCopy(count, indices, eAttrRGB);
    // Turns the -1 of an overflowing pass into an empty polygon.
    gClipVertexCount = std::max(n, 0);
    return gClipVertexCount >= 3 ? 0 : 1;
}

// Reports only through gClipVertexCount, which is set on every path. It never sends a polygon to
// the driver.
void clipPolygonFlat(int count, const int32_t* indices) {
    if (count < 0 || count > MAX_CLIP_VERTICES || !indicesValid(count, indices)) {
        gClipVertexCount = 0;
        return;
    }
    bool anyOutside = false;
    for (int i = 0; i < count; ++i)
        anyOutside |=
            (static_cast<uint32_t>(gVertexPool[indices[i]].screenX) & OUTCODE_OUTSIDE) != 0;
    if (!anyOutside) {
        copyInside(count, indices);
        return;
    }
    gClipVertexCount = std::max(clipByCopy(count, indices, eAttrFlat), 0);
}

void clipAndFillPolygon(int count, const int32_t* indices) {
    if (!gRaster.clippingFlag) {
        fillPolygonIndexed(indices, count);
        return;
    }
    // The count is tested as well because a polygon wholly inside returns 0 whatever its size,
    // even with one or two vertices. After a driver call the result is 1, so a leftover count is
    // never used.
    if (clipPolygon(count, indices) == 0 && gClipVertexCount >= 3)
        fillClippedPolygon(gClipVertices, gClipVertexCount);
}

void clipAndFillPolygonZ(int count, const int32_t* indices) {
    if (!gRaster.clippingFlag) {
        fillPolygonIndexedRGB(indices, count);
        return;
    }
    if (clipPolygonRGB(count, indices) == 0 && gClipVertexCount >= 3)
        fillClippedPolygonRGB(gClipVertices, gClipVertexCount);
}

// Each expansion binds intersect to one plane and attribute set. The argument order matters: the
// fraction is measured from the inside vertex.
#define GRIM_CLIP_FAMILY(name, plane, attributes)                                               \
    void name(const SVertex48& inside, const SVertex48& outside, SVertex48* out) {              \
        intersect(inside, outside, out, plane, attributes);                                     \
    }
GRIM_CLIP_FAMILY(clipToPlaneXPos, eXPos, eAttrFirst)
GRIM_CLIP_FAMILY(clipToPlaneXNeg, eXNeg, eAttrFirst)
GRIM_CLIP_FAMILY(clipToPlaneYPos, eYPos, eAttrFirst)
GRIM_CLIP_FAMILY(clipToPlaneYNeg, eYNeg, eAttrFirst)
GRIM_CLIP_FAMILY(clipToPlaneFar, eFar, eAttrFirst)
GRIM_CLIP_FAMILY(clipToPlaneXPosRGB, eXPos, eAttrRGB)
GRIM_CLIP_FAMILY(clipToPlaneXNegRGB, eXNeg, eAttrRGB)
GRIM_CLIP_FAMILY(clipToPlaneYPosRGB, eYPos, eAttrRGB)
GRIM_CLIP_FAMILY(clipToPlaneYNegRGB, eYNeg, eAttrRGB)
GRIM_CLIP_FAMILY(clipToPlaneXPosFlat, eXPos, eAttrFlat)
GRIM_CLIP_FAMILY(clipToPlaneXNegFlat, eXNeg, eAttrFlat)
GRIM_CLIP_FAMILY(clipToPlaneYPosFlat, eYPos, eAttrFlat)
GRIM_CLIP_FAMILY(clipToPlaneYNegFlat, eYNeg, eAttrFlat)
#undef GRIM_CLIP_FAMILY
