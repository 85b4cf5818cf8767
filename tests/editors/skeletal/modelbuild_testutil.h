// modelbuild_testutil.h - shared by the model build's tests, fuzz targets and benchmark: .POS and
// segmented S3D text made from lists, a small model filled in memory, and a double of the
// texture packer that gives every listed texture a page of its own.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/strutil.h"
#include "shape/cram.h"
#include "skeletal/deformable.h"
#include "tests/skeletal/bon_testutil.h"

namespace buildtest {

struct STri {
    int texture;
    int index[3];
    float u[3], v[3];
};
using SWeights = std::vector<std::pair<int, float>>; // (bone in file order, weight)

inline std::string triLine(const STri& t, const char* format) {
    char line[256];
    std::snprintf(line, sizeof line, format, t.texture, t.index[0], double(t.u[0]), double(t.v[0]),
                  t.index[1], double(t.u[1]), double(t.v[1]), t.index[2], double(t.u[2]),
                  double(t.v[2]));
    return line;
}

inline std::string vertexLines(const std::vector<CVector>& verts) {
    std::string text;
    for (const CVector& p : verts) text += bontest::vectorLine(p);
    return text;
}

// The pose exporter's text: bones and one frame, then counts, textures, triangles, vertices and
// per vertex its weights.
inline std::string posText(const std::vector<bontest::SBonBone>& bones,
                           const bontest::SBonFrame& frame,
                           const std::vector<std::string>& textures, const std::vector<STri>& tris,
                           const std::vector<CVector>& verts,
                           const std::vector<SWeights>& weights) {
    std::string text = bontest::bonText(bones, {frame});
    text += "// textures, vertices, triangles\n" + std::to_string(textures.size()) + ", " +
            std::to_string(verts.size()) + ", " + std::to_string(tris.size()) + "\n";
    text += "// textures\n";
    for (const std::string& t : textures) text += t + "\n";
    text += "// triangles\n";
    for (const STri& t : tris) text += triLine(t, "%d, %d,%g,%g, %d,%g,%g, %d,%g,%g\n");
    text += "// vertices\n" + vertexLines(verts);
    text += "// weights\n";
    for (const SWeights& w : weights) {
        text += std::to_string(w.size()) + "\n";
        for (const auto& [bone, weight] : w) {
            char line[64];
            std::snprintf(line, sizeof line, "\t%d, %g\n", bone, double(weight));
            text += line;
        }
    }
    return text;
}

// A segmented scene: per part its name and its faces (the faces follow each other part by part).
struct SPart {
    std::string name;
    std::vector<STri> faces;
};
inline std::string segmentedText(const std::vector<SPart>& parts,
                                 const std::vector<std::string>& textures,
                                 const std::vector<CVector>& verts, int version = 103) {
    size_t faces = 0;
    for (const SPart& p : parts) faces += p.faces.size();
    std::string text = "// S3D version\n" + std::to_string(version) + "\n// counts\n" +
                       std::to_string(textures.size()) + "," + std::to_string(faces) + "," +
                       std::to_string(verts.size()) + "," + std::to_string(parts.size()) +
                       ",1,0,0\n// parts\n";
    for (const SPart& p : parts)
        text += "0," + std::to_string(verts.size()) + ",0," + std::to_string(p.faces.size()) +
                ",\"" + p.name + "\"\n";
    text += "// textures\n";
    for (const std::string& t : textures) text += t + "\n";
    text += "// faces\n";
    for (const SPart& p : parts)
        for (const STri& t : p.faces) text += triLine(t, "%d,%d,%g,%g,%d,%g,%g,%d,%g,%g\n");
    text += "// vertices\n" + vertexLines(verts);
    return text;
}

inline STri tri(int texture, int a, int b, int c) {
    return STri{texture, {a, b, c}, {0, 16, 16}, {0, 0, 16}};
}

// One LOD of the given vertices (rigid on bone 0) and triangles, one texture set of the given
// names, one part; bound to no skeleton.
inline void fillModel(CDeformableModel& m, const std::vector<CVector>& verts,
                      const std::vector<STri>& tris, const std::vector<std::string>& textures) {
    m.allocMemory(1, 1, int32_t(textures.size()), 1);
    m.allocLOD(0, int32_t(verts.size()), int32_t(tris.size()), 0);
    for (size_t i = 0; i < verts.size(); ++i) {
        CDeformableModel::SVert& v = m.vertexList[0][i];
        v.boneCount = 1;
        v.weight[0] = 1.0f;
        v.boneLocal[0] = verts[i];
    }
    for (size_t i = 0; i < tris.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            m.triList[0][i].index[c] = uint16_t(tris[i].index[c]);
            m.triList[0][i].u[c] = uint16_t(tris[i].u[c] * 256);
            m.triList[0][i].v[c] = uint16_t(tris[i].v[c] * 256);
        }
        m.triTexture[0][i] = tris[i].texture;
    }
    for (size_t t = 0; t < textures.size(); ++t)
        copyString(m.textureSets[0][t].name, sizeof m.textureSets[0][t].name, textures[t].c_str());
    m.makeSinglePart();
}

// The packer double: every texture listed gets a page of its own, named like the packer's pages
// ("<base>_<n>.RAW"); coordinates stay.
struct SOwnPages {
    std::vector<std::string> listed;
    std::string base;
    int crams = 0;
    int written = 1; // what the packing answers
};
inline SOwnPages gOwnPages;
inline const SKfmCramCalls OWN_PAGES = {
    [](int) { gOwnPages.listed.clear(); },
    [](int) {},
    [](const char* name, int32_t, int32_t, int32_t, int32_t) {
        gOwnPages.listed.push_back(name);
        return int(gOwnPages.listed.size()) - 1;
    },
    [](SCramOptions* options) { cramInitOptions(options); },
    [](const SCramOptions* options) {
        gOwnPages.base = options->baseName;
        ++gOwnPages.crams;
        return gOwnPages.written;
    },
    [] { return gOwnPages.written ? int(gOwnPages.listed.size()) : 0; },
    [](const char* name) {
        for (size_t i = 0; i < gOwnPages.listed.size(); ++i)
            if (equalFolded(gOwnPages.listed[i].c_str(), name)) return int(i);
        return -1;
    },
    [](int, float*, float*) {},
    [](int index) { return index; },
    [](int page) {
        static char name[96];
        std::snprintf(name, sizeof name, "%s_%X.RAW", gOwnPages.base.c_str(), page + 1);
        return static_cast<const char*>(name);
    },
};

} // namespace buildtest
