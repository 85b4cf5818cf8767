// loadscreenart.cpp - the sample's placeholder moon model and its glow for the loading screen.
#include "sample/loadscreenart.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int SIDE = 64;           // texture side
constexpr int SLICES = 8;          // around the moon
constexpr int STACKS = 6;          // pole to pole
constexpr double RADIUS = 1024.0;  // 4 world units at 256 a unit
constexpr double PI = 3.14159265358979323846;

// A 64 x 64 texture of one channel ramp through a palette from black to (red, green, blue).
void addTexture(SampleFiles& files, const std::string& name, double (*value)(int x, int y),
                int red, int green, int blue) {
    std::string texels(size_t(SIDE * SIDE), '\0');
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x)
            texels[size_t(y * SIDE + x)] = char(int(std::lround(value(x, y) * 255.0)));
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i * 3)] = char(red * i / 255);
        palette[size_t(i * 3 + 1)] = char(green * i / 255);
        palette[size_t(i * 3 + 2)] = char(blue * i / 255);
    }
    addSampleFile(files, "art/" + name + ".RAW", texels);
    addSampleFile(files, "art/" + name + ".ACT", palette);
}

double glow(int x, int y) {
    const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
    return d >= 1.0 ? 0.0 : (1.0 - d) * (1.0 - d);
}

// Light grey with darker "seas".
double moonSurface(int x, int y) {
    const double seas = 0.5 + 0.25 * std::sin(x * 0.3) * std::cos(y * 0.45) +
                        0.15 * std::sin((x + 2 * y) * 0.17);
    return 0.55 + 0.4 * std::clamp(seas, 0.0, 1.0);
}

// Texel coordinate t (0..64) as the model's 16.16 value.
std::string texel(double t) { return std::to_string(long(std::lround(t * 65536.0))); }

// A sphere of SLICES x STACKS: the two poles, then STACKS - 1 rings.
std::string moonModel(const char* texture) {
    const int rings = STACKS - 1;
    const int vertexCount = 2 + rings * SLICES;
    const int polyCount = 2 * SLICES + (rings - 1) * SLICES;
    std::string t = "// .KFM version\n8\n";
    t += "// vertexCount,polyCount,textureCount,partCount,frameCount\n" +
         std::to_string(vertexCount) + "," + std::to_string(polyCount) + ",1,1,1\n";
    t += "// useCollisionListFlag\n0\n// transparentPixelFlag\n0\n";
    t += "// disableBackfaceCulling\n1\n// envMapListFlag\n0\n";
    t += "// vertex list: x,y,z\n";
    t += "0," + std::to_string(long(RADIUS)) + ",0\n";
    t += "0," + std::to_string(-long(RADIUS)) + ",0\n";
    for (int r = 1; r <= rings; ++r) {
        const double polar = PI * r / STACKS;
        for (int s = 0; s < SLICES; ++s) {
            const double around = 2.0 * PI * s / SLICES;
            t += std::to_string(std::lround(RADIUS * std::sin(polar) * std::cos(around))) + "," +
                 std::to_string(std::lround(RADIUS * std::cos(polar))) + "," +
                 std::to_string(std::lround(RADIUS * std::sin(polar) * std::sin(around))) + "\n";
        }
    }
    const auto ring = [](int r, int s) { return 2 + (r - 1) * SLICES + s % SLICES; };
    const auto corner = [](int index, int s, int r) {
        return ", " + std::to_string(index) + "," + texel(SIDE * double(s) / SLICES) + "," +
               texel(SIDE * double(r) / STACKS);
    };
    t += "// poly list: textureIndex, n, verts(index,x2s,y2s)\n";
    for (int s = 0; s < SLICES; ++s)
        t += "0,3" + corner(0, s, 0) + corner(ring(1, s + 1), s + 1, 1) + corner(ring(1, s), s, 1) +
             "\n";
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < SLICES; ++s)
            t += "0,4" + corner(ring(r, s), s, r) + corner(ring(r, s + 1), s + 1, r) +
                 corner(ring(r + 1, s + 1), s + 1, r + 1) + corner(ring(r + 1, s), s, r + 1) +
                 "\n";
    for (int s = 0; s < SLICES; ++s)
        t += "0,3" + corner(ring(rings, s), s, rings) + corner(ring(rings, s + 1), s + 1, rings) +
             corner(1, s, STACKS) + "\n";
    t += "// texture list\n" + std::string(texture) + "\n";
    t += "// part list (vertexCount, polyCount)\n" + std::to_string(vertexCount) + "," +
         std::to_string(polyCount) + "\n";
    return t;
}

// The head that takes the moon's place in the menu scene: the moon's grey with two dark eye
// sockets and a grinning mouth.
double headSurface(int x, int y) {
    const double eyes = std::min(std::hypot(x - 22.0, y - 26.0), std::hypot(x - 42.0, y - 26.0));
    if (eyes < 5.0) return 0.1;
    if (y > 38 && y < 43 && x > 18 && x < 46) return (x / 3) % 2 ? 0.15 : 0.8;
    return moonSurface(x, y);
}

} // namespace

void addLoadScreenArt(SampleFiles& files) {
    addTexture(files, "MOONGLOW", glow, 255, 255, 255);
    addTexture(files, "MOONTEX", moonSurface, 255, 255, 255);
    addSampleFile(files, "models/moon.kfm", moonModel("MOONTEX.RAW"));
    addTexture(files, "MOONHEAD", headSurface, 255, 235, 220);
    addSampleFile(files, "models/moonhead.kfm", moonModel("MOONHEAD.RAW"));
}
