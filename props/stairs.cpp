// stairs.cpp - the stairs: their collision strips and the queries over them, the editor drawing,
// sizing, help, property sheet and stored properties.
#include "props/stairs.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "props/slewkeys.h"
#include "raster/pipeline3d.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "sets/collision.h"
#include "sets/set.h"

namespace {

// Turns a step count, rise, run, width and two bevels into sloping pairs of collision triangles,
// and answers rays, cylinder pushes and floor heights by looping over them in local space.
// buildTriangles is the one place that fills the triangles, so setup and slew both end with it,
// and a changed dimension has no effect on those answers until it runs again. Drawing recomputes
// the tread and riser corners from the same dimensions but takes the strips from the stored
// triangles.
constexpr int32_t ORDINARY_QUERY = 0;
constexpr int32_t CUSTOM_COLLISION = 3;
constexpr int32_t LINE_COLOUR = 3;
constexpr int32_t FULL_CHANNEL = 0xFF00;
constexpr int32_t HALF_ALPHA = 0x8000;
constexpr int32_t TINT_TEXEL = 128;
constexpr float SIZE_RATE = 0.5f;
constexpr float FINE_RATE = 0.1f;
// Four corners a tread, with one tread more than there are steps: 4 * 21 = 84 slots at the full 20
// steps. The extra tread gives the last riser its upper edge.
constexpr int TREAD_SLOTS = 4 * (STAIRS_MAX_STEPS + 1);
constexpr int POLY_WORDS = 10; // type, corner count, plane (a, b, c, d), four pool slots

STextureRef sTintTexture{TEXTURE_REF_TYPE, 0, "headlite.raw"};

float atLeast(float value, float minimum) { return value < minimum ? minimum : value; }

// Keeps loops inside the triangle array whatever was typed or stored: 0 becomes 1, 25 becomes 20.
// The queries call it afresh because the property sheet is handed a pointer to count.
int32_t stepsOf(int32_t count) {
    return count < 1 ? 1 : (count > STAIRS_MAX_STEPS ? STAIRS_MAX_STEPS : count);
}

// Every corner gets the same texture coordinate, so the texture adds no pattern and the tint comes
// from the three light channels.
void tintSlots(int first, int count, int32_t red, int32_t green, int32_t blue) {
    for (int n = first; n < first + count; ++n) {
        SVertex48& v = gVertexPool[n];
        v.shade = red;
        v.lightGreen = green;
        v.lightBlue = blue;
        v.u = TINT_TEXEL;
        v.v = TINT_TEXEL;
        v.fog = HALF_ALPHA;
    }
}

// The slots index gVertexPool, which must already hold the rotated points. Four words follow the
// six leading ones, so corners may be at most 4; for a triangle the last word stays 0.
void fillPolygon(int corners, const int* slots) {
    int32_t record[POLY_WORDS] = {0, corners, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < corners; ++k) record[6 + k] = slots[k];
    gRenderer->drawVertexAlphaPoly(record);
}

} // namespace

CMorvexActor* createCStairs() { return new (__FILE__, __LINE__) CStairs(); }

CStairs::CStairs() = default;
CStairs::~CStairs() = default;

SActorType* CStairs::getActorType() { return &gTypeCStairs; }

void CStairs::buildTriangles() {
    // The bounded count goes back into the field, so a typed 25 reads as 20 from here on.
    count = stepsOf(count);
    const float half = width * 0.5f;
    for (int i = 1; i <= count; ++i) {
        // The strip's upper edge lies on the nose of step i; its lower edge is bevelY below and
        // bevelZ nearer. With the default sizes, step 1 slopes from y 1.0, z 1.0 down to y 0.5, z
        // 0.7.
        const float y = float(i) * rise, z = float(i) * run;
        const CVector a(-half, y, z), b(half, y, z);
        const CVector c(half, y - bevelY, z - bevelZ), d(-half, y - bevelY, z - bevelZ);
        triangles[2 * (i - 1)].set(a, b, c);
        triangles[2 * (i - 1) + 1].set(a, c, d);
    }
}

void CStairs::setup() {
    CMorvexActor::setup();
    buildTriangles();
}

void CStairs::process() {}

CBoundingBox3D& CStairs::getBoundingBox(CBoundingBox3D& box) {
    box.minimum = CVector(-width * 0.5f, 0.0f, 0.0f);
    box.maximum = CVector(width * 0.5f, float(count) * rise, float(count) * run);
    return box;
}

int CStairs::getCollisionType(SCollisionInfo& shape) {
    return shape.rayType == ORDINARY_QUERY ? CUSTOM_COLLISION : 0;
}

int CStairs::getGroundType() { return groundType; }

float CStairs::customRayIntersect(const CVector& start, const CVector& dir, CVector* normalOut) {
    // The start value lies just past the valid range, so a hit at exactly 1.0 still beats it.
    float best = STAIRS_NO_HIT;
    for (int t = 0; t < 2 * stepsOf(count); ++t) {
        const float fraction = triangles[t].intersectSegment(start, dir);
        // On a tie the earlier triangle wins, which can happen along the diagonal that both halves
        // of a strip share.
        if (fraction < 0.0f || fraction > 1.0f || fraction >= best) continue;
        best = fraction;
        const CVector& n = triangles[t].normal;
        if (normalOut) *normalOut = CVector(-n.x, -n.y, -n.z);
    }
    return best;
}

int CStairs::customIntersectCylinderXZ(SIntersectXZCylinder& query) {
    // This counts the triangles tried, not those touched: five steps give 10 even for a cylinder
    // far away.
    const int total = 2 * stepsOf(count);
    for (int t = 0; t < total; ++t) triangles[t].intersectCylinderXZ(query);
    return total;
}

float CStairs::customGetFloorHeight(const CVector& point, float radius, CVector*) {
    // best is handed from triangle to triangle, and answered records whether one replied, so the
    // far-below start value is not returned as a floor.
    float best = -ACTOR_MAX_DISTANCE;
    bool answered = false;
    for (int t = 0; t < 2 * stepsOf(count); ++t)
        if (triangles[t].getFloorHeight(point, radius, best)) answered = true;
    return answered ? best : 0.0f;
}

int CStairs::render() {
    CHECK_ACTOR(this);
    if (!gSit->editing || gRaster.shadowModeFlag) return 0;
    CBoundingBox3D world;
    SCollisionInfo boxShape;
    if (!getCollisionShape(world, boxShape, 1).isVisible()) return 0;
    const int steps = stepsOf(count);
    const float half = width * 0.5f;
    // Slots 4i..4i + 3: tread i's near left, far left, near right, far right; then the strips'
    // corners, three a triangle.
    int32_t points[TREAD_SLOTS + 3 * STAIRS_MAX_TRIANGLES][3];
    int slot = 0;
    // Runs one past the last step. With five steps, treads 0 to 5 fill slots 0 to 23 and the ten
    // strip triangles fill slots 24 to 53. Only the near edge of the top tread is drawn.
    for (int i = 0; i <= steps; ++i) {
        const float y = float(i) * rise, nearZ = float(i) * run, farZ = float(i + 1) * run;
        for (const CVector& p : {CVector(-half, y, nearZ), CVector(-half, y, farZ),
                                 CVector(half, y, nearZ), CVector(half, y, farZ)})
            fixedPointOf(p, points[slot++]);
    }
    const int firstStrip = slot;
    for (int t = 0; t < 2 * steps; ++t)
        for (const CVector& corner : triangles[t].corner) fixedPointOf(corner, points[slot++]);
    setRenderTransform();
    // Point k lands in pool entry k, so the lines, tints and fills below all use the same slot
    // numbers.
    gSet.rotateVerticies(slot, &points[0][0]);
    {
        const CColorScope lines(LINE_COLOUR);
        for (int i = 0; i < steps; ++i) {
            const int nl = 4 * i, fl = nl + 1, nr = nl + 2, fr = nl + 3, next = nl + 4;
            draw3DLineIdx(nl, nr);
            draw3DLineIdx(fl, fr);
            draw3DLineIdx(nl, fl);
            draw3DLineIdx(fr, nr);
            // The far edge of tread i and the near edge of tread i + 1 share z = (i + 1) * run, so
            // this line is the riser's upright side.
            draw3DLineIdx(fl, next);
            draw3DLineIdx(fr, next + 2);
        }
        draw3DLineIdx(4 * steps, 4 * steps + 2);
    }
    gRenderer->texture(&sTintTexture);
    tintSlots(0, firstStrip, 0, 0, FULL_CHANNEL);
    for (int i = 0; i < steps; ++i) {
        const int nl = 4 * i, fl = nl + 1, nr = nl + 2, fr = nl + 3, next = nl + 4;
        const int tread[4] = {nl, fl, fr, nr};
        const int riser[4] = {fl, next, next + 2, fr};
        fillPolygon(4, tread);
        fillPolygon(4, riser);
    }
    tintSlots(firstStrip, slot - firstStrip, 0, FULL_CHANNEL, 0);
    for (int t = 0; t < 2 * steps; ++t) {
        const int corners[3] = {firstStrip + 3 * t, firstStrip + 3 * t + 1, firstStrip + 3 * t + 2};
        fillPolygon(3, corners);
    }
    restoreRenderTransform();
    return 1;
}

void CStairs::slew() {
    // Taken before the keys act, while the shift of location uses the clamped values. With rise
    // already at 0.2 and A held, the difference is 0 and the stairs do not creep.
    const float oldRise = rise, oldRun = run;
    if (gKeyboard->isDown(SLEW_KEY_CTRL)) {
        float step = gFrameSeconds * SIZE_RATE;
        if (gKeyboard->isDown(SLEW_KEY_ALT)) step *= FINE_RATE;
        if (gKeyboard->isDown(SLEW_KEY_LEFT)) width -= step;
        if (gKeyboard->isDown(SLEW_KEY_RIGHT)) width += step;
        if (gKeyboard->isDown(SLEW_KEY_A)) rise -= step;
        if (gKeyboard->isDown(SLEW_KEY_Q)) rise += step;
        if (gKeyboard->isDown(SLEW_KEY_DOWN)) run -= step;
        if (gKeyboard->isDown(SLEW_KEY_UP)) run += step;
    } else {
        CMorvexActor::slew();
    }
    width = atLeast(width, STAIRS_MIN_SIZE);
    rise = atLeast(rise, STAIRS_MIN_SIZE);
    run = atLeast(run, STAIRS_MIN_SIZE);
    count = stepsOf(count);
    // The lower bound can go first because rise and run are at least 0.2 by now, above the bevel
    // minimum of 0.1. A bevel cut down by a small rise stays small when rise grows again.
    bevelY = atLeast(bevelY, STAIRS_MIN_BEVEL);
    if (bevelY > rise) bevelY = rise;
    bevelZ = atLeast(bevelZ, STAIRS_MIN_BEVEL);
    if (bevelZ > run) bevelZ = run;
    // Clearing these before updateOrientation keeps the treads level whatever the base move did;
    // orient.y is left alone.
    orient.x = 0.0f;
    orient.z = 0.0f;
    location.y += oldRise - rise;
    location.z += oldRun - run;
    updateOrientation();
    buildTriangles();
}

// No limits are applied here: buildTriangles bounds count, and slew bounds the sizes and bevels.
void CStairs::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addInt("stair count", &count, nullptr);
    list->addFloat("rise", &rise, nullptr);
    list->addFloat("run", &run, nullptr);
    list->addFloat("width", &width, nullptr);
    list->addFloat("bevelY", &bevelY, nullptr);
    list->addFloat("bevelZ", &bevelZ, nullptr);
    list->addGroundType("ground type", &groundType);
}

int CStairs::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    row = drawHelpText(row, "With CTRL held down:");
    row = drawHelpText(row, "  Left/right adjusts width");
    row = drawHelpText(row, "  Q/A adjusts rise");
    return drawHelpText(row, "  Up/Down adjusts run");
}

void CStairs::archive() {
    CMorvexActor::archive();
    ioFloat(&rise, "rise");
    ioFloat(&run, "run");
    ioFloat(&width, "width");
    ioInt(&count, "count");
    // Only reading is checked.
    if (gActorIo.mode == ACTOR_IO_READ && (count < 1 || count > STAIRS_MAX_STEPS))
        propertyIoError("Integer value", "count");
    ioInt(&groundType, "groundType");
}
