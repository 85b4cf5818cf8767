// vertexlight_bench.cpp - the set's vertex lighting against a plain per-vertex lighting loop in
// the same run: CMorvexSet::lightVerticies of 20,000 vertices with their normals, lit by 4 spot
// lights and 8 omni lights collected for the model's box, against one dot product of each
// vertex's normal with a light direction. Ratio: reference time / our time (below 1: ours does
// more than the reference).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/sets/screenrig.h"
#include "bench/timepair.h"
#include "raster/fixedmath.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/light.h"
#include "sets/set.h"
#include "sets/setlight.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace {

using benchpair::timePair;

constexpr int VERTICES = GLOBAL_VERTEX_COUNT;

// The light lists hold raw pointers into this rig, so it has to outlive every lighting call.
// `screen` is declared first, so the raster state and the frame are set up before the constructor
// body makes lights and places the camera.
struct SLightRig {
    benchsets::SScreenRig screen;
    std::vector<std::unique_ptr<CMorvexLight>> spots;
    C3DSLight omni[8];
    std::vector<int32_t> points, normals;

    SLightRig()
        : points(size_t(VERTICES) * 3), normals(size_t(VERTICES) * 3) {
        for (int i = 0; i < 4; ++i) {
            // Each light has its own heap allocation, so the pointer stored in visibleSpotList
            // stays valid when the vector grows.
            spots.push_back(std::make_unique<CMorvexLight>(64, 64));
            CMorvexLight& s = *spots.back();
            s.init();
            s.castsShadows = 0;
            s.position = CVector(float(i) * 2.0f - 3.0f, 8.0f, -2.0f);
            s.orientation.setRotation(CVector(1.2f, 0, 0));
            s.beginScene(0);
            s.endScene();
            s.farDistance = 20.0f;
            s.enabled = 1;
            visibleSpotList[i] = &s;
        }
        visibleSpotCount = 4;
        for (int i = 0; i < 8; ++i) {
            omni[i].pos = CVector(float(i) - 4.0f, 2.0f, 1.0f);
            omni[i].attenEnd = 6.0f;
            // The square and the inverse are stored separately from attenEnd; a new range means
            // changing all three: 6, 36 and 1/6.
            omni[i].attenEndSquared = 36.0f;
            omni[i].invAttenEnd = 1.0f / 6.0f;
            omni[i].colour[0] = omni[i].colour[1] = omni[i].colour[2] = 100.0f;
            omniList[i] = &omni[i];
        }
        omniCount = 8;
        for (int v = 0; v < VERTICES; ++v) {
            // At 256 steps per unit the 200-column grid spans x from -800 to 792, about -3.1 to
            // 3.1 units. With 20,000 vertices y runs from -400 to 392 and z stays under one unit,
            // so all points lie inside the box given to setLightSources.
            points[size_t(v) * 3] = (v % 200) * 8 - 800;
            points[size_t(v) * 3 + 1] = (v / 200) * 8 - 400;
            points[size_t(v) * 3 + 2] = (v * 13) % 256;
            normals[size_t(v) * 3] = 0;
            // 46340 is about 0.7071 in 16.16, so (0, 0.7071, -0.7071) has unit length.
            normals[size_t(v) * 3 + 1] = 46340;
            normals[size_t(v) * 3 + 2] = -46340;
        }
        gRenderer->setCameraPosition(CVector(0, 0, -10));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
    }
    ~SLightRig() {
        // This runs before the members are destroyed, so the global counts no longer cover
        // pointers to lights about to go.
        visibleSpotCount = omniCount = 0;
    }
};

void BM_LightVerticiesAgainstDotProducts(benchmark::State& state) {
    SLightRig rig;
    const CVector at(0, 0, 0), angles(0, 0, 0), lo(-4, -2, 0), hi(4, 2, 1);
    const int32_t direction[3] = {0, -46340, 46340};
    timePair(
        state,
        [&] {
            // Collecting the lights is repeated in each timed call, so its cost counts towards our
            // time.
            gSet.setLightSources(&at, &angles, &lo, &hi, nullptr);
            gSet.lightVerticies(VERTICES, 0, nullptr, rig.points.data(), 4, rig.normals.data());
        },
        [&] {
            for (int v = 0; v < VERTICES; ++v) {
                const int32_t* n = &rig.normals[size_t(v) * 3];
                // The direction runs opposite to the normals, so the dot product is negative and
                // the minus sign makes it brightness: two products of about -32767 give roughly
                // 65533.
                int32_t l = -(fixMul(n[0], direction[0]) + fixMul(n[1], direction[1]) +
                              fixMul(n[2], direction[2]));
                // Normals facing away clamp to 0, and the top is 0xFFFF, one step below 1.0 in
                // 16.16.
                l = l < 0 ? 0 : l > 0xFFFF ? 0xFFFF : l;
                gVertexPool[v].shade = gVertexPool[v].lightGreen = gVertexPool[v].lightBlue = l;
            }
        });
}
BENCHMARK(BM_LightVerticiesAgainstDotProducts)->Unit(benchmark::kMillisecond);

} // namespace
