// marquee.cpp - the marquee: its bulbs along the course, the two animations, the bulb sprites,
// its property sheet and stored properties.
#include "props/marquee.h"

#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/floatmath.h"

namespace {

// Bulb positions come from the course, and a single number, param, drives both animations. Setup
// loads the course and gathers the bounds, process advances param, and isBulbLit turns it into lit
// or dark for one bulb. Drawing takes two passes: render only tests the bounds and records
// visible, then renderTransparent relies on that record and draws each bulb through drawBulb.
constexpr int32_t FULL_SHADE = 0xFFFF;
constexpr uint32_t UNPROJECTED = 0x80000000u;
constexpr int32_t NEAR_TEXEL = 8 << 16;
constexpr int32_t FAR_TEXEL = 248 << 16;
constexpr int BULB_CORNERS = 4;
constexpr int POLY_WORDS = FACE_CORNERS + BULB_CORNERS;

STextureRef sSparkTexture{TEXTURE_REF_TYPE, 0, "SPARK.RAW"};

const SPropertyChoice TYPE_CHOICES[] = {{"Ring", MARQUEE_RING}, {"Cursive", MARQUEE_CURSIVE}};

// The corners' offsets (camera x, y) and texels, in polygon order.
struct SBulbCorner {
    int32_t dx, dy, u, v;
};
constexpr SBulbCorner BULB[BULB_CORNERS] = {
    {MARQUEE_BULB_HALF, MARQUEE_BULB_HALF, NEAR_TEXEL, FAR_TEXEL},
    {-MARQUEE_BULB_HALF, MARQUEE_BULB_HALF, FAR_TEXEL, FAR_TEXEL},
    {-MARQUEE_BULB_HALF, -MARQUEE_BULB_HALF, FAR_TEXEL, NEAR_TEXEL},
    {MARQUEE_BULB_HALF, -MARQUEE_BULB_HALF, NEAR_TEXEL, NEAR_TEXEL},
};

float stepTime(float seconds) { return seconds > 0.0f ? seconds : MARQUEE_MIN_TIME; }

} // namespace

CMorvexActor* createCMarquee() { return new (__FILE__, __LINE__) CMarquee(); }

CMarquee::CMarquee() { drawNormal = 1; }

CMarquee::~CMarquee() { course.freeMemory(); }

SActorType* CMarquee::getActorType() { return &gTypeCMarquee; }

// Also keeps the remainder in isBulbLit from dividing by zero; the stored phase itself is not
// changed.
int32_t CMarquee::ringPhase() const { return phase < 1 ? 1 : phase; }

void CMarquee::setup() {
    CMorvexActor::setup();
    course.load(courseName);
    // Minimum and maximum start the wrong way round so that the first bulb replaces both. A course
    // without frames leaves them so, and render rules that case out by numFrames.
    boundsMin = CVector(MARQUEE_EMPTY_MIN, MARQUEE_EMPTY_MIN, MARQUEE_EMPTY_MIN);
    boundsMax = CVector(MARQUEE_EMPTY_MAX, MARQUEE_EMPTY_MAX, MARQUEE_EMPTY_MAX);
    for (int32_t i = 0; i < course.numFrames; ++i) {
        CVector at;
        CQuat turn;
        course.sample(float(i), at, turn);
        boundsMin = CVector(std::fmin(boundsMin.x, at.x), std::fmin(boundsMin.y, at.y),
                            std::fmin(boundsMin.z, at.z));
        boundsMax = CVector(std::fmax(boundsMax.x, at.x), std::fmax(boundsMax.y, at.y),
                            std::fmax(boundsMax.z, at.z));
    }
    param = 0.0f;
}

void CMarquee::process() {
    const float dt = gFrameSeconds;
    if (type == MARQUEE_CURSIVE) {
        const float bulbs = float(course.numFrames);
        param += dt * bulbs / stepTime(totalTime);
        // Subtracting keeps the fraction past the end, so the pace stays even: with 24 bulbs,
        // 24.07 becomes 0.07.
        if (bulbs > 0.0f && param >= bulbs) param -= bulbs;
    } else if (type == MARQUEE_RING) {
        // Here param counts steps of totalTime seconds each, and the pattern repeats after
        // ringPhase steps, hence the wrap there.
        param += dt / stepTime(totalTime);
        if (param >= float(ringPhase())) param -= float(ringPhase());
    }
}

// Cursive at param 2.7 lights bulbs 0 and 1. Ring with phase 3 at param 1.4 darkens bulbs 2, 5 and
// 8, and from param 2.0 bulbs 1, 4 and 7, so the dark ones move towards the start. The sum is
// taken in 64 bits so that it cannot overflow.
bool CMarquee::isBulbLit(int index) const {
    const int32_t lit = truncToInt32(param);
    if (type == MARQUEE_CURSIVE) return index < lit;
    if (type == MARQUEE_RING) return (int64_t(lit) + index) % ringPhase() != 0;
    return false;
}

int CMarquee::render() {
    CHECK_ACTOR(this);
    // Leaves visible as the last ordinary pass set it.
    if (gRaster.shadowModeFlag) return 0;
    CBoundingBox3D box;
    getBoundingBox(box);
    // The bounds are in the marquee's own coordinates, so the test has to run while its transform
    // is set.
    setRenderTransform();
    visible = course.numFrames > 0 && box.isVisible() ? 1 : 0;
    restoreRenderTransform();
    return visible;
}

void CMarquee::drawBulb(const CVector& localPosition) {
    CVector world;
    localToWorld(world, localPosition);
    // World units become whole 1/256 units, rounded to the nearest: 1.5 gives 384.
    const int32_t point[3] = {truncToInt32(std::nearbyint(double(world.x) * 256.0)),
                              truncToInt32(std::nearbyint(double(world.y) * 256.0)),
                              truncToInt32(std::nearbyint(double(world.z) * 256.0))};
    SVertex48 centre{};
    projectVertex(&centre, point);
    int32_t poly[POLY_WORDS] = {};
    poly[FACE_COUNT] = BULB_CORNERS;
    for (int k = 0; k < BULB_CORNERS; ++k) {
        SVertex48& v = gVertexPool[k];
        v = centre;
        v.x += BULB[k].dx;
        v.y += BULB[k].dy;
        // The copied screen position belongs to the centre, so each shifted corner is marked as
        // not yet projected.
        v.screenX = int32_t(UNPROJECTED);
        v.u = BULB[k].u;
        v.v = BULB[k].v;
        // Every bulb reuses pool slots 0 to 3, so their earlier contents are lost with each call.
        poly[FACE_CORNERS + k] = k;
    }
    gRenderer->drawPolygon(poly, MARQUEE_BULB_MODE);
}

int CMarquee::renderTransparent() {
    CHECK_ACTOR(this);
    if (!visible) return 0;
    gRenderer->setAdditive(1);
    gRenderer->setShade(FULL_SHADE);
    gRenderer->texture(&sSparkTexture);
    for (int32_t i = 0; i < course.numFrames; ++i) {
        if (!gSit->editing && !isBulbLit(i)) continue;
        CVector at;
        CQuat turn;
        course.sample(float(i), at, turn);
        drawBulb(at);
    }
    // Pairs with setAdditive(1) above; an early return between them would leave additive drawing
    // on for whatever comes next.
    gRenderer->setAdditive(0);
    return 1;
}

CBoundingBox3D& CMarquee::getBoundingBox(CBoundingBox3D& box) {
    box.minimum = boundsMin;
    box.maximum = boundsMax;
    return box;
}

int CMarquee::getCollisionType(SCollisionInfo&) { return 0; }

void CMarquee::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addString("courseName", courseName, MARQUEE_COURSE_NAME_SIZE - 1, nullptr);
    list->addFloat("totalTime", &totalTime, nullptr);
    list->addEnum("Display type", 2, TYPE_CHOICES, &type);
    if (type == MARQUEE_RING) list->addInt("phase", &phase, nullptr);
    // This also sets param back to 0, so building the sheet restarts the animation.
    setup();
}

void CMarquee::addFilesToExtractList(std::FILE* list) {
    CMorvexActor::addFilesToExtractList(list);
    std::fprintf(list, "DATA\\%s\n", courseName);
}

void CMarquee::archive() {
    CMorvexActor::archive();
    ioString(courseName, "courseName");
    ioFloat(&totalTime, "totalTime");
    ioFloat(&param, "param");
    ioInt(&phase, "phase");
    ioInt(&type, "type");
}
