// roomscene.cpp - the sample's S3D scene "study.s3d": a room to import into a set.
#include "sample/roomscene.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The room's extent in world units: x -20..20, y (up) -5..7, z -15..15, so that the set viewer,
// which starts at the origin, stands in the middle of it at eye height; the table stands to one
// side.
constexpr float HALF_WIDTH = 20.0f, FLOOR = -5.0f, CEILING = 7.0f, HALF_DEPTH = 15.0f;
constexpr float TABLE_X = 8.0f, TABLE_Z = 5.0f, TABLE_HALF = 3.0f, TABLE_TOP = -1.0f;

enum ETexture { eWalls, eFloor, eCeiling, eTable, TEXTURE_COUNT };
const char* const TEXTURES[TEXTURE_COUNT] = {"stone.raw", "planks.raw", "plaster.raw", "wood.raw"};

struct SPoint {
    float x, y, z;
};

// One quad, its corners in order around it, drawn as two triangles.
struct SQuad {
    ETexture texture;
    SPoint corners[4];
};

std::vector<SQuad> roomQuads() {
    const float w = HALF_WIDTH, f = FLOOR, c = CEILING, d = HALF_DEPTH, top = TABLE_TOP;
    const float x0 = TABLE_X - TABLE_HALF, x1 = TABLE_X + TABLE_HALF;
    const float z0 = TABLE_Z - TABLE_HALF, z1 = TABLE_Z + TABLE_HALF;
    return {
        // The shell, seen from inside.
        {eFloor, {{-w, f, -d}, {-w, f, d}, {w, f, d}, {w, f, -d}}},
        {eCeiling, {{-w, c, -d}, {w, c, -d}, {w, c, d}, {-w, c, d}}},
        {eWalls, {{-w, f, -d}, {w, f, -d}, {w, c, -d}, {-w, c, -d}}},
        {eWalls, {{w, f, d}, {-w, f, d}, {-w, c, d}, {w, c, d}}},
        {eWalls, {{-w, f, d}, {-w, f, -d}, {-w, c, -d}, {-w, c, d}}},
        {eWalls, {{w, f, -d}, {w, f, d}, {w, c, d}, {w, c, -d}}},
        // The table, seen from outside.
        {eTable, {{x0, top, z0}, {x0, top, z1}, {x1, top, z1}, {x1, top, z0}}},
        {eTable, {{x0, f, z0}, {x0, top, z0}, {x1, top, z0}, {x1, f, z0}}},
        {eTable, {{x1, f, z1}, {x1, top, z1}, {x0, top, z1}, {x0, f, z1}}},
        {eTable, {{x0, f, z1}, {x0, top, z1}, {x0, top, z0}, {x0, f, z0}}},
        {eTable, {{x1, f, z0}, {x1, top, z0}, {x1, top, z1}, {x1, f, z1}}},
    };
}

void appendLine(std::string& text, const char* format, double a, double b, double c) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b, c);
    text += line;
}

} // namespace

void addRoomScene(SampleFiles& files) {
    const std::vector<SQuad> quads = roomQuads();
    const int triangles = int(quads.size()) * 2, vertices = int(quads.size()) * 4;
    std::string t = "// S3D scene version\n103\n";
    t += "// textures,triangles,vertices,parts,frames,lights,cameras\n";
    t += std::to_string(TEXTURE_COUNT) + "," + std::to_string(triangles) + "," +
         std::to_string(vertices) + ",1,1,2,2\n";
    t += "// part list\n\"study\"," + std::to_string(triangles) + "\n";
    t += "// texture list\n";
    for (const char* texture : TEXTURES) t += std::string(texture) + "\n";
    // Each quad's corners take the texture's corners (0,0) (0,1) (1,1) (1,0).
    t += "// triangle list\n";
    for (size_t q = 0; q < quads.size(); ++q) {
        const int v = int(q) * 4;
        char line[96];
        std::snprintf(line, sizeof line, "%d, %d,0,0, %d,0,1, %d,1,1\n", int(quads[q].texture), v,
                      v + 1, v + 2);
        t += line;
        std::snprintf(line, sizeof line, "%d, %d,0,0, %d,1,1, %d,1,0\n", int(quads[q].texture), v,
                      v + 2, v + 3);
        t += line;
    }
    t += "// vertex list\n";
    for (const SQuad& quad : quads)
        for (const SPoint& p : quad.corners) appendLine(t, "%g,%g,%g\n", p.x, p.y, p.z);
    // An omni lamp over the table and a spot light from a high corner towards it: name, type
    // (1 omni, 0 spot), position, colour, then the omni's attenuation range or the spot's pitch,
    // bank and heading.
    t += "// light list\n";
    t += "\"lamp\",1,8,4,5,255,210,150 ,4,30\n";
    t += "\"window\",0,-17,5,-12,200,220,255 ,0.5,0,0.8\n";
    // Two cameras: name, position, pitch, bank, heading, field of view (radians); the matrix
    // columns and the position again.
    t += "// camera list\n";
    t += "\"door\",0,2,-13,0.2,0,0,1.2\n1,0,0\n0,1,0\n0,0,1\n0,2,-13\n";
    t += "\"corner\",17,4,12,0.3,0,3.9,1.1\n1,0,0\n0,1,0\n0,0,1\n17,4,12\n";
    addSampleFile(files, "models/study.s3d", t);
}
