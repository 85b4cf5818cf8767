// rigidbox.cpp - the rigid-box body: set-up, the sub-stepped simulation with its floor probe,
// contacts, responses and rest test, and the state block.
#include "actors/rigidbox.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/decimal.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"
#include "foundation/streamcursor.h"
#include "scene/world/raytrace.h"

namespace {

constexpr float PROBE_ABOVE = 1.0f;    // the floor probe starts this far above the centre
constexpr float PROBE_BELOW = 100.0f;  // and ends this far below it
constexpr float FLOOR_LIFT = 0.5f;     // a point below the floor restarts this far above it
constexpr float MOVE_TO_TRACE = 0.01f; // a point that moved less is not traced
constexpr float CORRECTION = 1.01f;    // contacts push the body out a little further
constexpr float TORQUE_SHARE = 0.1f;   // of the contact force's moment
constexpr float REST_SPEED = 1.0f;     // local speed below which a touching body may rest
constexpr float REST_HEIGHT = 0.1f;    // a point this near the floor supports a resting body
constexpr int STATE_LINE_SIZE = 256;   // a state line holds at most 255 characters

// The support force against gravity, in the body frame.
CVector supportInBody(const CMatrix& rotation, float mass) {
    CVector out;
    rotation.inverseTransformVector(out, CVector(0.0f, mass * BOX_GRAVITY, 0.0f));
    return out;
}

// The push that takes a contact's point back out of what it hit: (world - previous) times the
// part of the move past the hit, times -1.01.
CVector correctionOf(const SScrape& c) {
    return vecScale(vecSub(c.worldPoint, c.previousWorldPoint),
                    (1.0f - c.hitFraction) * -CORRECTION);
}

// A body's mass and its moments of inertia about its three axes, from its size and weight.
void massProperties(const CVector& size, float weight, float& mass, float inertia[3]) {
    mass = weight * 0.03125f;
    const float x2 = size.x * size.x, y2 = size.y * size.y, z2 = size.z * size.z;
    inertia[0] = (y2 + z2) * mass / 12.0f;
    inertia[1] = (x2 + z2) * mass / 12.0f;
    inertia[2] = (x2 + y2) * mass / 12.0f;
}

// --- State lines --------------------------------------------------------------------------------

// Reads one line (without its line end and a CR before it) into out; false at the end of the
// file or for a line of more than 255 characters.
bool readStateLine(CStreamCursor& in, char (&out)[STATE_LINE_SIZE], int lineNumber) {
    size_t count = 0;
    const char* at = in.window(&count);
    const void* end =
        count ? std::memchr(at, '\n', std::min(count, size_t(STATE_LINE_SIZE))) : nullptr;
    if (end) { // the usual line, whole in the stream's buffer
        size_t length = size_t(static_cast<const char*>(end) - at);
        in.advance(length + 1);
        if (length > 0 && at[length - 1] == '\r') --length;
        std::memcpy(out, at, length);
        out[length] = 0;
        return true;
    }
    int n = 0, c;
    while ((c = in.take()) != EOF && c != '\n') {
        if (n + 1 >= STATE_LINE_SIZE)
            return failReason("box state line %d is longer than %d characters", lineNumber,
                              STATE_LINE_SIZE - 1);
        out[n++] = char(c);
    }
    if (c == EOF && n == 0) return failReason("box state line %d is missing", lineNumber);
    if (n > 0 && out[n - 1] == '\r') --n;
    out[n] = 0;
    return true;
}

const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

bool readLabel(CStreamCursor& in, const char* label, int lineNumber) {
    char line[STATE_LINE_SIZE];
    if (!readStateLine(in, line, lineNumber)) return false;
    const char* p = skipBlanks(line);
    const size_t n = std::strlen(label);
    if (std::strncmp(p, label, n) != 0 || *skipBlanks(p + n) != 0)
        return failReason("box state line %d is not \"%s\"", lineNumber, label);
    return true;
}

// count finite floats separated by commas (blanks allowed around each number).
bool readFloats(CStreamCursor& in, float* out, int count, int lineNumber) {
    char line[STATE_LINE_SIZE];
    if (!readStateLine(in, line, lineNumber)) return false;
    const char* p = line;
    const char* end = line + std::strlen(line);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            p = skipBlanks(p);
            if (*p != ',') break;
            ++p;
        }
        p = skipBlanks(p);
        if (*p == '+' && p[1] != '-' && p[1] != '+') ++p;
        const auto result = fromCharsDecimal(p, end, out[i]);
        if (result.ec != std::errc() || !std::isfinite(out[i]))
            return failReason("box state line %d does not hold %d numbers", lineNumber, count);
        p = result.ptr;
        if (i + 1 == count && *skipBlanks(p) == 0) return true;
    }
    return failReason("box state line %d does not hold %d numbers", lineNumber, count);
}

bool readInt(CStreamCursor& in, int32_t* out, int lineNumber) {
    char line[STATE_LINE_SIZE];
    if (!readStateLine(in, line, lineNumber)) return false;
    const char* p = skipBlanks(line);
    if (*p == '+' && p[1] != '-' && p[1] != '+') ++p;
    const char* end = line + std::strlen(line);
    const auto result = std::from_chars(p, end, *out);
    if (result.ec != std::errc() || *skipBlanks(result.ptr) != 0)
        return failReason("box state line %d is not a whole number", lineNumber);
    return true;
}

} // namespace

CBox::CBox() { rotation.setRotation(orientation); }

void CBox::setupCuboid(const CVector& at, const CVector& angles, const CVector& boxSize,
                       float weight) {
    size = boxSize;
    const float hx = size.x * 0.5f, hy = size.y * 0.5f, hz = size.z * 0.5f;
    static const float CORNER_SIGNS[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < BOX_MAX_SCRAPES; ++i) {
        const float* s = CORNER_SIGNS[i & 3];
        contacts[i].localPoint = CVector(hx * s[0], i < 4 ? -hy : hy, hz * s[1]);
    }
    contactCount = BOX_MAX_SCRAPES;
    setup(at, angles, weight);
}

void CBox::setupN(const CVector& at, const CVector& angles, int count, const CVector* points,
                  float weight) {
    if (count > BOX_MAX_SCRAPES) GTFO("CBox::setupN - Too many scrape points");
    CVector lo(999.0f, 999.0f, 999.0f), hi(-999.0f, -999.0f, -999.0f);
    for (int i = 0; i < count; ++i) {
        const CVector& p = points[i];
        lo = CVector(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = CVector(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        contacts[i].localPoint = p;
    }
    size = vecSub(hi, lo);
    contactCount = count;
    setup(at, angles, weight);
}

void CBox::setup(const CVector& at, const CVector& angles, float weight) {
    position = at;
    orientation = angles;
    rotation.setRotation(orientation);
    massProperties(size, weight, mass, inertia);
    const CVector zero(0.0f, 0.0f, 0.0f);
    force = torque = velocity = localVelocity = acceleration = zero;
    angularVelocity = angularAcceleration = zero;
    for (SScrape& c : contacts) {
        CVector turned;
        rotation.transformVector(turned, c.localPoint);
        c.worldPoint = vecAdd(position, turned);
    }
    awake = 1;
}

void CBox::setVelocity(const CVector* worldVelocity, const CVector* spin) {
    if (worldVelocity) {
        velocity = *worldVelocity;
        rotation.inverseTransformVector(localVelocity, velocity);
    }
    if (spin) angularVelocity = *spin;
}

void CBox::simulate(float dt) {
    if (dt > BOX_MAX_STEP) {
        simulate(dt * 0.5f);
        simulate(dt * 0.5f);
    } else {
        integrate(dt);
    }
}

void CBox::integrate(float dt) {
    if (!awake) return;

    // The floor below the centre.
    const CVector probeStart(position.x, position.y + PROBE_ABOVE, position.z);
    const CVector probeEnd(position.x, position.y - PROBE_BELOW, position.z);
    CVector normal;
    const float probe = gRaytrace.traceSegment(probeStart, probeEnd, &normal, nullptr);
    floorHeight = probe > 0.0f && probe < 1.0f ? probeStart.y + probe * (probeEnd.y - probeStart.y)
                                               : BOX_NO_FLOOR;

    for (SScrape& c : contacts) c.previousWorldPoint = c.worldPoint;

    // Forces, velocities, position and turn.
    CVector gravity;
    rotation.inverseTransformVector(gravity, CVector(0.0f, -mass * BOX_GRAVITY, 0.0f));
    force = vecAdd(force, gravity);
    acceleration = vecScale(force, 1.0f / mass);
    angularAcceleration =
        CVector(torque.x / inertia[0], torque.y / inertia[1], torque.z / inertia[2]);
    force = torque = CVector(0.0f, 0.0f, 0.0f);
    CVector worldAcceleration;
    rotation.transformVector(worldAcceleration, acceleration);
    velocity = vecAdd(velocity, vecScale(worldAcceleration, dt));
    rotation.inverseTransformVector(localVelocity, velocity);
    angularVelocity = vecAdd(angularVelocity, vecScale(angularAcceleration, dt));
    const float spin = angularVelocity.length();
    if (spin > BOX_MAX_SPIN) angularVelocity = vecScale(angularVelocity, BOX_MAX_SPIN / spin);
    position = vecAdd(position, vecScale(velocity, dt));
    CMatrix turn;
    turn.setRotation(vecScale(angularVelocity, dt));
    rotation = CMatrix::multiply(rotation, turn);
    rotation.getAngles(orientation);
    for (SScrape& c : contacts) {
        CVector turned;
        rotation.transformVector(turned, c.localPoint);
        c.worldPoint = vecAdd(position, turned);
    }

    // Contacts with the floor, then with the geometry.
    int hits[BOX_MAX_SCRAPES];
    int hitCount = 0;
    for (int i = 0; i < contactCount; ++i) {
        SScrape& c = contacts[i];
        if (c.worldPoint.y < floorHeight) {
            c.previousWorldPoint = c.worldPoint;
            c.previousWorldPoint.y = floorHeight + FLOOR_LIFT;
            c.hitFraction =
                (floorHeight - c.previousWorldPoint.y) / (c.worldPoint.y - c.previousWorldPoint.y);
            c.hitNormal = CVector(0.0f, 1.0f, 0.0f);
            hits[hitCount++] = i;
        } else if (distanceBetween(c.previousWorldPoint, c.worldPoint) > MOVE_TO_TRACE) {
            const float t =
                gRaytrace.traceSegment(c.previousWorldPoint, c.worldPoint, &c.hitNormal, nullptr);
            if (t > 0.0f && t < 1.0f) {
                c.hitFraction = t;
                hits[hitCount++] = i;
            }
        }
    }
    if (hitCount == 0) return;
    respond(hits, hitCount, dt);

    // Rest: slow, with at least half the contact points on the floor.
    if (localVelocity.length() >= REST_SPEED) return;
    int resting = 0;
    for (int i = 0; i < contactCount; ++i)
        if (std::fabs(contacts[i].worldPoint.y - floorHeight) <= REST_HEIGHT) ++resting;
    if (resting >= contactCount / 2) awake = 0;
}

void CBox::respond(const int* hits, int hitCount, float dt) {
    // The contact whose correction is applied: the longest (the first of equal ones; of two, the
    // first only when strictly longer).
    int chosen = hits[0];
    if (hitCount == 2) {
        chosen = correctionOf(contacts[hits[0]]).length() > correctionOf(contacts[hits[1]]).length()
                     ? hits[0]
                     : hits[1];
    } else if (hitCount > 2) {
        float longest = correctionOf(contacts[chosen]).length();
        for (int k = 1; k < hitCount; ++k) {
            const float length = correctionOf(contacts[hits[k]]).length();
            if (length > longest) {
                longest = length;
                chosen = hits[k];
            }
        }
    }
    const SScrape& c = contacts[chosen];
    position = vecAdd(position, correctionOf(c));
    CVector n;
    rotation.inverseTransformVector(n, c.hitNormal);
    const float bounce = hitCount == 1 ? 0.5f : hitCount == 2 ? 0.25f : 0.2f;
    const CVector target = vecScale(vecReflect(localVelocity, n), bounce);
    const CVector push = vecScale(vecSub(target, localVelocity), mass / dt);
    force = vecAdd(force, push);
    angularVelocity = CVector(0.0f, 0.0f, 0.0f);
    if (hitCount > 2) return;
    const CVector support = vecScale(supportInBody(rotation, mass), hitCount == 1 ? 1.0f : 0.5f);
    for (int k = 0; k < hitCount; ++k) {
        const CVector& r = contacts[hits[k]].localPoint;
        torque = vecAdd(torque, vecScale(vecCross(r, push), TORQUE_SHARE));
    }
    for (int k = 0; k < hitCount; ++k)
        torque = vecAdd(torque, vecCross(contacts[hits[k]].localPoint, support));
}

void CBox::saveState(std::FILE* file, const char* prefix) const {
    std::fprintf(file, "%sboxVersion\n", prefix);
    std::fprintf(file, "%s%d\n", prefix, int(BOX_STATE_VERSION));
    std::fprintf(file, "%sboxStateInfo\n", prefix);
    auto triple = [&](const CVector& v) {
        std::fprintf(file, "%s%f,%f,%f\n", prefix, double(v.x), double(v.y), double(v.z));
    };
    triple(position);
    triple(CVector(orientation.x, orientation.z, orientation.y));
    triple(size);
    std::fprintf(file, "%s%f\n", prefix, double(mass * BOX_GRAVITY));
    triple(localVelocity);
    triple(angularVelocity);
    std::fprintf(file, "%s%d\n", prefix, int(awake));
}

bool CBox::loadState(std::FILE* file, const char*) {
    int32_t version = 0;
    float at[3], angles[3], extent[3], weight = 0.0f, local[3], spin[3];
    int32_t wasAwake = 0;
    {
        CStreamCursor in(file);
        if (!readLabel(in, "boxVersion", 1) || !readInt(in, &version, 2) ||
            !readLabel(in, "boxStateInfo", 3) || !readFloats(in, at, 3, 4) ||
            !readFloats(in, angles, 3, 5) || !readFloats(in, extent, 3, 6) ||
            !readFloats(in, &weight, 1, 7) || !readFloats(in, local, 3, 8) ||
            !readFloats(in, spin, 3, 9) || !readInt(in, &wasAwake, 10))
            return false;
    }
    // A step of an awake body divides by the mass and by each moment of inertia: without them it
    // would move to NaN. A body asleep takes no step until it is set up again (a body never set
    // up is saved with weight and size 0), and a size of 0 on one axis alone leaves every moment
    // above 0 (a flat body part).
    float mass = 0.0f, inertia[3];
    massProperties(CVector(extent[0], extent[1], extent[2]), weight, mass, inertia);
    if (wasAwake != 0 && (!(weight > 0.0f) || !std::isnormal(mass)))
        return failReason("box state line 7: the weight must be above 0");
    if (extent[0] < 0.0f || extent[1] < 0.0f || extent[2] < 0.0f)
        return failReason("box state line 6: a size is below 0");
    if (wasAwake != 0 &&
        (!std::isnormal(inertia[0]) || !std::isnormal(inertia[1]) || !std::isnormal(inertia[2])))
        return failReason("box state line 6: the sizes leave the box without inertia");
    // The version is not checked: version 1 is the only one.
    setupCuboid(CVector(at[0], at[1], at[2]), CVector(angles[0], angles[2], angles[1]),
                CVector(extent[0], extent[1], extent[2]), weight);
    localVelocity = CVector(local[0], local[1], local[2]);
    angularVelocity = CVector(spin[0], spin[1], spin[2]);
    awake = wasAwake;
    rotation.transformVector(velocity, localVelocity);
    return true;
}
