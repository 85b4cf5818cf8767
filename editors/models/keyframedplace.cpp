// keyframedplace.cpp - placing a keyframed model in its own space: moving, scaling and turning
// every position of every frame.
#include <cmath>
#include <cstdint>

#include "scene/models/keyframedmodel.h"
#include "ui/edtools.h"

namespace {

constexpr double PI = 3.14159265358979323846;

int32_t roundHalfUp(double value) { return clampedPosition(std::floor(value + 0.5)); }

// Calls change(x, y, z) for every position of every frame.
template <typename Change>
void forEachPosition(CKeyFramedModel& m, Change change) {
    const int64_t count = int64_t(m.frameCount) * m.vertexCount;
    for (int64_t i = 0; i < count; ++i) {
        int32_t* p = m.positions + i * 3;
        change(p[0], p[1], p[2]);
    }
}

// The frame's box (frame clamped), or null without frames.
const CBoundingBox3D* frameBox(const CKeyFramedModel& m, int32_t frame) {
    if (m.frameCount < 1 || !m.frameBounds) return nullptr;
    return &m.frameBounds[m.clampFrame(frame)];
}

// A quarter turn nearest below angle + an eighth: the angle in 16-bit units (65536 a turn),
// truncated, plus 8192, keeping the two top bits.
double snapToQuarterTurn(float angle) {
    const double units = std::trunc(double(angle) * 32768.0 / PI);
    const int64_t k = (std::isnan(units) ? 0 : int64_t(std::fmax(std::fmin(units, 1e15), -1e15)));
    return double((k + 8192) & 0xC000) * PI / 32768.0;
}

} // namespace

int32_t clampedPosition(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(INT32_MIN)) return INT32_MIN;
    if (value >= double(INT32_MAX)) return INT32_MAX;
    return int32_t(value);
}

void CKeyFramedModel::translate(const CVector& offset) {
    const int64_t dx = roundHalfUp(double(offset.x) * 256.0);
    const int64_t dy = roundHalfUp(double(offset.y) * 256.0);
    const int64_t dz = roundHalfUp(double(offset.z) * 256.0);
    forEachPosition(*this, [&](int32_t& x, int32_t& y, int32_t& z) {
        x = clampedPosition(double(x + dx));
        y = clampedPosition(double(y + dy));
        z = clampedPosition(double(z + dz));
    });
    computeBounds();
}

void CKeyFramedModel::recenter(int32_t frame) {
    const CBoundingBox3D* box = frameBox(*this, frame);
    if (!box) return;
    translate(CVector(-(box->minimum.x + box->maximum.x) * 0.5f,
                      -(box->minimum.y + box->maximum.y) * 0.5f,
                      -(box->minimum.z + box->maximum.z) * 0.5f));
}

void CKeyFramedModel::groundBias(int32_t frame) {
    const CBoundingBox3D* box = frameBox(*this, frame);
    if (!box) return;
    const int64_t dy = -int64_t(roundHalfUp(double(box->minimum.y) * 256.0));
    forEachPosition(*this,
                    [&](int32_t&, int32_t& y, int32_t&) { y = clampedPosition(double(y + dy)); });
    computeBounds();
}

void CKeyFramedModel::scale(const CVector& factors) {
    forEachPosition(*this, [&](int32_t& x, int32_t& y, int32_t& z) {
        x = roundHalfUp(double(x) * double(factors.x));
        y = roundHalfUp(double(y) * double(factors.y));
        z = roundHalfUp(double(z) * double(factors.z));
    });
    computeBounds();
}

void CKeyFramedModel::scaleUniform(float factor) { scale(CVector(factor, factor, factor)); }

void CKeyFramedModel::scaleToHeight(float height) {
    const CBoundingBox3D* box = frameBox(*this, 0);
    if (!box) return;
    const float current = box->maximum.y - box->minimum.y;
    if (!(current > 0.0f)) return; // no height to scale from
    scaleUniform(height / current);
}

void CKeyFramedModel::reorient(const CVector& angles) {
    gEdTools->showStatus("Realign object");
    const double a0 = snapToQuarterTurn(angles.x);
    const double a1 = snapToQuarterTurn(angles.y);
    const double a2 = snapToQuarterTurn(angles.z);
    const double c0 = std::cos(a0), s0 = std::sin(a0);
    const double c1 = std::cos(a1), s1 = std::sin(a1);
    const double c2 = std::cos(a2), s2 = std::sin(a2);
    forEachPosition(*this, [&](int32_t& xi, int32_t& yi, int32_t& zi) {
        const double x = xi, y = yi, z = zi;
        xi = roundHalfUp((c1 * c2 + s0 * s1 * s2) * x + (c0 * s2) * y +
                         (s0 * c1 * s2 - s1 * c2) * z);
        yi = roundHalfUp((s0 * s1 * c2 - c1 * s2) * x + (c0 * c2) * y +
                         (s0 * c1 * c2 + s1 * s2) * z);
        zi = roundHalfUp((c0 * s1) * x - s0 * y + (c0 * c1) * z);
    });
    // The boxes follow the turned positions, so that a recenter or bias after the turn measures
    // the model as it now stands.
    computeBounds();
}
