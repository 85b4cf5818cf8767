// fireeffects.cpp - the sample's placeholder effect textures and models of the fire system.
#include "sample/fireeffects.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Generates tinted glow textures and single-triangle models under fixed names. Each texture is a
// brightness map of palette indices plus a palette that turns brightness into the tint, so effects
// of different colour share the same texels. The models all name one of these textures, which is
// added in the same run.
constexpr int SIDE = 64;

// A blob that fades from the centre (with band: a stripe that fades from the middle column,
// the same down the texture, the beam body), in a palette ramp from black to the tint.
void addBlob(SampleFiles& files, const std::string& name, int red, int green, int blue,
             bool band = false) {
    std::string texels(size_t(SIDE * SIDE), '\0');
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            // The centre 31.5 lies between texels 31 and 32, which keeps the shape symmetric on an
            // even side.
            const double d =
                band ? std::fabs(x - 31.5) / 32.0 : std::hypot(x - 31.5, y - 31.5) / 32.0;
            // Without the cut at 1 the square would rise again outside the circle: a corner has d
            // of about 1.39 and would get index 39 instead of 0. The four middle texels reach 244,
            // not 255.
            const double v = d >= 1.0 ? 0.0 : (1.0 - d) * (1.0 - d);
            texels[size_t(y * SIDE + x)] = char(int(std::lround(v * 255.0)));
        }
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i) {
        // Multiplying before the integer division keeps the ramp smooth and makes entry 255
        // exactly the tint; for red 200, entry 128 is 25600 / 255 = 100.
        palette[size_t(i * 3)] = char(red * i / 255);
        palette[size_t(i * 3 + 1)] = char(green * i / 255);
        palette[size_t(i * 3 + 2)] = char(blue * i / 255);
    }
    addSampleFile(files, "art/" + name + ".raw", texels);
    addSampleFile(files, "art/" + name + ".act", palette);
}

// One upright triangle, half a unit across, with the texture.
void addModel(SampleFiles& files, const std::string& name, const char* texture) {
    std::string t = "// .KFM version\n8\n";
    t += "// vertexCount,polyCount,textureCount,partCount,frameCount\n3,1,1,1,1\n";
    t += "// useCollisionListFlag\n0\n// transparentPixelFlag\n0\n";
    t += "// disableBackfaceCulling\n1\n// envMapListFlag\n0\n";
    // Coordinates count 256 to the unit, so the triangle is 128 wide and 128 high, standing on y =
    // 0.
    t += "// vertex list: x,y,z\n-64,0,0\n64,0,0\n0,128,0\n";
    t += "// poly list: textureIndex, n, verts(index,x2s,y2s)\n";
    // Texture positions are 16.16 fixed point: 4194304 is 64 * 65536, the far edge of a SIDE
    // texture, and 2097152 is its middle. The base takes the bottom row and the apex the top. A
    // new SIDE needs new numbers here.
    t += "0,3, 0,0,4194304, 1,4194304,4194304, 2,2097152,0\n";
    t += std::string("// texture list\n") + texture + "\n";
    t += "// part list (vertexCount, polyCount)\n3,1\n";
    addSampleFile(files, "models/" + name + ".kfm", t);
}

} // namespace

void addFireEffects(SampleFiles& files) {
    char name[32];
    for (int i = 50; i <= 89; ++i) {
        // Zero padding is part of the file name: 50 gives spfb0050.
        std::snprintf(name, sizeof name, "spfb%04d", i);
        addBlob(files, name, 200, 200, 200);
    }
    for (int i = 100; i <= 157; ++i) {
        // The numbers 136 to 139 are left out of this run, which leaves 54 textures.
        if (i > 135 && i < 140) continue;
        std::snprintf(name, sizeof name, "zg01%03d", i);
        addBlob(files, name, 255, 160, 40);
    }
    for (int i = 190; i <= 209; ++i) {
        std::snprintf(name, sizeof name, "fr46%03d", i);
        addBlob(files, name, 255, 120, 20);
    }
    for (int i = 1; i <= 6; ++i) {
        std::snprintf(name, sizeof name, "bolt%d", i);
        addBlob(files, name, 180, 200, 255);
    }
    const struct {
        const char* name;
        int red, green, blue;
    } blobs[] = {
        {"bhole", 90, 90, 90},       {"spark", 255, 255, 220},    {"bluspark", 120, 160, 255},
        {"grnspark", 120, 255, 120}, {"redspark", 255, 90, 90},   {"laser", 255, 60, 60},
        {"reticle", 255, 255, 255},  {"headlite", 255, 255, 240}, {"blast1", 255, 200, 120},
        {"popcorn", 255, 230, 150},  {"raindrp1", 170, 190, 230}};
    for (const auto& b : blobs) addBlob(files, b.name, b.red, b.green, b.blue);
    addBlob(files, "beamfuzz", 255, 255, 255, true);
    // The flame actor's pictures: torch, candle and blue flame, and the candle's halo.
    const struct {
        const char* prefix;
        int red, green, blue;
    } flames[] = {{"f", 255, 150, 40}, {"can", 255, 210, 120}, {"bf", 80, 140, 255}};
    for (const auto& f : flames)
        for (int i = 100; i <= 1500; i += 200) {
            std::snprintf(name, sizeof name, "%s%04d", f.prefix, i);
            addBlob(files, name, f.red, f.green, f.blue);
        }
    addBlob(files, "glow1", 255, 230, 170);
    const char* const models[] = {"stake",    "fball",         "smfball",  "grnball",
                                  "gunflash", "dynamitestick", "debris01", "debris02",
                                  "debris03", "debris04",      "debris05", "question"};
    // The texture name must match the bhole entry of the blobs table, with .raw added.
    for (const char* m : models) addModel(files, m, "bhole.raw");
}
