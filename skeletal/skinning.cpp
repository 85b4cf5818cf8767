// skinning.cpp - skinning a deformable model's LOD: each vertex placed by its bones' transforms
// (one bone: that bone's transform, its weight unused; else the weighted sum), as 24.8 points.
//
// Every sum is formed in float in one order, that of CXform::transformPoint followed by the
// weighting (((m0 x + m1 y) + m2 z) + t, then p w0 + q w1 + ...), and rounded to the nearest
// 24.8 unit with ties to even (INT32_MIN for a value out of range or not a number), so that the
// SSE2 loop and the portable one give the same points bit for bit.
#include <cmath>

#include "skeletal/deformable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline void transformInto(const CXform& t, const CVector& l, float out[3]) {
    for (int r = 0; r < 3; ++r)
        out[r] = t.m[r][0] * l.x + t.m[r][1] * l.y + t.m[r][2] * l.z + t.m[r][3];
}

inline CVector skin(const CDeformableModel::SVert& v, const CXform* transforms) {
    float p[3];
    transformInto(transforms[v.boneIndex[0]], v.boneLocal[0], p);
    if (v.boneCount == 1) return CVector(p[0], p[1], p[2]);
    for (float& c : p) c = c * v.weight[0];
    for (int32_t k = 1; k < v.boneCount; ++k) {
        float q[3];
        transformInto(transforms[v.boneIndex[k]], v.boneLocal[k], q);
        for (int r = 0; r < 3; ++r) p[r] = p[r] + q[r] * v.weight[k];
    }
    return CVector(p[0], p[1], p[2]);
}

void deformPortable(const CDeformableModel::SVert* vertices, int32_t count,
                    const CXform* transforms, int32_t (*points)[3]) {
    for (int32_t i = 0; i < count; ++i) {
        const CVector p = skin(vertices[i], transforms);
        points[i][0] = truncToInt32(std::nearbyint(double(p.x) * 256.0));
        points[i][1] = truncToInt32(std::nearbyint(double(p.y) * 256.0));
        points[i][2] = truncToInt32(std::nearbyint(double(p.z) * 256.0));
    }
}

#if defined(__SSE2__)

// A bone transform by columns (x, y, z and unused lanes), made when a vertex first needs it.
struct SColumns {
    __m128 c[4];
};

// The lanes x, y, z of each vertex at once. Products and sums are lane by lane in the scalar
// order; x * 256 is exact in float as in double, and the conversion rounds to nearest even
// (the default rounding mode) and gives INT32_MIN out of range or for NaN, as truncToInt32 does.
void deformSse2(const CDeformableModel::SVert* vertices, int32_t count, const CXform* transforms,
                int32_t (*points)[3]) {
    alignas(16) SColumns columns[256];
    uint64_t ready[4] = {0, 0, 0, 0};
    const auto bone = [&](uint8_t b) -> const SColumns& {
        SColumns& c = columns[b];
        if (!(ready[b >> 6] >> (b & 63) & 1)) {
            const float(&m)[3][4] = transforms[b].m;
            for (int k = 0; k < 4; ++k) c.c[k] = _mm_setr_ps(m[0][k], m[1][k], m[2][k], 0.0f);
            ready[b >> 6] |= uint64_t(1) << (b & 63);
        }
        return c;
    };
    const auto place = [](const SColumns& t, const CVector& l) {
        const __m128 xy =
            _mm_add_ps(_mm_mul_ps(t.c[0], _mm_set1_ps(l.x)), _mm_mul_ps(t.c[1], _mm_set1_ps(l.y)));
        return _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(t.c[2], _mm_set1_ps(l.z))), t.c[3]);
    };
    const __m128 units = _mm_set1_ps(256.0f);
    for (int32_t i = 0; i < count; ++i) {
        const CDeformableModel::SVert& v = vertices[i];
        __m128 p = place(bone(v.boneIndex[0]), v.boneLocal[0]);
        if (v.boneCount != 1) {
            p = _mm_mul_ps(p, _mm_set1_ps(v.weight[0]));
            for (int32_t k = 1; k < v.boneCount; ++k)
                p = _mm_add_ps(p, _mm_mul_ps(place(bone(v.boneIndex[k]), v.boneLocal[k]),
                                             _mm_set1_ps(v.weight[k])));
        }
        const __m128i fixed = _mm_cvtps_epi32(_mm_mul_ps(p, units));
        if (i + 1 < count) {
            // The fourth lane lands on the next point's x, written in the next round.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(points[i]), fixed);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(points[i]), fixed);
            points[i][2] = _mm_cvtsi128_si32(_mm_shuffle_epi32(fixed, 2));
        }
    }
}

#endif

} // namespace

void CDeformableModel::deformVertices(int32_t lod, const CXform* boneTransforms,
                                      int32_t (*points)[3]) const {
#if defined(__SSE2__)
    deformSse2(vertexList[lod], vertexCount[lod], boneTransforms, points);
#else
    deformPortable(vertexList[lod], vertexCount[lod], boneTransforms, points);
#endif
}

void CDeformableModel::deformVerticesPortable(int32_t lod, const CXform* boneTransforms,
                                              int32_t (*points)[3]) const {
    deformPortable(vertexList[lod], vertexCount[lod], boneTransforms, points);
}

CVector CDeformableModel::deformVertex(int32_t lod, int32_t vertex,
                                       const CXform* boneTransforms) const {
    return skin(vertexList[lod][vertex], boneTransforms);
}
