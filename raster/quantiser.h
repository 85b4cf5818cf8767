// quantiser.h - the colour quantiser: a four-channel median cut (red, green, blue, brightness)
// that reduces a set of true-colour pixels to a palette of up to 256 colours, sorted from dark
// to light.
//
// It shows its progress on the screen ("Subdividing histogram array for %d palette
// entries...\n\n" at (0, 22), the pass counter at (0, 33)) and presents every eighth pass, so a
// screen must be set up. Main thread only.
#pragma once

#include <cstdint>

constexpr int QUANTISER_MAX_COLOURS = 256;

// One box of the median cut: a range of the pixel array and its statistics.
struct SQuantiserBox {
    int32_t mean[4]; // red, green, blue, brightness; sum / length rounded to nearest
    double variance; // sum of 0.3 dr^2 + 0.59 dg^2 + 0.11 db^2 + 0.7 dbright^2
    double score[4]; // per channel: (sum |d|) x weight x (largest |d|)
    double maxScore;
    int32_t first; // the box's range in the pixel array
    int32_t length;
};

// The work space of one run (large: allocate it).
class CColourQuantiser {
public:
    // Quantises `count` pixels of 4 bytes each (red, green, blue, and a fourth byte that
    // becomes the pixel's brightness, trunc(0.57735027 x |rgb|)) into `colours` colours (kept to
    // 1..256) and fills `palette`: the boxes' mean colours sorted by luminance 0.3 r + 0.59 g +
    // 0.11 b, ascending; the entries past the colour count stay black. The pixel array is
    // reordered. A box without pixels has zero statistics.
    void run(uint8_t* pixels, int32_t count, int colours);

    int32_t colours = 0;
    uint8_t* pixels = nullptr;
    int32_t count = 0;
    SQuantiserBox boxes[QUANTISER_MAX_COLOURS] = {};
    double output[QUANTISER_MAX_COLOURS][4] = {}; // red, green, blue, luminance
    uint8_t palette[QUANTISER_MAX_COLOURS * 3] = {};

private:
    void computeStatistics(SQuantiserBox& box) const;
    void split(int boxIndex, int newIndex);
    double distance(const uint8_t* pixel, const SQuantiserBox& box) const;
};
