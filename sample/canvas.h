// canvas.h - a true-colour drawing surface for the generated pictures: premultiplied red,
// green, blue and opacity in floats (0..1), shapes given by signed distance functions painted
// with one pixel of anti-aliasing, additive light, and deterministic noise.
//
// Coordinates are pixels; a pixel (x, y) is sampled at its centre (x + 0.5, y + 0.5).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct SColour {
    float r = 0, g = 0, b = 0;   // 0..1 per channel
};

struct SPoint {
    float x = 0, y = 0;
};

// An inclusive pixel rectangle; painting is limited to it (and to the canvas).
struct SBox {
    int left = 0, top = 0, right = -1, bottom = -1;
};

// The pixel box around a set of points, widened by margin; the box of radius r around a point.
SBox boundsOf(const std::vector<SPoint>& points, int margin);
SBox around(SPoint centre, int radius);

SColour rgb(int r, int g, int b);                 // from 0..255 channels
SColour mix(SColour a, SColour b, float t);       // a at t = 0, b at t = 1
SColour scaled(SColour c, float f);
float clamp01(float v);
float smoothstep(float edge0, float edge1, float v);

// Coverage of a pixel by a shape whose signed distance at the pixel centre is d (negative
// inside): one pixel of anti-aliasing across the edge.
inline float coverageOf(float d) { return clamp01(0.5f - d); }

// Signed distances in pixels, negative inside.
float sdCircle(SPoint p, SPoint centre, float radius);
float sdEllipse(SPoint p, SPoint centre, float rx, float ry);   // approximate near the edge
float sdBox(SPoint p, SPoint centre, float halfWidth, float halfHeight, float cornerRadius);
float sdSegment(SPoint p, SPoint a, SPoint b);                  // distance to the segment (>= 0)
float sdPolygon(SPoint p, const std::vector<SPoint>& points);    // simple polygon, any winding

using CoverageFn = std::function<float(SPoint)>;
using ColourFn = std::function<SColour(SPoint)>;

class CCanvas {
public:
    CCanvas(int width, int height);   // transparent black

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    SBox whole() const { return {0, 0, mWidth - 1, mHeight - 1}; }

    // Every pixel becomes opaque with colour(centre).
    void fill(const ColourFn& colour);
    // Paints colour(centre) over the pixels of box with the opacity coverage(centre) x opacity
    // (the "over" operator).
    void paint(SBox box, const CoverageFn& coverage, const ColourFn& colour, float opacity = 1);
    void paint(SBox box, const CoverageFn& coverage, SColour colour, float opacity = 1);
    // Adds colour x weight(centre) to the pixels of box (light), saturating each channel at 1;
    // the opacity grows by the added brightness.
    void addLight(SBox box, const CoverageFn& weight, SColour colour);
    // Paints an 8-bit coverage map (rows of `width` bytes, 0..255) with its top-left corner at
    // (x, y) in colour(centre).
    void paintCoverage(const std::vector<uint8_t>& map, int width, int height, int x, int y,
                       const ColourFn& colour, float opacity = 1);
    // Multiplies the colour of every pixel by factor(centre) (vignettes, shading).
    void darken(const CoverageFn& factor);

    // The straight (not premultiplied) colour of a pixel, black where it is transparent, and
    // its opacity.
    SColour colourAt(int x, int y) const;
    float opacityAt(int x, int y) const;

private:
    float* at(int x, int y) { return &mPixels[(size_t(y) * size_t(mWidth) + size_t(x)) * 4]; }
    const float* at(int x, int y) const {
        return &mPixels[(size_t(y) * size_t(mWidth) + size_t(x)) * 4];
    }
    SBox cut(SBox box) const;

    int mWidth, mHeight;
    std::vector<float> mPixels;   // r, g, b premultiplied, then opacity
};

// Deterministic value noise in -1..1 on a unit grid, smoothly interpolated, and its sum over
// octaves (each twice the frequency and half the amplitude of the one before).
float valueNoise(float x, float y, uint32_t seed);
float fractalNoise(float x, float y, int octaves, uint32_t seed);

// A small deterministic generator for placing stars, trees and sparks: the same sequence on
// every machine.
class CSampleRandom {
public:
    explicit CSampleRandom(uint32_t seed) : mState(seed ? seed : 0x9E3779B9u) {}
    uint32_t next();
    float unit();                        // 0 <= value < 1
    float range(float low, float high);  // low <= value < high
private:
    uint32_t mState;
};
