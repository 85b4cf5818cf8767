// import_testutil.h - shared by the geometry and skin-weight import tests, their fuzz targets
// and the import benchmark: S3D scene text and VPH files written field by field.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace importtest {

struct SFace {
    int texture;
    int index[3];
    float u[3], v[3];
};

// An S3D scene: version, counts line, one part, the textures, faces and vertices.
inline std::string s3dText(int version, const std::vector<std::string>& textures,
                           const std::vector<SFace>& faces, const std::vector<float>& xyz) {
    const size_t vertices = xyz.size() / 3;
    std::string text = "// S3D\n" + std::to_string(version) + "\n// counts\n" +
                       std::to_string(textures.size()) + "," + std::to_string(faces.size()) + "," +
                       std::to_string(vertices) + ",1,1,0,0\n// parts\n0,0,0," +
                       std::to_string(faces.size()) + ",\"body\"\n// textures\n";
    for (const std::string& t : textures) text += t + "\n";
    text += "// faces\n";
    char line[256];
    for (const SFace& f : faces) {
        std::snprintf(line, sizeof line, "%d,%d,%g,%g,%d,%g,%g,%d,%g,%g\n", f.texture,
                      f.index[0], double(f.u[0]), double(f.v[0]), f.index[1], double(f.u[1]),
                      double(f.v[1]), f.index[2], double(f.u[2]), double(f.v[2]));
        text += line;
    }
    text += "// vertices\n";
    for (size_t i = 0; i < vertices; ++i) {
        std::snprintf(line, sizeof line, "%g,%g,%g\n", double(xyz[i * 3]), double(xyz[i * 3 + 1]),
                      double(xyz[i * 3 + 2]));
        text += line;
    }
    return text;
}

// A VPH file written field by field: the links, the vertices, the link count written (INT32_MIN:
// the links' count) and the length of the skipped block (only lengths of 0 to 999 get their
// bytes, so a larger one reaches past the file).
struct SVphVertex {
    int32_t firstLink, secondLink;
    float blend;
};
inline void putInt(std::vector<uint8_t>& out, int32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}
inline void putFloat(std::vector<uint8_t>& out, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    putInt(out, bits);
}
inline std::vector<uint8_t> vphBytes(const std::vector<std::string>& links,
                                     const std::vector<SVphVertex>& vertices,
                                     int32_t linkCount = INT32_MIN,
                                     int32_t skipLength = 3) {
    std::vector<uint8_t> out(2, 0);
    putInt(out, linkCount == INT32_MIN ? int32_t(links.size()) : linkCount);
    out.resize(54, 0xAB);
    for (const std::string& name : links) {
        putInt(out, int32_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.resize(out.size() + 258, 0xCD);
    }
    putInt(out, 0);
    putInt(out, skipLength);
    out.resize(out.size() + size_t(skipLength > 0 && skipLength < 1000 ? skipLength : 0) + 48, 0xEF);
    putInt(out, int32_t(vertices.size()));
    for (const SVphVertex& v : vertices) {
        putInt(out, v.firstLink);
        out.resize(out.size() + 12, 0x11);
        putInt(out, v.secondLink);
        putFloat(out, v.blend);
        out.resize(out.size() + 8, 0x22);
    }
    return out;
}

} // namespace importtest
