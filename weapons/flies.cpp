// flies.cpp - the fly swarm actor: its flies' curves, following and gathering, the one-pixel
// drawing, editor sizing and help, and its stored properties.
#include "weapons/flies.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "raster/hwdriver.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "raster/spline.h"

namespace {

constexpr float FAR_POINT = 4.0f;  // the most a point lies from the one before
constexpr float NEAR_POINT = 1.0f; // the least
constexpr float SIZE_RATE = 4.0f;  // editor sizing, units per second of frame time
constexpr float MIN_SIDE = 0.5f;
constexpr float FIXED_LIMIT = 2147483520.0f; // the largest float below 2^31

// Scan codes of the sizing keys.
constexpr int KEY_CTRL = 0x1D;
constexpr int KEY_Q = 0x10;
constexpr int KEY_A = 0x1E;
constexpr int KEY_UP = 0x48;
constexpr int KEY_LEFT = 0x4B;
constexpr int KEY_RIGHT = 0x4D;
constexpr int KEY_DOWN = 0x50;

// The renderer's global fade (0..0xffff), which the flies' opacity is taken from.
// STAND-IN: the renderer's global fade replaces this; until then there is no fade.
constexpr int32_t GLOBAL_FADE = 0;

// The curve weights of every swarm, built on the first visible render.
SSplineBasis sBasis[FLY_SPLINE_STEPS];
bool sBasisBuilt = false;

// Each entry holds the weights for the middle of its 1/64 slice of a segment, so entry 0 stands
// for t = 0.5/64 and entry 63 for 63.5/64. The flag lets render() call this on each visible pass
// at the cost of one test.
void buildBasis() {
    if (sBasisBuilt) return;
    for (int i = 0; i < FLY_SPLINE_STEPS; ++i)
        computeSplineBasis(sBasis[i], (float(i) + 0.5f) / float(FLY_SPLINE_STEPS), 0.0f);
    sBasisBuilt = true;
}

// A fly of the hardware driver: a triangle one pixel wide, black, at the alpha.
void drawHardwareFly(const SVertex48& at, int32_t alpha) {
    const int32_t x = at.screenX >> 16, y = at.screenY >> 16;
    // The triangle reaches one pixel right and one pixel down, so the last column and row are left
    // out. On a screen 640 wide, x = 638 is drawn and x = 639 is not. Negative positions are not
    // tested here, since render() has already dropped flies that isOffScreen() rejects.
    if (x >= gScreen.width - 1 || y >= gScreen.height - 1) return;
    const int32_t corners[3][2] = {{x, y}, {x + 1, y}, {x, y + 1}};
    int32_t face[FACE_CORNERS + 3 * FACE_TEX_STRIDE] = {0, 3, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        // The first three entries of the shared vertex pool are overwritten, so nothing a caller
        // still needs may be kept there. Copying the projected vertex first gives the corners its
        // depth.
        SVertex48& v = gVertexPool[i];
        v = at;
        v.screenX = corners[i][0] << 16;
        v.screenY = corners[i][1] << 16;
        v.u = v.v = 0;
        v.shade = v.lightGreen = v.lightBlue = 0;
        v.fog = alpha;
        face[FACE_CORNERS + i * FACE_TEX_STRIDE] = i;
    }
    // The corners are placed on the screen already: no clipping (which would project them
    // again) and no facing test.
    CMorvexRenderer& renderer = *gRenderer;
    // These three settings belong to the whole renderer, so they are saved here and put back after
    // the draw. A return added in between would leave later faces unclipped and unculled.
    const int32_t clipping = renderer.clipping;
    const int32_t culling = renderer.faceCulling;
    const int32_t winding = gRaster.screenCullingState;
    renderer.setClipping(0);
    renderer.faceCulling = 0;
    setScreenCullingState(0);
    // STAND-IN: the renderer's plain texture replaces the current texture here.
    renderer.drawVertexAlphaFace(face);
    setScreenCullingState(winding);
    renderer.faceCulling = culling;
    renderer.setClipping(clipping);
}

// A fly in software: at 32 bits per pixel, where it is nearer than the depth buffer, the pixel
// is blended toward black by the opacity (each channel times fade / 65536).
void drawSoftwareFly(const SVertex48& at) {
    if (gScreen.bitsPerPixel != 32) return;
    const int32_t x = at.screenX >> 16, y = at.screenY >> 16;
    if (x < 0 || y < 0 || x >= gScreen.width || y >= gScreen.height) return;
    // A row without a colour or depth pointer is skipped before either one is dereferenced.
    if (!gScreen.rowTable[y] || !gScreen.zRowTable[y]) return;
    // A larger invZ is nearer. On a tie the pixel already there stays.
    if (uint32_t(at.invZ) <= gScreen.zRowTable[y][x]) return;
    uint32_t* pixel = reinterpret_cast<uint32_t*>(gScreen.rowTable[y]) + x;
    const uint32_t f = uint32_t(GLOBAL_FADE) >> 8;
    // The top byte of the pixel is carried over unchanged; the loop rebuilds just the three colour
    // bytes below it.
    uint32_t out = *pixel & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((*pixel >> shift) & 0xff) * f / 256) << shift;
    *pixel = out;
}

} // namespace

CMorvexActor* createCFlies() { return new (__FILE__, __LINE__) CFlies(); }

// The count says 20, but the flies are still zeroed here; setup() has to run before their points
// mean anything. A gatherTimer of 0 makes the first gathered fly arrive on the first step that
// runs.
CFlies::CFlies()
    : boxSize(5.0f, 5.0f, 5.0f), count(20), flies{}, followActor(nullptr), gatherCount(0),
      gatherTimer(0.0f), gatherTime(0.0f), drawn(1) {}

// Squaring u crowds the points towards the floor of the box: u = 0.5 gives a quarter of the
// height, and half of the points fall below that.
CVector CFlies::newPoint(const CVector* previous) const {
    const float u = randomUnit();
    CVector p(randomFloat(-boxSize.x * 0.5f, boxSize.x * 0.5f), u * u * boxSize.y,
              randomFloat(-boxSize.z * 0.5f, boxSize.z * 0.5f));
    if (!previous) return p;
    const CVector d = vecSub(p, *previous);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The point keeps its direction from the previous one and just its distance changes: 8 units
    // away is scaled by 4/8. Pulling in stays between two points, but pushing out to 1 unit can
    // carry a point a little beyond the box.
    if (length > FAR_POINT) return vecAdd(*previous, vecScale(d, FAR_POINT / length));
    // A length of 0 has no direction to push along and would divide by zero, so a point that
    // coincides with the previous one is kept as it is.
    if (length > 0.0f && length < NEAR_POINT)
        return vecAdd(*previous, vecScale(d, NEAR_POINT / length));
    return p;
}

// The index must be below MAX_FLIES, and the count is not touched. Each point is built from the
// one before it, so the four have to be filled in ascending order. The random t keeps flies
// started together from changing segment in step.
void CFlies::startFly(int i) {
    SFly& fly = flies[i];
    fly.points[0] = newPoint(nullptr);
    for (int k = 1; k < 4; ++k) fly.points[k] = newPoint(&fly.points[k - 1]);
    fly.t = randomUnit();
}

void CFlies::setup() {
    CMorvexActor::setup();
    for (int i = 0; i < count; ++i) startFly(i);
    // Marked as drawn so that process() runs before the first render has had a chance to test
    // visibility.
    drawn = 1;
}

void CFlies::process() {
    CHECK_ACTOR(this);
    if (!drawn) return;
    const float dt = gFrameSeconds;
    if (followActor) {
        // The move has to be measured before location is overwritten below, or it would come out
        // as zero.
        const CVector d = vecSub(followActor->position(), position());
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) {
            CVector local;
            rotateToLocal(local, d);
            // The points live in the swarm's frame, which is about to jump by the full move.
            // Shifting them back by half leaves them half a move ahead in the world: for a move of
            // 2 units, the frame gains 2, the points lose 1, and the flies travel 1.
            const CVector shift = vecScale(local, -0.5f);
            for (int i = 0; i < count; ++i)
                for (CVector& p : flies[i].points) p = vecAdd(p, shift);
        }
        // Copied even when the position has not changed, because location also carries the set.
        location = followActor->location;
    }
    if (gatherCount > 0) {
        gatherTimer -= dt;
        if (gatherTimer <= 0.0f) {
            if (count < MAX_FLIES) {
                // The new fly goes into slot count, the first one past the living flies, and is
                // started before the count takes it in. The test against MAX_FLIES keeps that slot
                // inside the array.
                startFly(count);
                ++count;
                // The timer restarts at the full interval, and time overshot is dropped. At most
                // one fly arrives per step, however long the frame was.
                gatherTimer = gatherTime;
                --gatherCount;
            } else {
                gatherCount = 0;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        SFly& fly = flies[i];
        // At 2 per second a segment lasts half a second. With t = 0.9 and dt = 0.1, t becomes 1.1,
        // then 0.1 on the next segment.
        fly.t += 2.0f * dt;
        if (fly.t >= 1.0f) {
            // Taking off the whole part brings t back below 1 even after a long frame, but the
            // curve still moves on by a single point.
            fly.t -= std::floor(fly.t);
            // The points shift down in ascending order so that none is overwritten before it is
            // copied. The old points[2] becomes points[1], so the new segment begins where the
            // last one ended. The fresh point is measured from the one now in points[2].
            fly.points[0] = fly.points[1];
            fly.points[1] = fly.points[2];
            fly.points[2] = fly.points[3];
            fly.points[3] = newPoint(&fly.points[2]);
        }
    }
}

int CFlies::render() {
    CHECK_ACTOR(this);
    // This return comes before drawn is touched, so a shadow pass cannot change whether process()
    // runs.
    if (gRenderer->getShadowMode()) return 0;
    drawn = 0;
    CBoundingBox3D local, world;
    getBoundingBox(local);
    world.clear();
    // The box may be turned in the world, so its eight corners are transformed one by one and
    // gathered into an upright world box for the visibility test.
    for (int corner = 0; corner < 8; ++corner) {
        CVector point, moved;
        world.addPoint(localToWorld(moved, local.getCorner(point, corner)));
    }
    if (!world.isVisible()) return 0;
    drawn = 1;
    buildBasis();
    const int32_t alpha = 0xffff - GLOBAL_FADE;
    setRenderTransform();
    for (int i = 0; i < count; ++i) {
        const SFly& fly = flies[i];
        int k = int(float(FLY_SPLINE_STEPS) * fly.t);
        // The table has 64 entries, so t = 0.5 picks entry 32. The clamp covers a t of exactly 1,
        // which would otherwise give 64, one past the end.
        k = k < 0 ? 0 : (k > FLY_SPLINE_STEPS - 1 ? FLY_SPLINE_STEPS - 1 : k);
        CVector at;
        evalSplinePoint(sBasis[k], at, fly.points[0], fly.points[1], fly.points[2], fly.points[3]);
        const float scaled[3] = {at.x * 256.0f, at.y * 256.0f, at.z * 256.0f};
        int32_t point[3];
        bool representable = true;
        for (int c = 0; c < 3; ++c) {
            // Points are passed on in fixed point with 8 fractional bits, so 1.5 becomes 384.
            // Converting a float beyond the int32_t range is undefined, and a NaN fails this
            // comparison too, so either one drops the fly for this frame.
            representable = representable && std::fabs(scaled[c]) < FIXED_LIMIT;
            point[c] = representable ? int32_t(std::nearbyint(scaled[c])) : 0;
        }
        if (!representable) continue;
        SVertex48 vertex{};
        projectPoint(&vertex, point);
        if (isOffScreen(vertex)) continue;
        if (gRendererActive)
            drawHardwareFly(vertex, alpha);
        else
            drawSoftwareFly(vertex);
    }
    // Pairs with setRenderTransform() above. The loop leaves a fly early with continue and not
    // with return, so this is reached each time.
    restoreRenderTransform();
    return 1;
}

CBoundingBox3D& CFlies::getBoundingBox(CBoundingBox3D& box) {
    box.minimum = CVector(-boxSize.x * 0.5f, 0.0f, -boxSize.z * 0.5f);
    box.maximum = CVector(boxSize.x * 0.5f, boxSize.y, boxSize.z * 0.5f);
    return box;
}

int CFlies::getCollisionType(SCollisionInfo&) { return 0; }

SActorType* CFlies::getActorType() { return &gTypeCFlies; }

void CFlies::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    // process() reads through followActor at each step, so the pointer must not outlive the actor.
    // The swarm then stays at its last location and keeps flying.
    if (actor != nullptr && actor == followActor) followActor = nullptr;
}

void CFlies::slew() {
    if (gKeyboard->isDown(KEY_CTRL)) {
        const float step = SIZE_RATE * gFrameSeconds;
        if (gKeyboard->isDown(KEY_LEFT)) boxSize.x -= step;
        if (gKeyboard->isDown(KEY_RIGHT)) boxSize.x += step;
        if (gKeyboard->isDown(KEY_A)) boxSize.y -= step;
        if (gKeyboard->isDown(KEY_Q)) boxSize.y += step;
        if (gKeyboard->isDown(KEY_DOWN)) boxSize.z -= step;
        if (gKeyboard->isDown(KEY_UP)) boxSize.z += step;
        // Sizing leaves existing points alone. The flies drift into the new box as process() draws
        // fresh points from it.
        if (boxSize.x < MIN_SIDE) boxSize.x = MIN_SIDE;
        if (boxSize.y < MIN_SIDE) boxSize.y = MIN_SIDE;
        if (boxSize.z < MIN_SIDE) boxSize.z = MIN_SIDE;
    } else {
        CMorvexActor::slew();
    }
    process();
}

void CFlies::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    // Raising the count brings slots into use that may never have been started, which is why an
    // edit has to run the set-up again.
    list->addIntRange("flyCount", &count, 0, MAX_FLIES, nullptr)->resetOwner = 1;
}

int CFlies::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    return drawHelpText(row + SMALL_FONT_LINE, "With CTRL held down, use slew keys to size box.");
}

// The flies' points and t are not stored, and neither is gatherTimer; setup() gives the flies new
// curves. A field that an older version lacks keeps the value it already had.
void CFlies::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCFlies;
    ioInt(&count, "count");
    // The count bounds each loop over the fixed array of flies, so it is checked as soon as it is
    // read.
    if (count < 0 || count > MAX_FLIES) propertyIoError("int", "count");
    if (version >= 2) {
        ioActorPointer(&followActor, "followActor");
        // A reserved marker names no actor that a swarm could follow.
        if (reinterpret_cast<uintptr_t>(followActor) >= ACTOR_MARKER_FIRST &&
            reinterpret_cast<uintptr_t>(followActor) <= ACTOR_MARKER_LAST)
            propertyIoError("actor pointer", "followActor");
        ioInt(&gatherCount, "gatherCount");
        ioFloat(&gatherTime, "gatherTime");
    }
    if (version >= 3) ioVector(&boxSize, "boxSize");
}

CFlies* CFlies::findFollowing(CMorvexActor* actor) {
    if (!actor) return nullptr;
    for (CMorvexActor* a = gSit->firstActor; a; a = a->next) {
        if (a->location.set != gSit->currentSet) continue;
        // The cast by type hash comes first, since followActor exists only in a swarm; the
        // static_cast relies on that check.
        CMorvexActor* swarm = actorCast(a, gTypeCFlies.hash);
        if (swarm && static_cast<CFlies*>(swarm)->followActor == actor)
            return static_cast<CFlies*>(swarm);
    }
    return nullptr;
}
