// composite.cpp - the lighting composite: module buffers and tables, the pixel geometry and the
// edge list of a camera view, precomputed static lights, the light buffer's frame, the volume
// rasterisation shared by moving lights and point lights, and the composite into the screen.
#include "scene/composite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/crandom.h"
#include "foundation/gtfo.h"
#include "raster/hwdriver.h"
#include "raster/screen.h"
#include "scene/fog.h"
#include "scene/light.h"
#include "scene/pixelroutines.h"
#include "scene/pointlight.h"

// Lights a camera's backdrop at reduced resolution and writes the result to the screen. Once per
// view, buildPixelGeometry turns the depth rows and the normal-coded frame buffer into world
// points, and precomputeLight projects those points into each static light. In each frame
// clearLightBuffer lays down the ambient level, the light functions add to gLightBuffer, and
// compositeLighting smooths the sum and merges it with backdrop and fog. The state is held in
// module arrays shared by all cameras, so they describe one view at a time and must be rebuilt
// when the view changes. Rows are LIGHT_BUFFER_WIDTH apart even when the camera's light buffer is
// narrower.
uint8_t gLightBuffer[LIGHT_BUFFER_SIZE + 16];
uint8_t gSmoothedLight[LIGHT_BUFFER_SIZE + 16];
SPixelGeometry gPixelGeometry[LIGHT_BUFFER_SIZE];
int32_t gRecordedDepth[LIGHT_BUFFER_SIZE];
// First and last light column touched in each row, both inclusive; a row is empty when first is
// greater than last.
int32_t gVolumeFirst[LIGHT_BUFFER_HEIGHT];
int32_t gVolumeLast[LIGHT_BUFFER_HEIGHT];
// Ordered by row and then by column, because compositeLighting walks it with a single forward
// cursor.
SEdgeEntry gEdgeList[MAX_EDGE_ENTRIES];
int32_t gEdgeCount = 0;
int32_t gPoolIndex = 0;
SPointLightCacheEntry gPointLightCache[POINT_LIGHT_CACHE_SIZE];
int32_t gPointLightCacheCount = 0;
uint8_t gLightMultiply[64 * 64];
uint32_t gGammaTable[256];
uint8_t gRandomTable[256];

namespace {

// The pool of precomputed lights: three buffers per light.
struct SPoolEntry {
    // Depth of the pixel's point seen from the light (24.8), already lowered by the bias; 0 marks
    // an unlit pixel.
    int32_t depth[LIGHT_BUFFER_SIZE];
    // Index into the light's depth image plus 1, so that 0 can mean no texel.
    int32_t texel[LIGHT_BUFFER_SIZE];
    int32_t filter[LIGHT_BUFFER_SIZE];
};
// Lights keep bare pointers into this pool, so setting gPoolIndex back to 0 lets the next light
// overwrite buffers that an earlier light still points to.
SPoolEntry sPool[MAX_PRECOMPUTED_LIGHTS];

// The camera whose view a light volume is being rasterised in.
const CMorvexCamera* sVolumeCamera = nullptr;

int32_t shiftOfScale(int32_t scale) { return scale >= 4 ? 2 : scale >= 2 ? 1 : 0; }

// The light's depth texel of a projection (16.16 x, y, 24.8 z) seen from light-buffer pixel
// (column, row), dithered by a quarter or half texel; its index + 1, or 0 when it lies outside
// the light's image (its circle, for a round light). The texel's mask bit is set.
int32_t texelOfProjection(CMorvexLight& light, const int32_t p[3], int32_t column, int32_t row) {
    // projectThroughSlot gives (0, 0, 0) for a point outside the light's view, so a depth of 0 or
    // less ends here.
    if (p[2] <= 0 || !light.depthImage) return 0;
    // The offset depends on the parity of column and row: 0, 0.25, 0.5 or 0.75 texel, added to x
    // and y alike. Neighbouring pixels therefore round to different texels, which breaks up hard
    // steps along shadow edges.
    const int32_t offset = ((row & 1) ? 0x8000 : 0) + ((column & 1) ? 0x4000 : 0);
    const int32_t tc = (p[0] + offset) >> 16, tr = (p[1] + offset) >> 16;
    const int32_t w = light.depthWidth, h = light.depthHeight;
    if (tc < 0 || tc >= w || tr < 0 || tr >= h) return 0;
    if (light.round) {
        // Distances count outwards from the line between the two middle texels, so both halves
        // match. In an 8 x 8 image, texel (0, 0) gives qx = qy = 3 and 18 > 16, outside; texel (0,
        // 4) gives 3 and 0, and 9 is inside.
        const int32_t cx = w / 2, cy = h / 2;
        const int64_t qx = tc >= cx ? tc - cx : cx - 1 - tc;
        const int64_t qy = tr >= cy ? tr - cy : cy - 1 - tr;
        if (qx * qx + qy * qy > int64_t(w) * h / 4) return 0;
    }
    light.setMaskBit(tc, tr);
    return tr * w + tc + 1;
}

// Maps a projected point to a kernel index. The unsigned shift and the mask wrap coordinates
// instead of clamping them. One mask serves both axes, so the index can pass the end of a kernel
// with fewer rows; addLightToBuffer checks it against the kernel size.
int32_t filterIndexOf(const CMorvexLight& light, int32_t x, int32_t y) {
    const int32_t column = int32_t(uint32_t(x) >> light.shiftX) & light.filterMask;
    const int32_t row = int32_t(uint32_t(y) >> light.shiftY) & light.filterMask;
    return column + (row << light.filterLog2Width);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

void buildGammaTable(int32_t gamma) {
    // Gamma is 16.16, so 65536 is 1.0. With 131072 (2.0), entry 128 becomes 255 x (128 / 255)^2 =
    // 64.25, stored as 64 in all four bytes: 0x40404040.
    const double g = double(gamma) / 65536.0;
    for (int i = 0; i < 256; ++i) {
        double power;
        if (i == 0)
            power = g > 0.0 ? 0.0 : g == 0.0 ? 1.0 : HUGE_VAL; // 0^g
        else
            power = std::exp(g * std::log(double(i) / 255.0));
        double v = 255.0 * power;
        // Written as a negated comparison so that a NaN also becomes 0; infinity is caught by the
        // upper limit.
        if (!(v >= 0.0)) v = 0.0;
        if (v > 255.0) v = 255.0;
        gGammaTable[i] = uint32_t(int32_t(v)) * 0x01010101u;
    }
    // The renderer's fog colour is looked up through this table, so it has to be set again
    // whenever the table changes.
    setRendererFogColor(int(gGammaTable[gFogColorIndex[0] & 255] & 255),
                        int(gGammaTable[gFogColorIndex[1] & 255] & 255),
                        int(gGammaTable[gFogColorIndex[2] & 255] & 255));
}

// Row i holds the levels 0..63 scaled by i / 64, rounded down. Even 63 x 63 gives 62, so a product
// never exceeds the 0..63 range.
void buildLightMultiplyTable() {
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) gLightMultiply[i * 64 + j] = uint8_t(i * j / 64);
}

void fillRandomTable() {
    for (uint8_t& b : gRandomTable) b = uint8_t(grimRand() & 255);
}

// ---------------------------------------------------------------------------------------------
// Pixel geometry and the edge list
// ---------------------------------------------------------------------------------------------

void CMorvexCamera::buildPixelGeometry() {
    // The loops below start at row 1 and column 1 and stop at the camera's light size. Entries
    // they don't reach must read as nothing drawn, or they would keep points of the previous view.
    for (SPixelGeometry& g : gPixelGeometry)
        g = SPixelGeometry{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, DEPTH_NOTHING};
    const int32_t s = lightScale;
    int32_t greatest = 0;
    for (int32_t r = 1; r < lightHeight; ++r) {
        for (int32_t c = 1; c < lightWidth; ++c) {
            SPixelGeometry& g = gPixelGeometry[r * LIGHT_BUFFER_WIDTH + c];
            int32_t screen[3];
            getScreenPoint(c * s, r * s, screen);
            // Empty pixels are left out, as their depth of 2147483647 would otherwise become the
            // far distance.
            if (screen[2] != DEPTH_NOTHING) greatest = std::max(greatest, screen[2]);
            g.depth = screen[2];
            unproject(screen, g.seen);
            // The frame buffer must still hold the coded normals here, not the backdrop: the top
            // byte is the view slot, and the lower three are the signed x, y and z of the normal.
            const uint32_t pixel = frameBuffer[size_t(r * s) * size_t(width) + size_t(c * s)];
            const int slot = int(pixel >> 24);
            // A pixel seen in a mirror has two points: seen lies straight along the camera's view,
            // while lit is taken back through the mirror's slot. Lights are projected onto lit;
            // without a slot the two are equal.
            if (slot != 0)
                unprojectThroughSlot(screen, slot, g.lit);
            else
                std::memcpy(g.lit, g.seen, sizeof g.lit);
            // Each byte is read as signed: 0x7F gives 1.0 and 0x81 gives -1.0.
            g.normal[0] = float(int8_t(pixel >> 16)) / 127.0f;
            g.normal[1] = float(int8_t(pixel >> 8)) / 127.0f;
            g.normal[2] = float(int8_t(pixel)) / 127.0f;
        }
    }
    farDistance = float(greatest) * (1.0f / 256.0f);
    // Has to follow the loops above, because the fog is computed from the finished pixel geometry.
    writeFogFile();
    // Precomputed lights and cached point lights belong to the old geometry. These resets stand
    // before the early return so that smaller cameras also start with an empty edge list.
    gPoolIndex = 0;
    gPointLightCacheCount = 0;
    gEdgeCount = 0;
    if (height < CAMERA_MAX_HEIGHT) return;
    // Pixels between the light grid whose depth differs from their light pixel's take the light
    // of the neighbour nearest in depth.
    static const int32_t steps[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                        {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    const int32_t shift = shiftOfScale(s);
    // The margins keep all eight neighbours of a light pixel inside the grid. When the list is
    // full the scan stops, and the rows below go without edge correction.
    for (int32_t y = s; y < height - s && gEdgeCount < MAX_EDGE_ENTRIES; ++y) {
        for (int32_t x = s; x < width - 2 * s && gEdgeCount < MAX_EDGE_ENTRIES; ++x) {
            // Pixels with both coordinates even are skipped; at light scale 2 these are the very
            // samples that the light pixels were built from.
            if (((x | y) & 1) == 0) continue;
            const int64_t d = depthOfZValue(gScreen.zRowTable[y][x]);
            const int32_t at = (y >> shift) * LIGHT_BUFFER_WIDTH + (x >> shift);
            // A difference of up to 1024, or 4 world units in 24.8, counts as the same surface and
            // keeps its own light pixel.
            if (std::llabs(d - gPixelGeometry[at].depth) < 1025) continue;
            int best = 0;
            int64_t bestDifference = INT64_MAX;
            for (int k = 0; k < 8; ++k) {
                const int32_t n = at + steps[k][1] * LIGHT_BUFFER_WIDTH + steps[k][0];
                const int64_t difference = std::llabs(d - gPixelGeometry[n].depth);
                // On a tie the earlier entry of steps wins, beginning with the pixel above. The
                // light pixel itself is not a candidate.
                if (difference < bestDifference) {
                    bestDifference = difference;
                    best = k;
                }
            }
            gEdgeList[gEdgeCount++] = {x, y, steps[best][1] * LIGHT_BUFFER_WIDTH + steps[best][0]};
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Static lights
// ---------------------------------------------------------------------------------------------

void CMorvexCamera::precomputeLight(CMorvexLight& light, const SDirtyRect* footprint) {
    // A light with this filter gets twice the depth bias, 1 world unit instead of 0.5, and also
    // skips the test of the surface normal below.
    const bool movie = std::strcmp(light.filterName, "movscrn.raw") == 0;
    const int32_t bias = movie ? 256 : 128;
    // A call without a footprint starts the pool afresh, whereas a call with one adds a light to
    // those already there. This holds even on cameras under 480 lines, where the footprint does
    // not limit the area.
    if (!footprint) {
        gPoolIndex = 0;
        gPointLightCacheCount = 0;
    }
    if (gPoolIndex >= MAX_PRECOMPUTED_LIGHTS)
        GTFO("CMorvexCamera::precomputeLight - Too many lights visible from camera %s", name);
    SPoolEntry& pool = sPool[gPoolIndex++];
    light.precomputedDepth = pool.depth;
    light.precomputedTexel = pool.texel;
    light.precomputedFilter = pool.filter;
    // texelOfProjection sets a bit for each texel it returns, so after the loops the mask holds
    // just the texels that this view uses.
    if (light.mask)
        std::memset(light.mask, 0, size_t(light.maskStride()) * size_t(light.depthHeight));
    const bool limited = footprint && height >= CAMERA_MAX_HEIGHT;
    const CVector forward = light.orientation.column(2);
    std::memset(pool.depth, 0, sizeof pool.depth);
    std::memset(pool.texel, 0, sizeof pool.texel);
    std::memset(pool.filter, 0, sizeof pool.filter);
    // Runs over every row of the buffer, not only the camera's, so that rows outside the area or
    // footprint get an empty span instead of keeping an old one.
    for (int32_t r = 0; r < LIGHT_BUFFER_HEIGHT; ++r) {
        int32_t first = NO_LIT_COLUMN, last = 0;
        const bool rowInside = r >= 1 && r < lightHeight - 2 &&
                               (!limited || (r >= footprint->y0 && r <= footprint->y1));
        for (int32_t c = 1; rowInside && c < lightWidth - 2; ++c) {
            if (limited && (c < footprint->x0 || c > footprint->x1)) continue;
            const int32_t at = r * LIGHT_BUFFER_WIDTH + c;
            const SPixelGeometry& g = gPixelGeometry[at];
            if (g.depth == DEPTH_NOTHING) continue;
            // Drops pixels whose coded normal has a negative dot product with the light's forward
            // axis. A product of exactly 0 passes, and so does a pixel without a normal (0, 0, 0).
            if (!movie &&
                g.normal[0] * forward.x + g.normal[1] * forward.y + g.normal[2] * forward.z < 0.0f)
                continue;
            int32_t p[3];
            light.projectThroughSlot(0, g.lit, p);
            if (p[2] <= 0) continue;
            const int32_t texel = texelOfProjection(light, p, c, r);
            if (texel == 0) continue;
            // Lowering the depth keeps a surface from shadowing itself through rounding. A point
            // at 2560 (10 units) is stored as 2432, so a depth image value of 2500 still lights
            // it.
            pool.depth[at] = p[2] - bias;
            pool.texel[at] = texel;
            pool.filter[at] = filterIndexOf(light, p[0], p[1]);
            first = std::min(first, c);
            last = std::max(last, c);
        }
        light.firstLitColumn[r] = first;
        light.lastLitColumn[r] = first == NO_LIT_COLUMN ? 0 : last;
    }
}

void CMorvexCamera::addLightToBuffer(const CMorvexLight& light) {
    // Does nothing until precomputeLight has given the light its buffers. The depth image is read
    // anew on each call, so changes in it show without precomputing again.
    if (!light.precomputedDepth || !light.depthImage || !light.filterKernel) return;
    const int32_t kernelSize = light.filterWidth * light.filterHeight;
    const uint16_t* image = light.depthImage;
    const uint8_t* kernel = light.filterKernel;
    for (int32_t r = 0; r < lightHeight; ++r) {
        const int32_t first = std::max(light.firstLitColumn[r], 0);
        const int32_t last = std::min(light.lastLitColumn[r], LIGHT_BUFFER_WIDTH - 1);
        const int32_t* depth = light.precomputedDepth + r * LIGHT_BUFFER_WIDTH;
        const int32_t* texel = light.precomputedTexel + r * LIGHT_BUFFER_WIDTH;
        const int32_t* filter = light.precomputedFilter + r * LIGHT_BUFFER_WIDTH;
        uint8_t* out = gLightBuffer + r * LIGHT_BUFFER_WIDTH;
        for (int32_t c = first; c <= last; ++c) {
            // Without branches on the (often mixed) pass and fail: an unlit pixel (texel 0)
            // reads texel 0 and adds nothing.
            const int32_t d = depth[c], t = texel[c], f = filter[c];
            // The unsigned comparison rejects negative and too large indices in one step; the mask
            // further down then turns such an index into 0, which keeps the read inside the
            // kernel.
            const uint32_t inKernel = uint32_t(uint32_t(f) < uint32_t(kernelSize));
            const uint32_t passes = uint32_t(d != 0) & uint32_t(t != 0) &
                                    uint32_t(int32_t(image[t - (t != 0)]) >= d) & inKernel;
            // 0 - passes is all ones or all zeros, so the kernel value is added whole or not at
            // all. The sum stops at 255: 200 + 80 stores 255.
            const uint32_t sum = out[c] + (kernel[f & -int32_t(inKernel)] & (0u - passes));
            out[c] = uint8_t(sum > 255 ? 255 : sum);
        }
    }
}

int CMorvexCamera::isLightVisible(const CMorvexLight& light) const {
    if (!light.precomputedDepth || !light.depthImage) return 0;
    int32_t count = 0;
    for (int32_t r = 0; r < lightHeight; ++r) {
        // Spans run from the first to the last lit column and may have unlit gaps, hence the tests
        // for 0 inside.
        for (int32_t c = light.firstLitColumn[r]; c <= light.lastLitColumn[r]; ++c) {
            const int32_t at = r * LIGHT_BUFFER_WIDTH + c;
            const int32_t d = light.precomputedDepth[at];
            const int32_t texel = light.precomputedTexel[at];
            // Stricter than addLightToBuffer: a pixel whose depth equals the image value is lit
            // there but not counted here.
            if (d != 0 && texel != 0 && d < int32_t(light.depthImage[texel - 1])) ++count;
        }
        // Tested after each row so that a large light ends the scan early; exactly 768 pixels are
        // not enough.
        if (count > 768) return 1;
    }
    return 0;
}

SDirtyRect CMorvexCamera::getLightBounds(const CMorvexLight& light) const {
    // Starts inverted, so the first row with a span sets all four bounds.
    SDirtyRect box = {NO_LIT_COLUMN, 0, NO_LIT_COLUMN, 0};
    for (int32_t r = 0; r < lightHeight; ++r) {
        if (light.firstLitColumn[r] > light.lastLitColumn[r]) continue;
        box.x0 = std::min(box.x0, light.firstLitColumn[r]);
        box.x1 = std::max(box.x1, light.lastLitColumn[r]);
        box.y0 = std::min(box.y0, r);
        box.y1 = std::max(box.y1, r);
    }
    return box;
}

// ---------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------

void CMorvexCamera::clearLightBuffer() {
    // Brings ambient 0..65535 to the light levels 0..63: 32768 gives 32. Clearing has to come
    // before any light is added in the frame.
    std::memset(gLightBuffer, ambient / 1024, LIGHT_BUFFER_SIZE);
    // A full set of fog frames is blended anew on each call. Otherwise only the first frame is
    // used, and it is copied just once after a change.
    if (gFogImages.frameCount == FOG_MAX_FRAMES) {
        blendFogFrames(gFogImages.frame, gFogImages.phase);
    } else if (gFogImages.changed) {
        std::memcpy(gFogImages.current, gFogImages.frames[0], FOG_FRAME_BYTES);
        gFogImages.changed = 0;
    }
}

void CMorvexCamera::resetLightGrid(uint32_t value) {
    if (frameBuffer) std::fill(frameBuffer, frameBuffer + size_t(width) * size_t(height), value);
    std::memset(gFogImages.current, 0, FOG_FRAME_BYTES);
    // Cleared along with the current image, so that a later copy of the first frame in
    // clearLightBuffer doesn't bring the old fog back.
    std::memset(gFogImages.frames[0], 0, FOG_FRAME_BYTES);
}

void CMorvexCamera::compositeLighting() {
    // Software play on a screen taller than 480 lines composites through the hold buffer; when
    // it cannot be locked the program stops below. CGame::setGameRes must therefore keep
    // software play at 480 lines or fewer when a wanted hardware driver fails to start, so
    // that falling back to software never reaches this stop.
    const bool tall = gScreen.height > CAMERA_MAX_HEIGHT;
    if (tall) {
        if (!rendererLockHoldBuffer())
            GTFO("Unable to lock hold buffer.   Please set 640x480 as your resolution.");
    } else {
        lockRendererFrame();
    }
    advanceFog();
    // The smoothed light: rows 1 .. light height - 2; the first and last row stay 0.
    std::memset(gSmoothedLight, 0, LIGHT_BUFFER_WIDTH);
    for (int32_t r = 1; r < lightHeight - 1; ++r)
        smoothLightRow(gSmoothedLight + r * LIGHT_BUFFER_WIDTH,
                       gLightBuffer + r * LIGHT_BUFFER_WIDTH, lightWidth);
    if (lightHeight > 1)
        std::memset(gSmoothedLight + (lightHeight - 1) * LIGHT_BUFFER_WIDTH, 0, LIGHT_BUFFER_WIDTH);
    setScreenFogColor();
    const int32_t shift = shiftOfScale(lightScale);
    const int32_t bytes = gScreen.bitsPerPixel / 8;
    // The shake moves the picture right by dx and up by dy. With dx = 1 on a 640-column screen and
    // camera, count is 639 and the last picture column falls away.
    const int32_t dx = gCameraShake.offsetX, dy = gCameraShake.offsetY;
    // The shaken rows keep to the screen.
    const int32_t count = std::min(width, gScreen.width - dx);
    int32_t e = 0;
    // The first and last picture rows are never drawn. Without a frame buffer nothing is
    // composited, but the lock and unlock still pair up.
    for (int32_t j = 1; j < height - 1 && frameBuffer; ++j) {
        const CompositeRow routine = compositeRowFor(gScreen.bitsPerPixel, lightScale, j);
        const int32_t screenRow = j - dy;
        if (!routine || screenRow < 0 || screenRow >= gScreen.height || count <= 0) continue;
        uint8_t* destination = gScreen.rowTable[screenRow] + size_t(dx) * size_t(bytes);
        const uint32_t* background = frameBuffer + size_t(j) * size_t(width);
        const int32_t lightRow = (j >> shift) * LIGHT_BUFFER_WIDTH;
        routine(destination, background, gSmoothedLight + lightRow, gFogImages.current + lightRow,
                count);
        while (e < gEdgeCount && gEdgeList[e].row < j) ++e;
        // Runs after the row routine because it overwrites single pixels of that row. Entries of
        // rows skipped by the continue above are passed over by the loop before this one.
        for (; e < gEdgeCount && gEdgeList[e].row == j; ++e) {
            const SEdgeEntry& entry = gEdgeList[e];
            if (entry.column >= count) continue;
            // Light and fog come from the neighbour chosen in buildPixelGeometry, the colour from
            // the pixel itself. At scale 2, pixel (101, 51) lies in light column 50 of row 25; an
            // offset of 1 takes column 51 instead.
            const int32_t at = lightRow + (entry.column >> shift) + entry.offset;
            if (bytes == 4)
                reinterpret_cast<uint32_t*>(destination)[entry.column] = compositePixel32(
                    background[entry.column], gSmoothedLight[at], gFogImages.current[at]);
            else
                reinterpret_cast<uint16_t*>(destination)[entry.column] = compositePixel16(
                    background[entry.column], gSmoothedLight[at], gFogImages.current[at]);
        }
    }
    // The composite was written into the driver's frame: the unlock keeps the frame marked as
    // drawn into (flag 0), so the next present shows it instead of copying the software rows
    // over it.
    if (tall)
        rendererUnlockHoldBuffer();
    else
        unlockRendererFrame(0);
    if (gRendererActive) rendererBeginScene();
}

// ---------------------------------------------------------------------------------------------
// Rasterised light volumes
// ---------------------------------------------------------------------------------------------

void resetVolume(const CMorvexCamera& camera) {
    // recordVolumeSpan takes no camera argument, so the camera is remembered here and must outlive
    // the rasterisation.
    sVolumeCamera = &camera;
    for (int32_t r = 0; r < LIGHT_BUFFER_HEIGHT; ++r) {
        // An empty span, from which the minimum and maximum in recordVolumeSpan can grow.
        gVolumeFirst[r] = camera.lightWidth;
        gVolumeLast[r] = -1;
    }
    std::memset(gRecordedDepth, 0, sizeof gRecordedDepth);
}

void recordVolumeEverywhere() {
    if (!sVolumeCamera) return;
    const CMorvexCamera& camera = *sVolumeCamera;
    // The whole buffer is filled, but the spans below confine its use to the camera's light area.
    std::fill(gRecordedDepth, gRecordedDepth + LIGHT_BUFFER_SIZE, VOLUME_EVERYWHERE);
    for (int32_t r = 0; r < LIGHT_BUFFER_HEIGHT; ++r) {
        gVolumeFirst[r] = 0;
        gVolumeLast[r] = r < camera.lightHeight ? camera.lightWidth - 1 : -1;
    }
}

bool gridSpanOf(const CMorvexCamera& camera, int32_t row, const SEdge* a, const SEdge* b,
                SGridSpan& out) {
    const int32_t scale = camera.lightScale, shift = shiftOfScale(scale);
    // Only camera rows that fall on the light grid count: at scale 2, row 50 becomes light row 25
    // and row 51 is rejected. The mask works because the scale is a power of two.
    if (row < 0 || (row & (scale - 1)) != 0 || (row >> shift) >= camera.lightHeight) return false;
    out.left = uint32_t(a->x) <= uint32_t(b->x) ? a : b;
    out.right = out.left == a ? b : a;
    out.xl = out.left->x >> 16;
    // The right edge is exclusive, so n is the number of camera pixels in the span.
    out.n = (out.right->x >> 16) - out.xl;
    if (out.n <= 0) return false;
    out.row = row;
    out.lightRow = row >> shift;
    out.shift = shift;
    // Rounds the start up and the end down to columns on the light grid. At scale 2, pixels 5 to 8
    // give light columns 3 and 4 (pixels 6 and 8); pixel 5 alone gives 3 to 2, an empty span that
    // returns false.
    out.from = std::max((out.xl + scale - 1) >> shift, 0);
    out.to = std::min((out.xl + out.n - 1) >> shift, camera.lightWidth - 1);
    return out.from <= out.to;
}

void recordVolumeSpan(int32_t row, SEdge* a, SEdge* b) {
    SGridSpan span;
    if (!sVolumeCamera || !gridSpanOf(*sVolumeCamera, row, a, b, span)) return;
    int32_t* recorded = gRecordedDepth + span.lightRow * LIGHT_BUFFER_WIDTH;
    for (int32_t lc = span.from; lc <= span.to; ++lc)
        recorded[lc] = std::max(recorded[lc], int32_t(span.at(&SEdge::depth, lc) >> 8));
    // Several spans may fall in one row. The bounds take in all of them, and where they overlap
    // the greatest depth value stays.
    gVolumeFirst[span.lightRow] = std::min(gVolumeFirst[span.lightRow], span.from);
    gVolumeLast[span.lightRow] = std::max(gVolumeLast[span.lightRow], span.to);
}

// Returns the raw inverse depth, where a larger value is nearer and 0 means nothing drawn. Column
// and row are light-buffer coordinates and are not checked against the screen.
uint32_t masterValueAt(const CMorvexCamera& camera, int32_t column, int32_t row) {
    return gScreen.zRowTable[row * camera.lightScale][column * camera.lightScale];
}

void addCachedPointLight(int32_t row, int32_t first, int32_t last,
                         const SPointLightCacheEntry& entry) {
    // The intensity is applied at this point and not in the cached values, so a source can change
    // brightness without a new cache entry. An intensity of 32768 picks table row 32, and a cached
    // value of 40 then adds 32 x 40 / 64 = 20.
    const int32_t intensity = std::clamp(entry.source->intensity >> 10, 0, 63);
    const uint8_t* table = gLightMultiply + intensity * 64;
    for (int32_t c = first; c <= last; ++c) {
        const int32_t at = row * LIGHT_BUFFER_WIDTH + c;
        addLight(gLightBuffer[at], table[entry.values[at] & 63]);
    }
}
