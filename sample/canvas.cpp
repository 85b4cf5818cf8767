// canvas.cpp - the true-colour drawing surface of the generated pictures.
#include "sample/canvas.h"

#include <algorithm>
#include <cmath>

// Shapes arrive as functions evaluated at pixel centres, and the canvas blends their colours into
// one row-major float buffer. The box painters first cut their box to the canvas, which keeps the
// unchecked pixel access in range, then ask for a coverage or weight at each pixel. Colours are
// stored premultiplied, and reading one back divides by the opacity. The noise functions depend on
// their arguments alone, while the generator carries its own state from call to call.
SBox boundsOf(const std::vector<SPoint>& points, int margin) {
    if (points.empty()) return {};
    float left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const SPoint& p : points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    return {int(std::floor(left)) - margin, int(std::floor(top)) - margin,
            int(std::ceil(right)) + margin, int(std::ceil(bottom)) + margin};
}

// All four sides start from the floored centre, so the box is always 2 * radius + 1 pixels wide:
// radius 3 around x = 5.7 spans 2..8.
SBox around(SPoint centre, int radius) {
    return {int(std::floor(centre.x)) - radius, int(std::floor(centre.y)) - radius,
            int(std::floor(centre.x)) + radius, int(std::floor(centre.y)) + radius};
}

SColour rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

SColour mix(SColour a, SColour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

SColour scaled(SColour c, float f) { return {c.r * f, c.g * f, c.b * f}; }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Swapped edges give a falling ramp: with edges 4 and 2, v = 4 yields 0 and v = 2 yields 1. The
// edges must differ, since their difference is the divisor.
float smoothstep(float edge0, float edge1, float v) {
    const float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

float sdCircle(SPoint p, SPoint centre, float radius) {
    return std::hypot(p.x - centre.x, p.y - centre.y) - radius;
}

float sdEllipse(SPoint p, SPoint centre, float rx, float ry) {
    const float dx = (p.x - centre.x) / rx, dy = (p.y - centre.y) / ry;
    // The smaller radius turns the normalised distance back into pixels, which understates it
    // along the longer axis: with radii 10 and 5, a point 20 to the right gives 5 instead of 10.
    return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
}

float sdBox(SPoint p, SPoint centre, float halfWidth, float halfHeight, float cornerRadius) {
    // The box is shrunk by the corner radius here and the final subtraction grows it back, which
    // rounds the corners. For half sizes 10 x 6 and radius 2, the centre gives -8 and -4, so the
    // result is -4 - 2 = -6.
    const float qx = std::fabs(p.x - centre.x) - halfWidth + cornerRadius;
    const float qy = std::fabs(p.y - centre.y) - halfHeight + cornerRadius;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - cornerRadius;
}

float sdSegment(SPoint p, SPoint a, SPoint b) {
    const float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
    const float length2 = bx * bx + by * by;
    // A segment of zero length would divide by zero; t = 0 makes it the distance to point a.
    const float t = length2 > 0 ? clamp01((px * bx + py * by) / length2) : 0;
    return std::hypot(px - bx * t, py - by * t);
}

float sdPolygon(SPoint p, const std::vector<SPoint>& v) {
    const size_t n = v.size();
    // Fewer than three points enclose nothing, and the huge distance gives zero coverage.
    if (n < 3) return 1e9f;
    // Holds the squared distance until the return, so one square root serves all edges.
    float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
    float sign = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        const float wx = p.x - v[i].x, wy = p.y - v[i].y;
        const float t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        const float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = ex * wy > ey * wx;
        // Each edge crossed by the point's horizontal line on one side flips the sign, so an odd
        // count means inside. The >= and < pair counts a vertex shared by two edges once.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

CCanvas::CCanvas(int width, int height)
    : mWidth(width), mHeight(height), mPixels(size_t(width) * size_t(height) * 4, 0.0f) {}

SBox CCanvas::cut(SBox box) const {
    // A box wholly off the canvas ends up with right < left or bottom < top, so the painting loops
    // do not run.
    return {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, mWidth - 1),
            std::min(box.bottom, mHeight - 1)};
}

void CCanvas::fill(const ColourFn& colour) {
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            const SColour c = colour({x + 0.5f, y + 0.5f});
            float* p = at(x, y);
            p[0] = clamp01(c.r), p[1] = clamp01(c.g), p[2] = clamp01(c.b), p[3] = 1;
        }
}

void CCanvas::paint(SBox box, const CoverageFn& coverage, const ColourFn& colour, float opacity) {
    const SBox b = cut(box);
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x) {
            const SPoint centre{x + 0.5f, y + 0.5f};
            const float a = clamp01(coverage(centre)) * opacity;
            // Uncovered pixels are skipped before the colour function is called.
            if (a <= 0) continue;
            const SColour c = colour(centre);
            float* p = at(x, y);
            p[0] = clamp01(c.r) * a + p[0] * (1 - a);
            p[1] = clamp01(c.g) * a + p[1] * (1 - a);
            p[2] = clamp01(c.b) * a + p[2] * (1 - a);
            p[3] = a + p[3] * (1 - a);
        }
}

void CCanvas::paint(SBox box, const CoverageFn& coverage, SColour colour, float opacity) {
    paint(box, coverage, [colour](SPoint) { return colour; }, opacity);
}

void CCanvas::addLight(SBox box, const CoverageFn& weight, SColour colour) {
    const SBox b = cut(box);
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x) {
            const float w = weight({x + 0.5f, y + 0.5f});
            if (w <= 0) continue;
            float* p = at(x, y);
            p[0] = std::min(1.0f, p[0] + colour.r * w);
            p[1] = std::min(1.0f, p[1] + colour.g * w);
            p[2] = std::min(1.0f, p[2] + colour.b * w);
            // Opacity rises to the brightest channel, so no premultiplied channel exceeds it:
            // light 0.5, 0.2, 0 on a transparent pixel gives opacity 0.5.
            p[3] = std::max(p[3], std::max(p[0], std::max(p[1], p[2])));
        }
}

void CCanvas::paintCoverage(const std::vector<uint8_t>& map, int width, int height, int x, int y,
                            const ColourFn& colour, float opacity) {
    const SBox box{x, y, x + width - 1, y + height - 1};
    paint(
        box,
        [&](SPoint p) {
            // Cut boxes leave only non-negative pixels, so truncation finds the pixel even for a
            // map starting off-canvas: x = -3 and p.x = 0.5 give column 3.
            const int mx = int(p.x) - x, my = int(p.y) - y;
            return map[size_t(my) * size_t(width) + size_t(mx)] / 255.0f;
        },
        colour, opacity);
}

void CCanvas::darken(const CoverageFn& factor) {
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            const float f = std::max(0.0f, factor({x + 0.5f, y + 0.5f}));
            float* p = at(x, y);
            // Factors above 1 brighten a channel only up to the opacity, which itself stays
            // unchanged.
            p[0] = std::min(p[0] * f, p[3]);
            p[1] = std::min(p[1] * f, p[3]);
            p[2] = std::min(p[2] * f, p[3]);
        }
}

SColour CCanvas::colourAt(int x, int y) const {
    const float* p = at(x, y);
    if (p[3] <= 0) return {};
    return {clamp01(p[0] / p[3]), clamp01(p[1] / p[3]), clamp01(p[2] / p[3])};
}

float CCanvas::opacityAt(int x, int y) const { return at(x, y)[3]; }

namespace {

// Unsigned arithmetic wraps, so negative cells and overflowing products are well defined.
uint32_t hashCell(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

float cellValue(int32_t x, int32_t y, uint32_t seed) {
    return float(hashCell(x, y, seed) & 0xFFFF) / 32767.5f - 1.0f;
}

} // namespace

float valueNoise(float x, float y, uint32_t seed) {
    // Floor, not truncation, keeps cells even below zero: x = -0.25 lies in cell -1 at 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    float tx = x - fx, ty = y - fy;
    // The eased weight has zero slope at both cell borders, which avoids visible creases along the
    // grid.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float top = cellValue(ix, iy, seed) +
                      (cellValue(ix + 1, iy, seed) - cellValue(ix, iy, seed)) * tx;
    const float bottom = cellValue(ix, iy + 1, seed) +
                         (cellValue(ix + 1, iy + 1, seed) - cellValue(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

float fractalNoise(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amplitude = 0.5f, frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed so that the layers do not repeat one pattern. Three
        // octaves weigh 0.5 + 0.25 + 0.125, so the sum stays within 0.875 of zero.
        sum += valueNoise(x * frequency, y * frequency, seed + uint32_t(i) * 1013u) * amplitude;
        frequency *= 2;
        amplitude *= 0.5f;
    }
    return sum;
}

// A zero state would stay zero forever, which is why the constructor replaces a zero seed.
uint32_t CSampleRandom::next() {
    // xorshift32
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return mState;
}

// The upper 24 bits fit a float exactly; converting all 32 could round up to 1.
float CSampleRandom::unit() { return float(next() >> 8) / 16777216.0f; }

float CSampleRandom::range(float low, float high) { return low + (high - low) * unit(); }
