// propmodels.cpp - the sample's prop models and the lantern's light filters: the box actor's
// default model "question.kfm", the flashlight "flashlit.kfm", the lantern "lantern.kfm", the
// platform's "slider1.kfm", the door's "churchd01.kfm" and the background actor's default
// "candle.kfm", the player's hat "stranger-hat.kfm" and the characters' stuck stake
// "stake_b.kfm" (keyframed model text version 8, one textured box each, standing on y = 0) with
// their textures (64 x 64, art/<name>.raw with its palette art/<name>.act), the water actor's
// frames "water0.raw" .. "water15.raw", and the eight flicker kernels "lantern0.raw" ..
// "lantern7.raw" (64 x 64 bytes each in the art folder).
#include "sample/propmodels.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int SIDE = 64;
constexpr int TEXELS_ACROSS = 256 * 65536; // u and v of a whole texture, 16.16

int fixed(float v) { return int(std::lround(v * 256.0f)); }

// A box of the three full sizes standing on y = 0, centred on z and on x = centreX, every face
// the texture.
void addBoxModel(SampleFiles& files, const std::string& name, float sx, float sy, float sz,
                 const std::string& texture, float centreX = 0.0f) {
    static const int FACES[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                    {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    const float hx = sx * 0.5f, hz = sz * 0.5f;
    const float xs[4] = {centreX - hx, centreX + hx, centreX + hx, centreX - hx};
    const float zs[4] = {-hz, -hz, hz, hz};
    std::string t = "// .KFM version\n8\n";
    t += "// vertexCount,polyCount,textureCount,partCount,frameCount\n8,6,1,1,1\n";
    t += "// useCollisionListFlag\n0\n// transparentPixelFlag\n0\n";
    t += "// disableBackfaceCulling\n0\n// envMapListFlag\n0\n";
    t += "// vertex list: x,y,z\n";
    char line[160];
    for (int level = 0; level < 2; ++level)
        for (int k = 0; k < 4; ++k) {
            std::snprintf(line, sizeof line, "%d,%d,%d\n", fixed(xs[k]), fixed(level ? sy : 0.0f),
                          fixed(zs[k]));
            t += line;
        }
    t += "// poly list: textureIndex, n, verts(index,x2s,y2s)\n";
    const int uv[4][2] = {
        {0, TEXELS_ACROSS}, {TEXELS_ACROSS, TEXELS_ACROSS}, {TEXELS_ACROSS, 0}, {0, 0}};
    for (const auto& face : FACES) {
        std::string poly = "0,4";
        for (int k = 0; k < 4; ++k) {
            std::snprintf(line, sizeof line, ", %d,%d,%d", face[k], uv[k][0], uv[k][1]);
            poly += line;
        }
        t += poly + "\n";
    }
    t += "// texture list\n" + texture + "\n";
    t += "// part list (vertexCount, polyCount)\n8,6\n";
    addSampleFile(files, "models/" + name, t);
}

// A texture: texel(x, y) gives a palette index; the palette ramps from black to the tint over
// indices 0..255.
template <typename Texel>
void addTexture(SampleFiles& files, const std::string& name, int red, int green, int blue,
                Texel texel) {
    std::string texels(size_t(SIDE * SIDE), '\0');
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) texels[size_t(y * SIDE + x)] = char(texel(x, y));
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i * 3)] = char(red * i / 255);
        palette[size_t(i * 3 + 1)] = char(green * i / 255);
        palette[size_t(i * 3 + 2)] = char(blue * i / 255);
    }
    addSampleFile(files, "art/" + name + ".raw", texels);
    addSampleFile(files, "art/" + name + ".act", palette);
}

// The question mark's texel: a dark frame, a bright hook and dot on a middle ground.
int questionTexel(int x, int y) {
    if (x < 4 || y < 4 || x >= SIDE - 4 || y >= SIDE - 4) return 90;
    const double dx = x - 31.5, dy = y - 22.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    const bool hook = r > 8.0 && r < 14.0 && (dy < 0.0 || dx > 0.0);
    const bool stem = x >= 28 && x < 36 && y >= 34 && y < 44;
    const bool dot = x >= 28 && x < 36 && y >= 48 && y < 56;
    return hook || stem || dot ? 255 : 170;
}

} // namespace

void addPropModels(SampleFiles& files) {
    addTexture(files, "question", 255, 210, 60, questionTexel);
    addTexture(files, "flashlit", 200, 200, 215,
               [](int x, int y) { return 120 + ((x / 4 + y) % 16) * 6; });
    addTexture(files, "lantern", 230, 170, 80, [](int x, int y) {
        const bool bar = x % 16 < 3 || y % 21 < 3;
        return bar ? 80 : 235;
    });
    addBoxModel(files, "question.kfm", 1.0f, 1.0f, 1.0f, "question.raw");
    addBoxModel(files, "flashlit.kfm", 0.25f, 0.25f, 1.0f, "flashlit.raw");
    addBoxModel(files, "lantern.kfm", 0.6f, 1.0f, 0.6f, "lantern.raw");
    // The platform's default: a slab; the door's default: a leaf hinged at its origin.
    addBoxModel(files, "slider1.kfm", 4.0f, 0.5f, 4.0f, "flashlit.raw");
    addBoxModel(files, "churchd01.kfm", 3.0f, 7.0f, 0.25f, "lantern.raw", 1.5f);
    addBoxModel(files, "candle.kfm", 0.2f, 0.5f, 0.2f, "question.raw");
    addBoxModel(files, "stranger-hat.kfm", 0.9f, 0.3f, 0.9f, "lantern.raw");
    addBoxModel(files, "stake_b.kfm", 0.1f, 0.1f, 1.0f, "question.raw");

    // The water actor's sixteen frames: ripples that move a sixteenth of the way on in each.
    for (int f = 0; f < 16; ++f)
        addTexture(files, "water" + std::to_string(f), 70, 140, 230, [f](int x, int y) {
            const double wave = std::sin((x + 4 * f) * 0.39) + std::sin((y + 2 * f) * 0.29);
            return int(std::lround(150.0 + 45.0 * wave));
        });

    // The flicker kernels: a round pool of light whose edge and brightness wander a little
    // from one kernel to the next.
    for (int n = 0; n < 8; ++n) {
        std::string kernel(size_t(SIDE * SIDE), '\0');
        const double radius = 28.0 + 2.0 * std::sin(n * 0.9);
        const double level = 0.85 + 0.15 * std::cos(n * 1.7);
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x) {
                const double d = std::hypot(x - 31.5, y - 31.5) / radius;
                const double v = d >= 1.0 ? 0.0 : (1.0 - d * d) * level;
                kernel[size_t(y * SIDE + x)] = char(int(std::lround(v * 255.0)));
            }
        addSampleFile(files, "art/lantern" + std::to_string(n) + ".raw", kernel);
    }
}
