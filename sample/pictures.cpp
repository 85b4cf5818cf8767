// pictures.cpp - the full-screen pictures of the sample folder: the loading picture with the
// title, four night and dusk scenes for the exit screen, and the grey chart of the monitor
// calibration.
#include "sample/pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sample/canvas.h"
#include "sample/glyphs.h"
#include "sample/quantise.h"

namespace {

// Draws five pictures and one grey chart and hands them to the sample file set. Each scene starts
// as a W by H float canvas and is painted back to front: small functions give the coverage, light
// or colour at a point, and later layers cover earlier ones. Masks, skylines and gradients are the
// shared building blocks. A finished canvas goes to addScene, which derives a palette from its
// colours and writes the picture, so all painting and darkening must come first. The grey chart
// skips that path and writes its bytes directly. Many coordinates are literals laid out around a
// centre at x = 320.
constexpr int W = PICTURE_WIDTH;
constexpr int H = PICTURE_HEIGHT;
constexpr float SCENE_DITHER = 3.0f;   // ordered dither of the scenes, in 0..255 units

// A float mask (0..1) with its own size, for text and the soft shapes made from it.
struct SMask {
    int width = 0, height = 0;
    std::vector<float> value;
    // Reads outside the mask give 0, so blurred can sum past the left and right edges and the
    // painting helpers need no range test of their own.
    float at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return value[size_t(y) * size_t(width) + size_t(x)];
    }
};

// Three box blurs of the given radius (close to a Gaussian).
SMask blurred(const SMask& in, int radius) {
    // m is both source and result: each pass averages along rows into tmp, then down columns back
    // into m. Ink can spread up to 3 * radius pixels, and whatever passes the mask's edge is lost,
    // so the mask needs enough padding beforehand.
    SMask m = in;
    std::vector<float> tmp(m.value.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) sum += m.at(x + k, y);
                // The divisor stays the full window even at the edges, where the samples outside
                // count as 0. With radius 2 and a mask full of ones, column 0 sums three samples
                // and gets 3 / 5 = 0.6, so the mask fades towards its border.
                tmp[size_t(y) * size_t(m.width) + size_t(x)] = sum / float(2 * radius + 1);
            }
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int yy = y + k;
                    // tmp is a bare vector without the range test of at(), so rows outside the
                    // mask must be skipped here.
                    if (yy >= 0 && yy < m.height)
                        sum += tmp[size_t(yy) * size_t(m.width) + size_t(x)];
                }
                m.value[size_t(y) * size_t(m.width) + size_t(x)] = sum / float(2 * radius + 1);
            }
    }
    return m;
}

// A line of text as a mask with `pad` empty pixels around it; baseline is its row.
SMask textMask(CFontFace& face, int pixelSize, const std::string& text, int pad, int& baseline) {
    face.setPixelSize(pixelSize);
    const STextImage line = face.renderLine(text);
    SMask m;
    // The padding is added on both sides, so a centred mask also centres its text.
    m.width = line.width + 2 * pad;
    m.height = line.height + 2 * pad;
    m.value.assign(size_t(m.width) * size_t(m.height), 0.0f);
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x)
            m.value[size_t(y + pad) * size_t(m.width) + size_t(x + pad)] =
                line.coverage[size_t(y) * size_t(line.width) + size_t(x)] / 255.0f;
    // The text moved down by pad rows, so its baseline did too. A caller that wants the letters to
    // stand on canvas row r places the mask at y = r - baseline.
    baseline = line.baseline + pad;
    return m;
}

// x and y place the mask's top left corner, padding included. The box is inclusive, hence the - 1.
// Dropping the fraction of p makes every point inside one pixel read the same mask cell, with no
// interpolation.
void paintMask(CCanvas& canvas, const SMask& mask, int x, int y, const ColourFn& colour,
               float opacity) {
    canvas.paint({x, y, x + mask.width - 1, y + mask.height - 1},
                 [&](SPoint p) { return mask.at(int(p.x) - x, int(p.y) - y); }, colour, opacity);
}

// Works like paintMask but adds light instead of covering. The gain brightens a mask that blurring
// has thinned out, and the cap stops it at full strength: 0.9 at gain 1.3 would be 1.17 and
// becomes 1.
void addMaskLight(CCanvas& canvas, const SMask& mask, int x, int y, SColour colour, float gain) {
    canvas.addLight(
        {x, y, x + mask.width - 1, y + mask.height - 1},
        [&](SPoint p) { return std::min(1.0f, mask.at(int(p.x) - x, int(p.y) - y) * gain); },
        colour);
}

// A vertical gradient through colour stops (position 0..1 from the top).
struct SStop {
    float at;
    SColour colour;
};
// The stops must not be empty and must be in ascending order. Positions before the first or after
// the last stop take that stop's colour. Inside the loop t is already above the previous stop, so
// the divisor is greater than zero. Between stops at 0.35 and 0.58, t = 0.465 gives 0.115 / 0.23,
// an even mix.
SColour gradient(const std::vector<SStop>& stops, float t) {
    if (t <= stops.front().at) return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].at)
            return mix(stops[i - 1].colour, stops[i].colour,
                       (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
    return stops.back().colour;
}

// Darkens towards the corners.
void vignette(CCanvas& canvas, float strength) {
    // The distance is scaled by the half width and half height, so it is 0 at the centre, 1 at the
    // middle of each side and about 1.41 in the corners. That nearly reaches the upper limit of
    // 1.45, so a strength of 0.7 leaves the corners at about 0.3.
    canvas.darken([strength](SPoint p) {
        const float dx = (p.x - W / 2.0f) / (W / 2.0f), dy = (p.y - H / 2.0f) / (H / 2.0f);
        return 1.0f - strength * smoothstep(0.35f, 1.45f, std::sqrt(dx * dx + dy * dy));
    });
}

// Paints everything below a skyline given per column (the height of the line at each pixel
// column's centre), anti-aliased across the line by its slope.
void paintBelow(CCanvas& canvas, const std::vector<float>& line, const ColourFn& colour,
                float opacity = 1) {
    // y grows downwards, so the smallest value is the highest point of the line. The box starts
    // one row above it to leave room for the soft edge.
    const float top = *std::min_element(line.begin(), line.end());
    canvas.paint({0, int(top) - 1, W - 1, H - 1},
                 [&](SPoint p) {
                     const int x = std::clamp(int(p.x), 0, W - 1);
                     // The slope is taken from the two neighbouring columns; at the picture's
                     // sides the missing neighbour is replaced by the column itself.
                     const float slope = (line[size_t(std::min(x + 1, W - 1))] -
                                          line[size_t(std::max(x - 1, 0))]) / 2;
                     // coverageOf takes a signed distance that is negative inside, which here
                     // means below the line. Dividing by the root turns the vertical distance into
                     // one measured across the slope: 2 pixels below a line of slope 1 is only
                     // about 1.41 away. Without it steep flanks would get a harder edge than flat
                     // ones.
                     return coverageOf((line[size_t(x)] - p.y) / std::sqrt(1 + slope * slope));
                 },
                 colour, opacity);
}

// A skyline from fractal noise: base - amplitude x (0.5 + noise(x / scale)).
std::vector<float> ridgeLine(float base, float amplitude, float scale, uint32_t seed) {
    // The second noise coordinate is fixed, so the line is a walk along a single row of
    // two-dimensional noise. Where the noise is 0, base 360 and amplitude 70 give row 325; higher
    // noise gives a smaller y and so a higher ridge.
    std::vector<float> line(W);
    for (int x = 0; x < W; ++x)
        line[size_t(x)] =
            base - amplitude * (0.5f + fractalNoise((x + 0.5f) / scale, 0.37f, 5, seed));
    return line;
}

void paintStars(CCanvas& canvas, uint32_t seed, int count, float lowest,
                const std::function<bool(SPoint)>& allowed) {
    CSampleRandom random(seed);
    for (int i = 0; i < count; ++i) {
        // Braced initialisers are evaluated from left to right, so x is drawn before y. As plain
        // function arguments the order would be open, and the stars could differ between
        // compilers.
        const SPoint c{random.range(0, W), random.range(0, lowest)};
        // The product of two random numbers favours small values, so large stars are rare.
        const float size = 0.35f + 0.9f * random.unit() * random.unit();
        const float brightness = 0.35f + 0.65f * random.unit();
        const float tint = random.unit();
        // The test comes after all the random draws for this star, so a rejected one uses up as
        // many numbers as a drawn one. Changing the allowed area therefore leaves the other stars
        // where they are. count is the number of attempts, not of visible stars.
        if (!allowed(c)) continue;
        const SColour colour = mix(rgb(255, 230, 200), rgb(200, 215, 255), tint);
        // The light has faded to almost nothing at this radius, so the box shows no visible edge.
        const int r = int(size) + 3;
        canvas.addLight({int(c.x) - r, int(c.y) - r, int(c.x) + r, int(c.y) + r},
                        [=](SPoint p) {
                            const float d = std::hypot(p.x - c.x, p.y - c.y);
                            return brightness * std::exp(-d * d / (size * size));
                        },
                        colour);
    }
}

// ----- fangs: the loading picture (drawn at half strength) -----

// A tooth hanging from (rootX, -20) to its tip, bent sideways by `bend` at mid height; its
// half width falls from halfWidth at the root as (1 - t) ^ taper (0.75 pointed, 0.3 blunt).
struct SFang {
    // Callers fill these by position, so the order matters: {150, 160, 104, 16, 3} means a root at
    // 150, a tip at (160, 104), half width 16, bend 3 and the default taper.
    float rootX, tipX, tipY, halfWidth, bend, taper = 0.75f;
    SPoint centreAt(float t) const {
        // x follows a quadratic Bezier curve with its control point at rootX + bend, while y is
        // linear in t so that paintFang can get t back from a height. For the fang {206, 246, 244,
        // 38, 9}, t = 0.5 gives x = 51.5 + 107.5 + 61.5 = 220.5 and y = 112.
        const float cx = rootX + bend, y0 = -20;
        const float x = (1 - t) * (1 - t) * rootX + 2 * (1 - t) * t * cx + t * t * tipX;
        return {x, y0 + t * (tipY - y0)};
    }
    // Halfway down, a taper of 0.75 leaves about 59% of the width and 0.3 about 81%, which makes
    // the blunt shape. The max keeps a negative base out of pow.
    float halfWidthAt(float t) const { return halfWidth * std::pow(std::max(0.0f, 1 - t), taper); }
    std::vector<SPoint> outline() const {
        std::vector<SPoint> left, right;
        const int steps = 64;
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / steps;
            const SPoint c = centreAt(t);
            // The direction comes from two nearby points on the centre line, clamped so that the
            // ends use a one-sided step. As long as the tip lies below row -20, y moves on with t
            // and the length divided by below is not zero.
            const SPoint n = centreAt(std::min(1.0f, t + 0.01f)),
                         m = centreAt(std::max(0.0f, t - 0.01f));
            float tx = n.x - m.x, ty = n.y - m.y;
            const float len = std::hypot(tx, ty);
            tx /= len, ty /= len;
            const float hw = halfWidthAt(t);
            // (-ty, tx) is the direction turned by a quarter, so the two points lie at equal
            // distances on either side of the centre line. At the tip the width is 0 and they
            // coincide.
            left.push_back({c.x - ty * hw, c.y + tx * hw});
            right.push_back({c.x + ty * hw, c.y - tx * hw});
        }
        std::vector<SPoint> points = left;
        // The second side is appended in reverse, so the points run down one side and back up the
        // other. In forward order the polygon would cross itself.
        points.insert(points.end(), right.rbegin(), right.rend());
        return points;
    }
};

void paintFang(CCanvas& canvas, const SFang& fang) {
    const std::vector<SPoint> outline = fang.outline();
    const SColour ivory = rgb(246, 238, 214), shadow = rgb(120, 92, 76);
    // Shading of a rounded tooth lit from the upper left, with a soft highlight.
    auto colour = [&](SPoint p) {
        // Inverts the linear y of centreAt; the 20 here must match its start at -20, or the
        // shading would slide along the tooth.
        const float t = clamp01((p.y + 20) / (fang.tipY + 20));
        const SPoint c = fang.centreAt(t);
        // The width shrinks to 0 at the tip, so at least one pixel is used to keep the division
        // below defined.
        const float hw = std::max(1.0f, fang.halfWidthAt(t));
        const float s = std::clamp((p.x - c.x) / hw, -1.0f, 1.0f);
        const float nz = std::sqrt(std::max(0.0f, 1 - s * s));
        // s runs from -1 at the left edge to 1 at the right, and nz is the forward part of a round
        // surface's normal. The middle gets 0.8, s = -0.55 about 0.97 and s = 0.8 only 0.04, so
        // the right side falls into shadow.
        const float diffuse = clamp01(-0.55f * s + 0.8f * nz);
        // The highlight peaks at s = -0.45 and ends 1 / 3.2, about 0.31, to either side of it. The
        // cube narrows it into a thin streak.
        const float highlight = std::pow(clamp01(1 - std::fabs(s + 0.45f) * 3.2f), 3.0f) * 0.55f;
        SColour result = mix(shadow, ivory, diffuse);
        result = mix(result, rgb(255, 255, 255), highlight * (1 - t * 0.6f));
        // The root sits in shadow under the lip.
        return scaled(result, 0.45f + 0.55f * smoothstep(-10.0f, 60.0f, p.y));
    };
    // A dark edge first, then the tooth.
    const SBox box = boundsOf(outline, 3);
    // Subtracting 1.6 grows the outline by that many pixels. The tooth painted next covers the
    // inside and leaves just a dark rim.
    canvas.paint(box, [&](SPoint p) { return coverageOf(sdPolygon(p, outline) - 1.6f); },
                 rgb(30, 6, 8), 0.8f);
    canvas.paint(box, [&](SPoint p) { return coverageOf(sdPolygon(p, outline)); }, colour);
}

CCanvas drawFangs(CFontFace& serifBold) {
    CCanvas canvas(W, H);
    // Deep crimson light behind the title, falling off into near black, with faint mist.
    canvas.fill([](SPoint p) {
        const float dx = (p.x - 320) / 420, dy = (p.y - 250) / 330;
        const float glow = std::exp(-(dx * dx + dy * dy) * 2.2f);
        const float mist = 0.5f + 0.5f * fractalNoise(p.x / 90, p.y / 60, 4, 7);
        SColour c = mix(rgb(10, 2, 5), rgb(150, 24, 30), glow * (0.75f + 0.35f * mist));
        return c;
    });
    // The teeth: two fangs, blunt incisors between them, small pointed teeth beside them.
    const float incisors[][2] = {{262, 78}, {291, 90}, {320, 96}, {349, 90}, {378, 78}};
    // Tips lean away from the centre by 4% of their distance from it: the root at 262 gets its tip
    // at 259.68. Roots stand 29 pixels apart and are 26 wide, which leaves narrow gaps.
    for (const auto& incisor : incisors)
        paintFang(canvas,
                  {incisor[0], incisor[0] + (incisor[0] - 320) * 0.04f, incisor[1], 13, 0, 0.3f});
    // The left and right teeth mirror each other about x = 320: root and tip positions add up to
    // 640 and the bend changes sign. Move one of a pair and its partner must follow.
    paintFang(canvas, {150, 160, 104, 16, 3});
    paintFang(canvas, {490, 480, 104, 16, -3});
    paintFang(canvas, {206, 246, 244, 38, 9});
    paintFang(canvas, {434, 394, 244, 38, -9});
    // The upper lip over the roots: a dark curved band with a soft lower edge.
    canvas.paint({0, 0, W - 1, 80},
                 [](SPoint p) {
                     // The lip's edge is a parabola, at row 26 in the middle and row 56 at the
                     // sides. The base is negative left of the centre, which pow accepts because
                     // the exponent is a whole number.
                     const float edge = 26 + 30 * std::pow((p.x - 320) / 320, 2.0f);
                     return clamp01((edge - p.y) / 3 + 0.5f);
                 },
                 [](SPoint p) { return mix(rgb(22, 3, 6), rgb(64, 10, 16), clamp01(p.y / 50)); });

    // The title, gold with a red glow and a dark shadow.
    int baseline = 0;
    const SMask title = textMask(serifBold, 76, "GRIMHOLT", 24, baseline);
    // Puts the baseline of the title on canvas row 372, whatever the size of the mask.
    const int tx = (W - title.width) / 2, ty = 372 - baseline;
    // The glow goes down first, then the shifted shadow, then the letters; another order would lay
    // the blur over the gold.
    addMaskLight(canvas, blurred(title, 9), tx, ty, rgb(220, 40, 20), 1.3f);
    paintMask(
        canvas, blurred(title, 2), tx + 4, ty + 5, [](SPoint) { return rgb(0, 0, 0); }, 0.85f);
    // The gradient spans rows 316 to 372, not the whole mask, because padding would otherwise take
    // up part of it. The close stops at 0.45 and 0.55 put a quick change of tone across the middle
    // of the letters.
    const float top = float(ty + baseline - 56), bottom = float(ty + baseline);
    paintMask(canvas, title, tx, ty,
              [=](SPoint p) {
                  const float t = clamp01((p.y - top) / (bottom - top));
                  return gradient({{0, rgb(255, 244, 200)}, {0.45f, rgb(250, 196, 96)},
                                   {0.55f, rgb(214, 140, 52)}, {1, rgb(255, 210, 120)}},
                                  t);
              },
              1.0f);

    // An ornament under the title: two tapering rules and a diamond.
    const float oy = 404;
    // The rules are thickest near the diamond and thin out to nothing 170 pixels from the centre,
    // which is where the box ends at 150 and 490. The gap of 14 on either side keeps them clear of
    // the diamond, whose half width is 8.
    canvas.paint({150, 396, 490, 412},
                 [=](SPoint p) {
                     const float d = std::fabs(p.x - 320);
                     if (d < 14) return 0.0f;
                     const float half = 1.6f * (1 - smoothstep(20, 170, d));
                     return coverageOf(std::fabs(p.y - oy) - half);
                 },
                 rgb(226, 170, 90));
    canvas.paint(
        {300, 390, 340, 418},
        [=](SPoint p) { return coverageOf((std::fabs(p.x - 320) + std::fabs(p.y - oy)) - 8); },
        rgb(250, 210, 130));
    vignette(canvas, 0.7f);
    return canvas;
}

// ----- load1: a keep on a hill under the moon -----

CCanvas drawMoonlitKeep() {
    CCanvas canvas(W, H);
    canvas.fill([](SPoint p) {
        return gradient({{0, rgb(6, 8, 28)}, {0.55f, rgb(30, 30, 78)}, {0.78f, rgb(78, 58, 110)}},
                        p.y / H);
    });
    const SPoint moon{468, 116};
    // Stars are kept 70 pixels from the moon's centre, well outside its disc of radius 38, so none
    // shines within the brightest part of its glow.
    paintStars(canvas, 11, 260, 330,
               [&](SPoint c) { return std::hypot(c.x - moon.x, c.y - moon.y) > 70; });
    canvas.addLight(canvas.whole(),
                    [&](SPoint p) {
                        const float d = std::hypot(p.x - moon.x, p.y - moon.y);
                        return 0.55f * std::exp(-d / 70);
                    },
                    rgb(150, 150, 200));
    canvas.paint({400, 50, 540, 190}, [&](SPoint p) { return coverageOf(sdCircle(p, moon, 38)); },
                 [&](SPoint p) {
                     const float craters = fractalNoise(p.x / 14, p.y / 14, 3, 5);
                     return mix(rgb(250, 244, 220), rgb(200, 196, 186), clamp01(craters + 0.3f));
                 });
    // Thin clouds drifting over the sky.
    canvas.paint({0, 40, W - 1, 320},
                 [](SPoint p) {
                     // Dividing x by far more than y stretches the noise into flat streaks. The
                     // smoothsteps fade the clouds in from row 40 to 140 and out from 220 to 320,
                     // so the box leaves no visible border.
                     const float n = fractalNoise(p.x / 160, p.y / 28, 5, 21);
                     return smoothstep(0.05f, 0.45f, n) * smoothstep(40, 140, p.y) *
                            (1 - smoothstep(220, 320, p.y));
                 },
                 rgb(70, 66, 120), 0.5f);

    paintBelow(canvas, ridgeLine(360, 70, 180, 31), [](SPoint) { return rgb(44, 38, 82); });
    // The keep on the middle hill.
    const SColour keepColour = rgb(20, 16, 40);
    std::vector<float> hill(W);
    // The hill is a bell curve with its top at x = 220, row 312, falling back towards row 372 on
    // both sides.
    for (int x = 0; x < W; ++x)
        hill[size_t(x)] = 372 - 60 * std::exp(-std::pow((x + 0.5f - 220) / 150, 2.0f));
    paintBelow(canvas, hill, [&](SPoint) { return keepColour; });
    struct STower {
        float x, halfWidth, top;
    };
    const STower towers[] = {{168, 16, 214}, {214, 26, 246}, {262, 14, 200}, {300, 20, 258}};
    for (const STower& t : towers) {
        canvas.paint(
            canvas.whole(),
            [&](SPoint p) {
                float d = sdBox(p, {t.x, (t.top + 330) / 2}, t.halfWidth, (330 - t.top) / 2, 0);
                // Battlements: notches along the top.
                const float local = std::fmod(p.x - (t.x - t.halfWidth) + 100, 8.0f);
                // The pattern repeats every 8 pixels, and more than 4 marks a notch. There the max
                // cuts the tower off at top + 5: one row below the top the distance becomes 4,
                // which is outside, so the sky stays visible.
                if (p.y < t.top + 5 && local > 4) d = std::max(d, t.top + 5 - p.y);
                return coverageOf(d);
            },
            keepColour);
        canvas.paint(canvas.whole(),
                     [&](SPoint p) {
                         // The roof is a triangle 34 rows high whose foot is 3 pixels wider than
                         // the tower on each side. The row test bounds it, because the width
                         // formula would keep growing below the foot.
                         const float h = 34, half = t.halfWidth + 3;
                         if (p.y > t.top || p.y < t.top - h) return 0.0f;
                         const float w = half * (p.y - (t.top - h)) / h;
                         return coverageOf(std::fabs(p.x - t.x) - w);
                     },
                     keepColour);
    }
    // Lit windows.
    const SPoint windows[] = {{168, 236}, {210, 270}, {222, 270},
                              {262, 224}, {300, 282}, {214, 300}};
    for (const SPoint& w : windows) {
        canvas.paint(
            {int(w.x) - 3, int(w.y) - 5, int(w.x) + 3, int(w.y) + 5},
            [&](SPoint p) { return coverageOf(sdBox(p, w, 1.6f, 3.2f, 1.2f)); }, rgb(255, 196, 96));
        canvas.addLight(
            {int(w.x) - 12, int(w.y) - 12, int(w.x) + 12, int(w.y) + 12},
            [&](SPoint p) {
                return 0.25f * std::exp(-std::pow(std::hypot(p.x - w.x, p.y - w.y) / 6, 2.0f));
            },
            rgb(255, 150, 60));
    }
    paintBelow(canvas, ridgeLine(430, 50, 120, 41), [](SPoint p) {
        return mix(rgb(12, 10, 26), rgb(4, 4, 10), clamp01((p.y - 380) / 100));
    });
    vignette(canvas, 0.6f);
    return canvas;
}

// ----- load2: pine forest at dusk -----

void paintPines(CCanvas& canvas, uint32_t seed, float groundY, float scale, int count,
                SColour colour) {
    CSampleRandom random(seed);
    std::vector<float> ground(W);
    for (int x = 0; x < W; ++x)
        ground[size_t(x)] = groundY + 6 * fractalNoise((x + 0.5f) / 80, 0.5f, 3, seed);
    // Ground and trees share one flat colour, so the feet of the trees melt into the ground
    // although their base rows do not follow its waves.
    paintBelow(canvas, ground, [=](SPoint) { return colour; });
    for (int i = 0; i < count; ++i) {
        // Positions reach 20 pixels past both sides, so that trees can be cut by the picture's
        // edge.
        const float x = random.range(-20, W + 20);
        const float height = scale * random.range(0.7f, 1.3f);
        const float base = groundY + random.range(-4, 6);
        const float half = height * 0.22f;
        canvas.paint({int(x - half - 2), int(base - height - 2), int(x + half + 2), int(base + 2)},
                     [=](SPoint p) {
                         if (p.y < base - height) return 0.0f;
                         if (p.y > base) return coverageOf(std::fabs(p.x - x) - 1.5f * scale / 60);
                         const float t = (base - p.y) / height;     // 0 at the foot, 1 at the tip
                         // Tiers of branches: the width saws down inside each tier.
                         const float tier = std::fmod(t * 5, 1.0f);
                         // tier restarts at 0 at the foot of each of five tiers, where the
                         // branches are widest, and the width drops to 65% at the tier's top.
                         // Halfway up a tree of height 100, half is 22 and tier 0.5, which gives
                         // 22 * 0.5 * 0.825, about 9 pixels.
                         const float w = half * (1 - t) * (0.65f + 0.35f * (1 - tier));
                         return coverageOf(std::fabs(p.x - x) - w);
                     },
                     colour);
    }
}

CCanvas drawPineDusk() {
    CCanvas canvas(W, H);
    canvas.fill([](SPoint p) {
        return gradient({{0, rgb(40, 26, 70)},
                         {0.35f, rgb(120, 54, 96)},
                         {0.58f, rgb(232, 120, 84)},
                         {0.7f, rgb(255, 190, 120)}},
                        p.y / H);
    });
    const SPoint sun{330, 318};
    canvas.addLight(
        canvas.whole(),
        [&](SPoint p) { return 0.8f * std::exp(-std::hypot(p.x - sun.x, p.y - sun.y) / 90); },
        rgb(255, 170, 90));
    canvas.paint(
        {270, 258, 390, 378}, [&](SPoint p) { return coverageOf(sdCircle(p, sun, 34)); },
        rgb(255, 236, 190));
    // Streaks of cloud.
    canvas.paint({0, 0, W - 1, 270},
                 [](SPoint p) {
                     // These streaks fade out by row 270, above the sun's disc, which begins at
                     // row 284.
                     const float n = fractalNoise(p.x / 220, p.y / 12, 4, 77);
                     return smoothstep(0.1f, 0.4f, n) * (1 - smoothstep(200, 270, p.y));
                 },
                 rgb(90, 40, 80), 0.55f);
    const SColour far = rgb(150, 80, 100), mid = rgb(80, 40, 70), near = rgb(30, 14, 32),
                  front = rgb(8, 4, 12);
    // The rows run from far to near, each lower, taller, darker and with fewer trees. Mist is laid
    // after the first and second rows and before the next one, so it veils what lies behind and
    // not the trees in front.
    paintPines(canvas, 3, 330, 60, 70, far);
    canvas.paint(
        {0, 300, W - 1, 380},
        [](SPoint p) { return 0.5f * smoothstep(300, 345, p.y) * (1 - smoothstep(345, 380, p.y)); },
        rgb(230, 140, 120));
    paintPines(canvas, 5, 370, 95, 40, mid);
    canvas.paint(
        {0, 345, W - 1, 420},
        [](SPoint p) {
            return 0.35f * smoothstep(345, 385, p.y) * (1 - smoothstep(385, 420, p.y));
        },
        rgb(200, 110, 110));
    paintPines(canvas, 9, 420, 150, 22, near);
    paintPines(canvas, 13, 470, 230, 9, front);
    vignette(canvas, 0.55f);
    return canvas;
}

// ----- load3: a torch-lit crypt door -----

CCanvas drawCrypt() {
    CCanvas canvas(W, H);
    // Stone blocks with mortar, each block its own shade.
    canvas.fill([](SPoint p) {
        const float rowH = 32, blockW = 64;
        const int row = int(p.y / rowH);
        const float offset = (row & 1) ? blockW / 2 : 0;
        // Odd rows are shifted by half a block, and the same offset enters both the column number
        // and lx, so the joints and the block shades stay in step.
        const int column = int(std::floor((p.x + offset) / blockW));
        const float lx = std::fmod(p.x + offset, blockW), ly = std::fmod(p.y, rowH);
        // The distance to the nearest joint. At (100, 40) the row is 1, lx = 4 and ly = 8, so the
        // result is 4 and the point is plain stone; below 0.5 it is all mortar.
        const float mortar = std::min({lx, blockW - lx, ly, rowH - ly});
        // The noise is sampled by block number, not by pixel, which gives a whole block one shade.
        const float shade = 0.5f + 0.5f * valueNoise(float(column) * 1.7f, float(row) * 2.3f, 3);
        const float grain = 0.5f + 0.5f * fractalNoise(p.x / 9, p.y / 9, 3, 19);
        SColour stone = mix(rgb(92, 84, 78), rgb(130, 120, 108), shade);
        stone = scaled(stone, 0.8f + 0.3f * grain);
        return mix(rgb(36, 30, 28), stone, smoothstep(0.5f, 2.5f, mortar));
    });
    // The arched doorway: darkness with a faint cold light deep inside.
    const SPoint doorCentre{320, 250};
    // A signed distance shared by frame and opening: a box for the doorway joined with a circle
    // for the arch above row 250. The frame is the same shape grown by 14 pixels, painted first,
    // so the opening leaves an even border.
    auto door = [&](SPoint p) {
        const float body = sdBox(p, {320, 360}, 92, 120, 0);
        const float arch = sdCircle(p, doorCentre, 92);
        return std::min(body, p.y < 250 ? arch : body);
    };
    canvas.paint(
        canvas.whole(), [&](SPoint p) { return coverageOf(door(p) - 14); },
        [](SPoint p) {
            return mix(rgb(150, 138, 120), rgb(96, 86, 76), clamp01((p.y - 150) / 330));
        });
    canvas.paint(
        canvas.whole(), [&](SPoint p) { return coverageOf(door(p)); },
        [](SPoint p) {
            return mix(rgb(4, 4, 8), rgb(18, 22, 34), smoothstep(300, 480, p.y) * 0.6f);
        });
    // Torch light: the wall is lit warm near the two flames and falls off into darkness.
    const SPoint torches[] = {{104, 214}, {536, 214}};
    // Must come after the wall and door but before the flames, which would otherwise be dimmed
    // too. Far from both torches just 0.1 remains; 95 pixels from one it is about 0.56, and right
    // beside it the sum is held at 1.3, which brightens the stone.
    canvas.darken([&](SPoint p) {
        float light = 0.1f;
        for (const SPoint& t : torches)
            light += 1.25f * std::exp(-std::hypot(p.x - t.x, p.y - t.y) / 95);
        return std::min(1.3f, light);
    });
    for (const SPoint& t : torches) {
        canvas.addLight(
            around(t, 240),
            [&](SPoint p) { return 0.22f * std::exp(-std::hypot(p.x - t.x, p.y - t.y) / 70); },
            rgb(255, 120, 30));
        // Bracket and stick.
        canvas.paint(
            around({t.x, t.y + 28}, 26),
            [&](SPoint p) {
                return coverageOf(sdSegment(p, {t.x, t.y + 8}, {t.x, t.y + 50}) - 3.5f);
            },
            rgb(58, 38, 26));
        canvas.paint(around({t.x, t.y + 42}, 16),
                     [&](SPoint p) { return coverageOf(sdBox(p, {t.x, t.y + 42}, 11, 3, 1.5f)); },
                     rgb(80, 70, 64));
        // Flame: a wavering teardrop in three layers, hot at the core.
        auto flame = [&](SPoint p, float scale) {
            // Dividing by scale shrinks the flame around its foot, so all three layers stand on
            // the same spot. The shape is 40 units high: 40 pixels at scale 1 and about 17 at
            // 0.42.
            const float dy = (p.y - (t.y + 6)) / scale;   // 0 at the flame's foot, negative up
            const float dx = (p.x - t.x - 2.5f * std::sin(dy * 0.18f)) / scale;
            if (dy > 4 || dy < -40) return 0.0f;
            const float up = -dy / 40;                     // 0 at the foot, 1 at the tip
            const float width = dy > 0 ? 9 * std::sqrt(1 - dy / 4)
                                       : 9 * std::pow(1 - up, 1.4f) *
                                             (0.6f + 0.4f * std::sqrt(up * 4 < 1 ? up * 4 : 1.0f));
            // Multiplying by scale turns the distance back into pixels, so that small layers get
            // the same soft edge as large ones.
            return coverageOf((std::fabs(dx) - width) * scale);
        };
        canvas.addLight(
            around(t, 60),
            [&](SPoint p) { return 0.5f * std::exp(-std::hypot(p.x - t.x, p.y - t.y + 8) / 20); },
            rgb(255, 150, 50));
        // The layers go from large to small; in reverse order the outer flame would hide the hot
        // core.
        canvas.paint(around(t, 60), [&](SPoint p) { return flame(p, 1.0f); }, rgb(232, 84, 20));
        canvas.paint(around(t, 60), [&](SPoint p) { return flame(p, 0.72f); }, rgb(255, 170, 50));
        canvas.paint(around(t, 60), [&](SPoint p) { return flame(p, 0.42f); }, rgb(255, 242, 196));
    }
    vignette(canvas, 0.75f);
    return canvas;
}

// ----- load4: mountain ridges at dawn -----

CCanvas drawMountains() {
    CCanvas canvas(W, H);
    canvas.fill([](SPoint p) {
        return gradient({{0, rgb(22, 34, 72)},
                         {0.4f, rgb(84, 104, 150)},
                         {0.62f, rgb(224, 170, 140)},
                         {0.75f, rgb(250, 214, 160)}},
                        p.y / H);
    });
    canvas.addLight(
        canvas.whole(),
        [](SPoint p) { return 0.6f * std::exp(-std::hypot((p.x - 170) / 1.6f, p.y - 330) / 80); },
        rgb(255, 200, 140));
    paintStars(canvas, 23, 90, 150, [](SPoint) { return true; });
    struct SLayer {
        float base, amplitude, scale;
        uint32_t seed;
        SColour colour;
        float mist;
    };
    // Listed from far to near, since each range is painted over the one before. The mist value
    // falls to 0 for the nearest, which then gets none, and the values above 0.3 also give the
    // first three ranges their snow.
    const SLayer layers[] = {{300, 120, 170, 51, rgb(150, 140, 170), 0.55f},
                             {340, 110, 140, 52, rgb(104, 100, 140), 0.45f},
                             {385, 100, 120, 53, rgb(62, 62, 104), 0.35f},
                             {430, 90, 110, 54, rgb(32, 32, 66), 0.25f},
                             {478, 70, 90, 55, rgb(12, 12, 30), 0.0f}};
    for (const SLayer& layer : layers) {
        // Sharper peaks: the noise folded about zero.
        std::vector<float> line(W);
        for (int x = 0; x < W; ++x) {
            const float n =
                fractalNoise((x + 0.5f) / layer.scale, float(layer.seed) * 0.1f, 6, layer.seed);
            // A crest forms where the noise crosses zero, because the fold makes a sharp crease
            // there. For the first range n = 0 gives row 180, the highest possible, and n = 0.25
            // or -0.25 gives 300 - 120 * 0.45 = 246.
            line[size_t(x)] = layer.base - layer.amplitude * (1 - std::fabs(n) * 2.2f);
        }
        paintBelow(canvas, line, [=](SPoint p) {
            // Snow catches the light on the highest slopes of the far ranges.
            const float top = layer.base - layer.amplitude;
            // Snow is strongest at the range's highest possible row and gone 40 rows below it, so
            // low crests stay bare.
            const float snow = layer.mist > 0.3f ? 0.35f * (1 - smoothstep(top, top + 40, p.y)) : 0;
            return mix(layer.colour, rgb(250, 230, 220), snow);
        });
        if (layer.mist > 0)
            canvas.paint(
                {0, int(layer.base) - 40, W - 1, int(layer.base) + 50},
                [=](SPoint p) {
                    const float n =
                        0.5f + 0.5f * fractalNoise(p.x / 200, p.y / 30, 3, layer.seed + 9);
                    // The mist is thickest 10 rows below the layer's base and reaches zero at both
                    // ends of the box. It lies over its own range, and the next range is painted
                    // over it.
                    return layer.mist * n * smoothstep(layer.base - 40, layer.base + 10, p.y) *
                           (1 - smoothstep(layer.base + 10, layer.base + 50, p.y));
                },
                rgb(230, 200, 200));
    }
    vignette(canvas, 0.5f);
    return canvas;
}

// ----- brightness: the grey chart of the monitor calibration -----

// Grey levels are stored exactly: the palette is the grey ramp, index i being grey i.
void addBrightness(SampleFiles& files) {
    // Chosen by hand instead of being built from samples, so each byte written to the raw file is
    // itself the grey level and no colour matching can shift it.
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) palette[size_t(i) * 3 + size_t(k)] = char(i);
    std::vector<uint8_t> grey(size_t(W) * size_t(H), 0);
    // All four bounds are inclusive and nothing is clipped, so a box must lie within the picture.
    // Levels must stay within 0..255, since the cast would wrap others around.
    auto box = [&](int left, int top, int right, int bottom,
                   const std::function<int(int, int)>& level) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                grey[size_t(y) * W + size_t(x)] = uint8_t(level(x, y));
    };
    // Sixteen steps from black to white.
    for (int i = 0; i < 16; ++i) {
        // Steps are 34 columns wide at a pitch of 35, which leaves one black column between them.
        // The last starts at 565 and has level 15 * 17 = 255.
        const int left = 40 + i * 35;
        box(left, 140, left + 33, 220, [i](int, int) { return i * 17; });
    }
    // A smooth ramp.
    box(40, 240, 599, 280, [](int x, int) { return (x - 40) * 255 / 559; });
    // Near-black squares on black: the darkest should be just visible.
    const int darks[] = {2, 4, 6, 8, 12, 16, 24, 32};
    for (int i = 0; i < 8; ++i) {
        const int left = 80 + i * 62;
        box(left, 320, left + 45, 365, [&, i](int, int) { return darks[i]; });
    }
    // Near-white squares on white.
    box(60, 390, 579, 440, [](int, int) { return 255; });
    // These squares go on after the white strip, which would erase them if it were drawn later.
    const int lights[] = {253, 251, 249, 247, 243, 239, 231, 223};
    for (int i = 0; i < 8; ++i) {
        const int left = 80 + i * 62;
        box(left, 397, left + 45, 433, [&, i](int, int) { return lights[i]; });
    }
    addSampleFile(files, "art/brightness.raw", std::string(grey.begin(), grey.end()));
    addSampleFile(files, "art/brightness.act", palette);
}

// The exit screen writes two lines of light text over its picture, centred at y = 220 and near
// the bottom: a soft dark band behind the first and a darkening towards the bottom keep them
// readable on every scene.
void captionBands(CCanvas& canvas) {
    canvas.darken([](SPoint p) {
        // The band is full from row 216 to 244 and fades out by rows 176 and 284. In the middle it
        // keeps 55% of the brightness, and towards the sides it weakens. The darkening at the
        // bottom starts at row 380, so the two do not overlap.
        const float band = smoothstep(176, 216, p.y) * (1 - smoothstep(244, 284, p.y));
        const float across = 1 - 0.35f * smoothstep(150, 330, std::fabs(p.x - 320));
        const float bottom = smoothstep(380, 470, p.y);
        return (1 - 0.45f * band * across) * (1 - 0.55f * bottom);
    });
}

// Takes the canvas by value, so the bands go onto its own copy, which it returns. This lets a
// freshly drawn scene pass straight through on its way to addScene.
CCanvas withCaptions(CCanvas canvas) {
    captionBands(canvas);
    return canvas;
}

// Every picture gets a palette of its own, built from the finished canvas. The samples must be
// added before build, and the mapper made from that palette then converts the same canvas, so late
// darkening such as the caption bands is already accounted for.
void addScene(SampleFiles& files, const std::string& name, const CCanvas& canvas, float dither) {
    CPaletteBuilder builder;
    builder.addSamples(canvas);
    CPaletteMapper mapper(builder.build());
    addPicture(files, name, canvas, mapper, dither, false);
}

} // namespace

// fontFolder must hold the named font file, which serves the title in the first picture. That
// picture takes neither caption bands nor dither, while the four scenes take both.
void addPictures(SampleFiles& files, const std::string& fontFolder) {
    CFontFace serifBold(fontFolder + "/DejaVuSerif-Bold.ttf");
    addScene(files, "fangs", drawFangs(serifBold), 0);
    addScene(files, "load1", withCaptions(drawMoonlitKeep()), SCENE_DITHER);
    addScene(files, "load2", withCaptions(drawPineDusk()), SCENE_DITHER);
    addScene(files, "load3", withCaptions(drawCrypt()), SCENE_DITHER);
    addScene(files, "load4", withCaptions(drawMountains()), SCENE_DITHER);
    addBrightness(files);
}
