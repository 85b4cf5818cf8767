// kfm_testutil.h - shared by the keyframed model tests, replays and benchmarks: a test-side
// writer of the .kfm text form (versions 5 to 8) and binary form (versions 3 and 4) built from
// the format's tables, a few generated models, and small textures for them in the art folder.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/testhome.h"

namespace kfmtest {

struct SPoly {
    int32_t texture = 0;
    int32_t n = 3;
    int32_t corner[4][3] = {}; // vertex index, u, v (16.16)
};

struct SModel {
    int32_t frames = 1;
    int32_t vertices = 0;                          // per frame
    std::vector<std::array<int32_t, 3>> positions; // frames x vertices, 1/256 units
    std::vector<SPoly> polys;
    std::vector<int32_t> opacity; // empty: no environment-map list
    std::vector<std::string> textures;
    std::vector<std::pair<int32_t, int32_t>> parts; // vertexCount, polyCount
    int32_t collision = 0, transparent = 0, backface = 0;
};

// The comment line written before each block; `block` is the line of the format's table
// ("// .KFM version" ...). The default writes it as it stands.
using CommentFn = std::function<std::string(const std::string& block)>;

inline std::string text(const SModel& m, int version, const std::string& eol = "\n",
                        const CommentFn& comment = nullptr) {
    std::string s;
    auto line = [&](const std::string& l) { s += l + eol; };
    auto note = [&](const char* block) { line(comment ? comment(block) : std::string(block)); };
    char buf[256];
    note("// .KFM version");
    line(std::to_string(version));
    note("// vertexCount,polyCount,textureCount,partCount,frameCount");
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d,%d", m.vertices, int(m.polys.size()),
                  int(m.textures.size()), int(m.parts.size()), m.frames);
    line(buf);
    note("// useCollisionListFlag");
    line(std::to_string(m.collision));
    if (version >= 6) {
        note("// transparentPixelFlag");
        line(std::to_string(m.transparent));
    }
    if (version >= 8) {
        note("// disableBackfaceCulling");
        line(std::to_string(m.backface));
    }
    const bool env = version >= 7 && !m.opacity.empty();
    if (version >= 7) {
        note("// envMapListFlag");
        line(env ? "1" : "0");
    }
    note("// vertex list: x,y,z");
    for (const auto& p : m.positions) {
        std::snprintf(buf, sizeof buf, "%d,%d,%d", p[0], p[1], p[2]);
        line(buf);
    }
    note("// poly list: textureIndex, n, verts(index,x2s,y2s)");
    for (const SPoly& p : m.polys) {
        std::string l = std::to_string(p.texture) + "," + std::to_string(p.n);
        for (int k = 0; k < p.n && k < 4; ++k) {
            std::snprintf(buf, sizeof buf, ", %d,%d,%d", p.corner[k][0], p.corner[k][1],
                          p.corner[k][2]);
            l += buf;
        }
        line(l);
    }
    if (env) {
        note("// envMapOpacity list");
        for (int32_t o : m.opacity) line(std::to_string(o));
    }
    note("// texture list");
    for (const std::string& t : m.textures) line(t);
    note("// part list (vertexCount, polyCount)");
    for (const auto& p : m.parts) line(std::to_string(p.first) + "," + std::to_string(p.second));
    return s;
}

inline void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
}

// Binary form; textures as 24-byte entries (type 13, hint 7, 16-byte name field). Names of 16
// characters fill the field without a terminator.
inline std::string binary(const SModel& m, int version) {
    std::string s;
    put32(s, uint32_t(version));
    put32(s, uint32_t(m.vertices));
    put32(s, uint32_t(m.polys.size()));
    put32(s, uint32_t(m.textures.size()));
    put32(s, uint32_t(m.parts.size()));
    put32(s, uint32_t(m.frames));
    if (version == 4) put32(s, uint32_t(m.collision));
    for (const auto& p : m.positions)
        for (int32_t c : p) put32(s, uint32_t(c));
    for (const SPoly& p : m.polys) {
        put32(s, 0);
        put32(s, uint32_t(p.n));
        for (int i = 0; i < 4; ++i) put32(s, 0);
        for (int k = 0; k < 4; ++k)
            for (int w = 0; w < 3; ++w) put32(s, uint32_t(p.corner[k][w]));
    }
    for (const SPoly& p : m.polys) put32(s, uint32_t(p.texture));
    for (const std::string& t : m.textures) {
        put32(s, 13);
        put32(s, 7);
        std::string field = t.substr(0, 16);
        field.resize(16, '\0');
        s += field;
    }
    for (const auto& p : m.parts) {
        put32(s, uint32_t(p.first));
        put32(s, uint32_t(p.second));
    }
    return s;
}

inline SPoly poly(int32_t texture, std::vector<int32_t> vertices, int32_t uvStep = 65536 * 32) {
    SPoly p;
    p.texture = texture;
    p.n = int32_t(vertices.size());
    static const int32_t U[4] = {0, 1, 1, 0}, V[4] = {0, 0, 1, 1};
    for (int k = 0; k < p.n; ++k) {
        p.corner[k][0] = vertices[size_t(k)];
        p.corner[k][1] = U[k] * uvStep;
        p.corner[k][2] = V[k] * uvStep;
    }
    return p;
}

// A unit quad in the plane z = 0 from (0, 0) to (1, 1) (world units), one part, one texture,
// `frames` frames, frame f moved by f along x.
inline SModel quadModel(int32_t frames = 1) {
    SModel m;
    m.frames = frames;
    m.vertices = 4;
    for (int32_t f = 0; f < frames; ++f) {
        const int32_t x = f * 256;
        m.positions.push_back({x, 0, 0});
        m.positions.push_back({x + 256, 0, 0});
        m.positions.push_back({x + 256, 256, 0});
        m.positions.push_back({x, 256, 0});
    }
    m.polys.push_back(poly(0, {0, 1, 2, 3}));
    m.textures = {"stone.raw"};
    m.parts = {{4, 1}};
    return m;
}

// A grid of `cells` x `cells` quads (two triangles each when `triangles`) over `frames` frames,
// each frame lifted by a little; `textures` textures used in runs; one part.
inline SModel gridModel(int32_t cells, int32_t frames, int32_t textures, bool triangles) {
    SModel m;
    m.frames = frames;
    const int32_t side = cells + 1;
    m.vertices = side * side;
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t z = 0; z < side; ++z)
            for (int32_t x = 0; x < side; ++x)
                m.positions.push_back({x * 256, ((x * 7 + z * 3) % 5) * 20 + f * 16, z * 256});
    for (int32_t z = 0; z < cells; ++z)
        for (int32_t x = 0; x < cells; ++x) {
            const int32_t a = z * side + x, b = a + 1, c = a + side + 1, d = a + side;
            const int32_t texture = (z * cells + x) * textures / (cells * cells);
            if (triangles) {
                m.polys.push_back(poly(texture, {a, b, c}));
                m.polys.push_back(poly(texture, {a, c, d}));
            } else {
                m.polys.push_back(poly(texture, {a, b, c, d}));
            }
        }
    for (int32_t t = 0; t < textures; ++t) m.textures.push_back("tex" + std::to_string(t) + ".raw");
    m.parts = {{m.vertices, int32_t(m.polys.size())}};
    return m;
}

// Two parts, a quad and two triangles, three frames, all flags set and an opacity list.
inline SModel flaggedModel() {
    SModel m = quadModel(3);
    m.vertices = 7;
    m.positions.clear();
    for (int32_t f = 0; f < 3; ++f)
        for (int32_t v = 0; v < 7; ++v)
            m.positions.push_back({v * 256 + f, (v % 3) * 128, -v * 64});
    m.polys = {poly(0, {0, 1, 2, 3}), poly(1, {4, 5, 6}), poly(1, {6, 5, 4})};
    m.polys[1].corner[2][1] = -65536;
    m.textures = {"stone.raw", "moss wall.raw"};
    m.parts = {{4, 1}, {3, 2}};
    m.opacity = {0, 128, 255};
    m.collision = 1;
    m.transparent = 1;
    m.backface = 1;
    return m;
}

// art/<name>.raw: a 32 x 32 texture of two colours (palette entries 1 and 2) in squares of
// `square` texels; art/<name>.act: entry 1 is (r, g, b), entry 2 half of it; art/<name>.opa
// (half opaque) when asked.
inline void writeTexture(const std::string& name, int square, uint8_t r, uint8_t g, uint8_t b,
                         bool opacity = false) {
    std::vector<uint8_t> texels(32 * 32), palette(768, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            texels[size_t(y * 32 + x)] = uint8_t(((x / square + y / square) % 2) + 1);
    palette[3] = r, palette[4] = g, palette[5] = b;
    palette[6] = uint8_t(r / 2), palette[7] = uint8_t(g / 2), palette[8] = uint8_t(b / 2);
    testhome::writeFile("art/" + name + ".raw", texels);
    testhome::writeFile("art/" + name + ".act", palette);
    if (opacity) testhome::writeFile("art/" + name + ".opa", std::string(32 * 32, '\x7f'));
}

} // namespace kfmtest
