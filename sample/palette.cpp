// palette.cpp - the designed screen palette art/vga.act.
#include "sample/palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct SRgb {
    int r, g, b;
};

// Hue in degrees, saturation and value 0..1, to 0..255 channels.
SRgb fromHsv(double hue, double saturation, double value) {
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double c = value * saturation;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const double m = value - c;
    auto channel = [m](double v) {
        return int(std::lround(std::clamp((v + m) * 255, 0.0, 255.0)));
    };
    return {channel(r), channel(g), channel(b)};
}

// The colour ramps of 26..229: twelve hues at strong and at soft saturation, eight shades each,
// and a warm earth ramp of twelve shades (wood, leather, skin). The shades run from dark and
// saturated to light and paler, so that lighting a colour down its ramp keeps its hue.
struct SRamp {
    double hue, saturation;
    int shades;
};
constexpr SRamp RAMPS[] = {
    {0, 0.90, 8},   {30, 0.90, 8},  {60, 0.90, 8},  {90, 0.90, 8},  {120, 0.90, 8},
    {150, 0.90, 8}, {180, 0.90, 8}, {210, 0.90, 8}, {240, 0.90, 8}, {270, 0.90, 8},
    {300, 0.90, 8}, {330, 0.90, 8}, {0, 0.40, 8},   {30, 0.40, 8},  {60, 0.40, 8},
    {90, 0.40, 8},  {120, 0.40, 8}, {150, 0.40, 8}, {180, 0.40, 8}, {210, 0.40, 8},
    {240, 0.40, 8}, {270, 0.40, 8}, {300, 0.40, 8}, {330, 0.40, 8}, {28, 0.55, 12}};
constexpr int GREYS = 16;

// The colours the program draws with by index.
struct SFixed {
    int index;
    SRgb colour;
};
constexpr SFixed FIXED[] = {
    {0, {0, 0, 0}},         {1, {255, 255, 255}},   {2, {236, 56, 48}},
    {3, {64, 200, 80}},     {4, {72, 128, 255}},    {5, {250, 220, 40}},
    {6, {40, 212, 228}},    {7, {240, 208, 150}},   {8, {88, 88, 96}},
    {9, {150, 150, 160}},   {230, {255, 140, 24}},  {245, {232, 72, 200}},
    {246, {120, 84, 56}},   {247, {48, 48, 60}},    {248, {176, 176, 176}},
    {249, {255, 128, 128}}, {250, {144, 240, 128}}, {251, {140, 180, 255}},
    {252, {255, 200, 160}}, {253, {168, 112, 255}}, {254, {128, 255, 224}},
    {255, {255, 176, 224}}};

constexpr int FIRE_FIRST = 231, FIRE_LAST = 244;

} // namespace

std::string makeScreenPalette() {
    std::string rgb(768, '\0');
    auto set = [&rgb](int i, SRgb c) {
        rgb[size_t(i) * 3] = char(c.r);
        rgb[size_t(i) * 3 + 1] = char(c.g);
        rgb[size_t(i) * 3 + 2] = char(c.b);
    };
    for (const SFixed& f : FIXED) set(f.index, f.colour);

    // Greys, from just above black to white.
    for (int i = 0; i < GREYS; ++i) {
        const int level = int(std::lround(12 + (255 - 12) * double(i) / (GREYS - 1)));
        set(FIRST_RAMP_INDEX + i, {level, level, level});
    }
    // Colour ramps.
    int index = FIRST_RAMP_INDEX + GREYS;
    for (const SRamp& ramp : RAMPS)
        for (int shade = 0; shade < ramp.shades; ++shade) {
            const double t = double(shade) / (ramp.shades - 1);
            const double value = 0.16 + 0.84 * std::min(1.0, t * 1.25);
            const double pale = std::max(0.0, (t - 0.6) / 0.4);
            set(index++, fromHsv(ramp.hue, ramp.saturation * (1 - 0.6 * pale), value));
        }

    if (index != LAST_RAMP_INDEX + 1) {
        std::fprintf(stderr, "gensample: the colour ramps fill %d entries, not %d\n",
                     index - FIRST_RAMP_INDEX, LAST_RAMP_INDEX + 1 - FIRST_RAMP_INDEX);
        std::exit(1);
    }

    // Fire: dark red through orange and yellow to pale yellow.
    for (int i = FIRE_FIRST; i <= FIRE_LAST; ++i) {
        const double t = double(i - FIRE_FIRST) / (FIRE_LAST - FIRE_FIRST);
        const double hue = 4 + 52 * t;
        set(i, fromHsv(hue, 1.0 - 0.55 * t * t, 0.45 + 0.55 * std::min(1.0, t * 1.6)));
    }
    return rgb;
}

void addScreenPalette(SampleFiles& files) {
    addSampleFile(files, "art/vga.act", makeScreenPalette());
}
