// quantise.h - reduces true-colour pictures to 8-bit indices with a palette of their own
// (median cut refined by a few k-means passes) and writes them in the picture formats of the
// program: .raw indices, .act palette (768 bytes), .opa opacity bytes.
//
// Index 0 of every palette is black; transparent pixels (opacity below 1/255) get index 0.
// Colour distances weigh the channels 3 : 4 : 2 (red : green : blue).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sample/canvas.h"
#include "sample/samplefiles.h"

class CPaletteBuilder {
public:
    // Adds the pixels of a canvas as samples, each weighted by its opacity. Several canvases
    // (the frames of an animation) may share one palette.
    void addSamples(const CCanvas& canvas);
    // The palette: 768 bytes of red, green, blue; index 0 black, at most 255 more colours.
    std::string build() const;

private:
    // Weight and channel sums of the samples per 5-bit-per-channel cell.
    std::vector<double> mWeight = std::vector<double>(32768, 0.0);
    std::vector<double> mSum = std::vector<double>(32768 * 3, 0.0);
};

// Maps canvases onto one palette: each pixel takes the nearest palette colour; with a dither
// amplitude above 0 (in 0..255 channel units) an 8 x 8 ordered dither is added first. The
// nearest entries are remembered per 7-bit-per-channel colour across the canvases mapped.
class CPaletteMapper {
public:
    explicit CPaletteMapper(std::string palette);
    std::vector<uint8_t> map(const CCanvas& canvas, float ditherAmplitude);
    const std::string& palette() const { return mPalette; }

private:
    std::string mPalette;
    std::vector<int16_t> mNearest;   // -1: not looked up yet
};

// The canvas's opacity as bytes (0 transparent .. 255 opaque).
std::vector<uint8_t> opacityBytes(const CCanvas& canvas);

// Adds art/<name>.raw and art/<name>.act (and art/<name>.opa when withOpacity) to the files.
void addPicture(SampleFiles& files, const std::string& name, const CCanvas& canvas,
                CPaletteMapper& mapper, float ditherAmplitude, bool withOpacity);
