// geometry_testutil.h - shared by the world geometry tests: generated levels (random triangles,
// axis-aligned rooms), building them into gRaytrace (with the editor toolkit made usable for the
// crunch's progress window), triangle areas, and a test-side writer of the geometry file formats
// (every version) and part records built from the format's tables.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "scene/world/raytrace.h"
#include "tests/ui/edtools_headless.h"

namespace geotest {

struct STri {
    CVector c[3];
    int ground = 0;
};

inline CVector sub(const CVector& a, const CVector& b) {
    return CVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline double area(const CVector& a, const CVector& b, const CVector& c) {
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

// init, addTriangle for each, crunch(10). The crunch shows its progress window, so the toolkit
// is made usable first (edtest::useHeadlessToolkit).
inline void build(const std::vector<STri>& tris, float cell = GEOMETRY_CELL_SIZE) {
    edtest::useHeadlessToolkit();
    gRaytrace.init();
    for (const STri& t : tris) gRaytrace.addTriangle(t.c[0], t.c[1], t.c[2], t.ground);
    gRaytrace.crunch(cell);
}

// count random triangles with corners in [lo, hi]^3 and edges up to `size`, ground types 1..13.
inline std::vector<STri> randomTriangles(int count, float lo, float hi, float size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(lo, hi), off(-size, size);
    std::vector<STri> out;
    for (int i = 0; i < count; ++i) {
        STri t;
        const CVector a(pos(rng), pos(rng), pos(rng));
        t.c[0] = a;
        for (int k = 1; k < 3; ++k) {
            CVector p(a.x + off(rng), a.y + off(rng), a.z + off(rng));
            p.x = std::fmin(std::fmax(p.x, lo), hi);
            p.y = std::fmin(std::fmax(p.y, lo), hi);
            p.z = std::fmin(std::fmax(p.z, lo), hi);
            t.c[k] = p;
        }
        t.ground = 1 + int(rng() % 13);
        out.push_back(t);
    }
    return out;
}

// An axis-aligned quad as two triangles, wound so that the stored normal is `normalSign` along
// its axis (the queries count a hit moving along the stored normal).
inline void addQuad(std::vector<STri>& out, int axis, float at, float a0, float a1, float b0,
                    float b1, int normalSign, int ground) {
    auto point = [&](float a, float b) {
        if (axis == 0) return CVector(at, a, b);
        if (axis == 1) return CVector(b, at, a);
        return CVector(a, b, at);
    };
    CVector p[4] = {point(a0, b0), point(a1, b0), point(a1, b1), point(a0, b1)};
    STri t1{{p[0], p[1], p[2]}, ground}, t2{{p[0], p[2], p[3]}, ground};
    // Check the winding against the wanted sign and flip both when needed.
    CMorvexTriangle probe;
    probe.set(t1.c[0], t1.c[1], t1.c[2]);
    const float n = axis == 0 ? probe.normal.x : axis == 1 ? probe.normal.y : probe.normal.z;
    if ((n > 0) != (normalSign > 0)) {
        std::swap(t1.c[1], t1.c[2]);
        std::swap(t2.c[1], t2.c[2]);
    }
    out.push_back(t1);
    out.push_back(t2);
}

// A level of axis-aligned rooms in [0, 95] x [0, 38] x [0, 95] (cells of 9.5 on x and z, 9.5
// on y): a floor at y = 0 and a ceiling at y = 38 (outer faces of the grid), and walls at random
// places that keep clear of the inner cell planes (multiples of 9.5), so no triangle lies in two
// cubes. Floors face up (stored normal down, the way a falling segment hits them).
inline std::vector<STri> roomLevel(int walls, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<STri> out;
    addQuad(out, 1, 0.0f, 0.0f, 95.0f, 0.0f, 95.0f, -1, 2);
    addQuad(out, 1, 38.0f, 0.0f, 95.0f, 0.0f, 95.0f, 1, 3);
    auto offGrid = [&](float lo, float hi) {
        for (;;) {
            std::uniform_real_distribution<float> d(lo, hi);
            const float v = d(rng);
            const float r = std::fmod(v, 9.5f);
            if (r > 0.5f && r < 9.0f) return v;
        }
    };
    for (int i = 0; i < walls; ++i) {
        const int axis = (rng() & 1) ? 0 : 2;
        const float at = offGrid(1.0f, 94.0f);
        const float a0 = offGrid(0.0f, 30.0f), b0 = offGrid(0.0f, 80.0f);
        const float a1 = std::fmin(a0 + offGrid(1.0f, 20.0f), 38.0f);
        const float b1 = std::fmin(b0 + offGrid(2.0f, 30.0f), 95.0f);
        if (axis == 0)
            addQuad(out, 0, at, a0, a1, b0, b1, (rng() & 1) ? 1 : -1, 4 + i % 9);
        else
            addQuad(out, 2, at, b0, b1, a0, a1, (rng() & 1) ? 1 : -1, 4 + i % 9);
        // A small floor piece on top of the wall's foot.
        const float fx = offGrid(0.5f, 90.0f), fz = offGrid(0.5f, 90.0f);
        const float fy = offGrid(0.5f, 30.0f);
        addQuad(out, 1, fy, fz, std::fmin(fz + 4.0f, 95.0f), fx, std::fmin(fx + 4.0f, 95.0f), -1,
                5);
    }
    return out;
}

// Sum of the areas per ground type over every cube triangle of gRaytrace.
inline std::map<int, double> cubeAreas() {
    std::map<int, double> out;
    const int64_t cells = gRaytrace.cellCount();
    for (int64_t i = 0; i < cells; ++i) {
        const CMorvexCube& c = gRaytrace.cubes[i];
        for (int32_t t = 0; t < c.triangleCount; ++t)
            out[c.groundTypes[t]] += area(*c.triangles[t].corner[0], *c.triangles[t].corner[1],
                                          *c.triangles[t].corner[2]);
    }
    return out;
}

inline std::map<int, double> inputAreas(const std::vector<STri>& tris) {
    std::map<int, double> out;
    for (const STri& t : tris) out[t.ground & 0xFF] += area(t.c[0], t.c[1], t.c[2]);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Test-side file writer, from the format's tables
// ---------------------------------------------------------------------------------------------

class CBytes {
public:
    std::string s;
    void i32(int32_t v) {
        for (int i = 0; i < 4; ++i) s += char((uint32_t(v) >> (8 * i)) & 255);
    }
    void f32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        i32(int32_t(u));
    }
    void vec(const CVector& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    void bytes(const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }
    void fill(size_t n, char c = 0) { s.append(n, c); }
};

// A part record: name (32 bytes), V, F, 48 bytes of vectors and bounds, T, T names, frames, V
// vertices, V normals, F faces (32 bytes in "newformat", 72 otherwise).
struct SPartRecord {
    std::string name = "newformat";
    std::vector<int32_t> vertices;           // 3 per vertex
    std::vector<int32_t> normals;            // 3 per vertex
    std::vector<std::vector<int32_t>> faces; // each: plane 4 words + 4 indices (new layout),
                                             // or 18 words (old layout)
    int32_t textures = 0;
    int32_t frames = 1;
};

inline void putPart(CBytes& b, const SPartRecord& p) {
    std::string name = p.name;
    name.resize(32, '\0');
    b.bytes(name.data(), 32);
    b.i32(int32_t(p.vertices.size() / 3));
    b.i32(int32_t(p.faces.size()));
    for (int i = 0; i < 12; ++i) b.i32(i * 7 - 20); // two vectors and the bounds
    b.i32(p.textures);
    for (int i = 0; i < p.textures; ++i) {
        char n[16] = {};
        std::snprintf(n, sizeof n, "tex%d", i);
        b.bytes(n, 16);
    }
    b.i32(p.frames);
    for (int32_t v : p.vertices) b.i32(v);
    for (int32_t v : p.normals) b.i32(v);
    for (const std::vector<int32_t>& f : p.faces)
        for (int32_t w : f) b.i32(w);
}

// A small part with one triangle face in the new layout.
inline SPartRecord smallPart() {
    SPartRecord p;
    p.vertices = {0, 0, 0, 256, 0, 0, 0, 0, 256};
    p.normals = {0, 65535, 0, 0, 65535, 0, 0, 65535, 0};
    p.faces = {{0, 0, 0, 0, 0, 1, 2, -1}};
    return p;
}

// One cell of an old file: its triangles with their ground types and 64 voxel bytes.
struct SOldCell {
    int32_t count = 0; // the stored count (may differ from tris for version 3)
    std::vector<CMorvexTriangle> tris;
    std::vector<uint8_t> ground;
    uint8_t voxels[64] = {};
};

inline void putOldTriangle(CBytes& b, const CMorvexTriangle& t) {
    for (int i = 0; i < 3; ++i) b.vec(t.corner[i]);
    b.vec(t.normal);
    b.f32(t.distance);
    b.i32(t.axis);
}

inline void putHeader(CBytes& b, int32_t version, int32_t nx, int32_t ny, int32_t nz,
                      const CVector& minimum, const CVector& maximum, const CVector& cell) {
    b.i32(version);
    b.i32(nx);
    b.i32(ny);
    b.i32(nz);
    b.vec(minimum);
    b.vec(maximum);
    b.vec(cell);
}

// A whole old file of version 1, 2 or 3 over nx x ny x nz cells of size `cell` from `minimum`.
inline std::string oldFile(int32_t version, int32_t nx, int32_t ny, int32_t nz,
                           const CVector& minimum, const CVector& cell,
                           const std::vector<SOldCell>& cells) {
    CBytes b;
    const CVector maximum(minimum.x + cell.x * float(nx), minimum.y + cell.y * float(ny),
                          minimum.z + cell.z * float(nz));
    putHeader(b, version, nx, ny, nz, minimum, maximum, cell);
    if (version == 3) {
        for (const SOldCell& c : cells) {
            b.i32(c.count);
            if (c.count <= 0) continue;
            putPart(b, smallPart());
            b.bytes(c.voxels, 64);
        }
        for (const SOldCell& c : cells)
            for (const CMorvexTriangle& t : c.tris) putOldTriangle(b, t);
        for (const SOldCell& c : cells) b.bytes(c.ground.data(), c.ground.size());
        return b.s;
    }
    for (const SOldCell& c : cells) {
        b.i32(int32_t(c.tris.size()));
        for (const CMorvexTriangle& t : c.tris) putOldTriangle(b, t);
        if (!c.tris.empty()) putPart(b, smallPart());
        b.bytes(c.voxels, 64);
        if (version == 2) b.bytes(c.ground.data(), c.ground.size());
    }
    return b.s;
}

} // namespace geotest
