// goreeffects.cpp - the sample's placeholder textures of the blood system.
#include "sample/goreeffects.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int SIDE = 64;

// A texture whose texel at (x, y) is shade(x, y) (0..1) on a grey ramp.
void addTexture(SampleFiles& files, const std::string& name,
                const std::function<double(double x, double y)>& shade) {
    std::string texels(size_t(SIDE * SIDE), '\0');
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            const double v = std::fmin(1.0, std::fmax(0.0, shade(x + 0.5, y + 0.5)));
            texels[size_t(y * SIDE + x)] = char(int(std::lround(v * 255.0)));
        }
    std::string palette(768, '\0');
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = char(i / 3);
    addSampleFile(files, "art/" + name + ".raw", texels);
    addSampleFile(files, "art/" + name + ".act", palette);
}

// 1 inside a disc of the radius about (cx, cy), fading over its last quarter.
double disc(double x, double y, double cx, double cy, double radius) {
    const double d = std::hypot(x - cx, y - cy) / radius;
    return d >= 1.0 ? 0.0 : std::fmin(1.0, 4.0 * (1.0 - d));
}

// A splash of the variant: a disc with lobes around it.
double splash(double x, double y, int variant, double radius) {
    const double angle = std::atan2(y - 32.0, x - 32.0);
    const double lobes = 1.0 + 0.25 * std::sin(angle * (3 + variant) + variant);
    return disc(x, y, 32.0, 32.0, radius * lobes);
}

} // namespace

void addGoreEffects(SampleFiles& files) {
    // The droplets: 16 pictures of 16 texels, each a drop of its own size.
    addTexture(files, "bglob", [](double x, double y) {
        const int cell = int(y / 16.0) * 4 + int(x / 16.0);
        const double cx = std::floor(x / 16.0) * 16.0 + 8.0, cy = std::floor(y / 16.0) * 16.0 + 8.0;
        return disc(x, y, cx, cy, 3.0 + 0.25 * cell);
    });
    char name[32];
    for (int v = 0; v < 4; ++v) {
        std::snprintf(name, sizeof name, "bhsp%d", v + 1);
        addTexture(files, name, [v](double x, double y) { return splash(x, y, v, 20.0); });
        // The drip runs down from the splash, longer each frame.
        for (int f = 0; f < 16; ++f) {
            std::snprintf(name, sizeof name, "bvsp%d-%02d", v + 1, f + 1);
            addTexture(files, name, [v, f](double x, double y) {
                const double run =
                    std::fabs(x - (28.0 + 2.0 * v)) < 2.0 && y > 32.0 && y < 32.0 + 2.0 * f ? 1.0
                                                                                            : 0.0;
                return std::fmax(splash(x, y, v, 12.0), run);
            });
        }
        // The pool spreads frame by frame.
        for (int f = 0; f < 29; ++f) {
            std::snprintf(name, sizeof name, "bpol%d-%02d", v + 1, f + 1);
            addTexture(files, name,
                       [v, f](double x, double y) { return splash(x, y, v, 4.0 + f); });
        }
    }
    addTexture(files, "footstep", [](double x, double y) {
        return std::fmax(disc(x, y, 32.0, 22.0, 12.0), disc(x, y, 32.0, 46.0, 8.0));
    });
}
