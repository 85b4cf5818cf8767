// clothmesh.cpp - the sample's cloth mesh "cape.kfm".
#include "sample/clothmesh.h"

#include <cstdio>
#include <string>

namespace {

// Builds the cloth as model text in one string and hands it to addSampleFile at the end. Vertices
// are written row by row from the top left and the quads refer to them by position, so both loops
// must agree on row * GRID + column.
constexpr int GRID = 5;       // vertices along each side
constexpr float LEFT = -0.6f; // world units
constexpr float TOP = 1.9f;
constexpr float STEP_X = 0.3f;
constexpr float STEP_Y = 0.375f;
constexpr float BACK = -0.6f;      // behind the post (which spans -0.5 .. 0.5)
// Equals 32 / (GRID - 1), so a change of GRID needs a new value here.
constexpr int TEXELS_PER_CELL = 8; // the 32-texel texture across the four cells

int fixed(float v) { return int(v * 256.0f + (v < 0.0f ? -0.5f : 0.5f)); }

} // namespace

void addClothMesh(SampleFiles& files) {
    const int quads = (GRID - 1) * (GRID - 1);
    std::string t;
    char line[160];
    t += "// .KFM version\n8\n";
    t += "// vertexCount,polyCount,textureCount,partCount,frameCount\n";
    std::snprintf(line, sizeof line, "%d,%d,1,1,1\n", GRID * GRID, quads);
    t += line;
    t += "// useCollisionListFlag\n0\n// transparentPixelFlag\n0\n";
    t += "// disableBackfaceCulling\n1\n// envMapListFlag\n0\n";
    t += "// vertex list: x,y,z\n";
    for (int r = 0; r < GRID; ++r)
        for (int c = 0; c < GRID; ++c) {
            std::snprintf(line, sizeof line, "%d,%d,%d\n", fixed(LEFT + STEP_X * float(c)),
                          fixed(TOP - STEP_Y * float(r)), fixed(BACK));
            t += line;
        }
    t += "// poly list: textureIndex, n, verts(index,x2s,y2s)\n";
    for (int r = 0; r + 1 < GRID; ++r)
        for (int c = 0; c + 1 < GRID; ++c) {
            // Corners run round the cell's edge; swapping the last two would make the quad cross
            // itself.
            const int corners[4][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
            std::string poly = "0,4";
            for (const auto& k : corners) {
                // Texture positions are 16.16 fixed point: column 4 gives 4 * 8 * 65536 = 2097152,
                // texel 32.
                std::snprintf(line, sizeof line, ", %d,%d,%d", k[0] * GRID + k[1],
                              k[1] * TEXELS_PER_CELL * 65536, k[0] * TEXELS_PER_CELL * 65536);
                poly += line;
            }
            t += poly + "\n";
        }
    t += "// texture list\nwavebody.raw\n";
    std::snprintf(line, sizeof line, "// part list (vertexCount, polyCount)\n%d,%d\n", GRID * GRID,
                  quads);
    t += line;
    addSampleFile(files, "models/cape.kfm", t);
}
