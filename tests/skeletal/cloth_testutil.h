// cloth_testutil.h - shared by the cloth tests, the .cth fuzz target and the cloth benchmark: a
// square grid mesh saved as a keyframed model, and .cth texts for it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/strutil.h"
#include "scene/models/keyframedmodel.h"

namespace clothtest {

// A grid of side columns and rows rows (side rows when 0) hanging down from y 0 in the plane z 0,
// spacing world units apart and centred on x 0, in quads of texture "cloth.raw"; vertex
// r x side + c is row r (top 0), column c. Saved as models\<name>.
inline void saveGrid(const char* name, int side = 5, float spacing = 0.5f, int rows = 0) {
    CKeyFramedModel mesh;
    if (rows <= 0) rows = side;
    const int quads = (side - 1) * (rows - 1);
    mesh.allocate(side * rows, quads, 1, 1, 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < side; ++c) {
            int32_t* p = mesh.positions + 3 * (r * side + c);
            p[0] = int32_t((float(c) - float(side - 1) / 2) * spacing * 256.0f);
            p[1] = int32_t(-float(r) * spacing * 256.0f);
            p[2] = 0;
        }
    int f = 0;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < side; ++c, ++f) {
            SKeyFramedPoly& poly = mesh.polys[f];
            poly.cornerCount = 4;
            const int corners[4] = {r * side + c, (r + 1) * side + c, (r + 1) * side + c + 1,
                                    r * side + c + 1};
            const int uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int k = 0; k < 4; ++k) {
                poly.corner[k][0] = corners[k];
                poly.corner[k][1] = uv[k][0] * 65536 * 255;
                poly.corner[k][2] = uv[k][1] * 65536 * 255;
            }
            mesh.polyTexture[f] = 0;
        }
    copyString(mesh.textures[0].name, sizeof mesh.textures[0].name, "cloth.raw");
    mesh.parts[0] = {side * rows, quads};
    mesh.saveText(name);
}

// A cylinder line of a .cth file.
struct SCylinder {
    std::string name;
    float xRadius = 0.25f, yRadius = 0.25f;
    float offset[3] = {0, 0, 0};
    float angles[3] = {0, 0, 0}; // as written: p, h, b
    float lengthOverride = 0;
};

// A .cth text of the given version on models\<mesh>: the parameter line as the version writes
// it, the locked vertices and the cylinders.
inline std::string cthText(int version, const std::string& mesh, const std::vector<int>& locked,
                           const std::vector<SCylinder>& cylinders = {},
                           const std::string& parameters = "0.25,16,0.8,0.01,0.4,0.6,0.1,0.2",
                           int doubleSided = 1, const std::string& transparency = "0.75") {
    std::string s = "version\n" + std::to_string(version) + "\nmodel\n" + mesh + "\n" +
                    "weight,gravity,dampen,spring,bodyFriction,floorFriction,windArea,momInert\n" +
                    parameters + "\ntransparency\n" + transparency + "\n";
    if (version >= 2) s += "doubleSided\n" + std::to_string(doubleSided) + "\n";
    s += "lockedVertexCount\n" + std::to_string(locked.size()) + "\nlockedVertexList\n";
    for (int v : locked) s += std::to_string(v) + "\n";
    s += "collideBoneCount\n" + std::to_string(cylinders.size()) + "\n";
    for (const SCylinder& c : cylinders) {
        char line[256];
        std::snprintf(line, sizeof line, "\"%s\",%g,%g, %g,%g,%g, %g,%g,%g, %g\n", c.name.c_str(),
                      double(c.xRadius), double(c.yRadius), double(c.offset[0]),
                      double(c.offset[1]), double(c.offset[2]), double(c.angles[0]),
                      double(c.angles[1]), double(c.angles[2]), double(c.lengthOverride));
        s += line;
    }
    return s;
}

// The top row of a side x side grid.
inline std::vector<int> topRow(int side = 5) {
    std::vector<int> row;
    for (int c = 0; c < side; ++c) row.push_back(c);
    return row;
}

} // namespace clothtest
