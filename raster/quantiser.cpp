// quantiser.cpp - the four-channel median-cut colour quantiser.
#include "raster/quantiser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "foundation/screendevice.h"
#include "raster/screen.h"

namespace {

// Used for the nearness test and the box variance. The score weights below differ from these in
// red and serve to choose the channel to cut.
constexpr double DISTANCE_WEIGHTS[4] = {0.3, 0.59, 0.11, 0.7};
constexpr double SCORE_WEIGHTS[4] = {0.33, 0.59, 0.11, 0.7};
constexpr int PROGRESS_PRESENT_EVERY = 8;

int32_t brightness(const uint8_t* p) {
    // For white, sqrt(3 * 255 * 255) is about 441.673, and the product is just above 255, so
    // truncation gives 255 and the result fits the fourth byte.
    const double r = p[0], g = p[1], b = p[2];
    return static_cast<int32_t>(0.57735027 * std::sqrt(r * r + g * g + b * b));
}

double luminance(const double* rgb) { return 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]; }

} // namespace

// Weighted squared distance from a pixel to the box's means. No root is taken, since split merely
// compares two of these values.
double CColourQuantiser::distance(const uint8_t* pixel, const SQuantiserBox& box) const {
    double sum = 0;
    for (int c = 0; c < 4; ++c) {
        const double d = double(pixel[c]) - box.mean[c];
        sum += DISTANCE_WEIGHTS[c] * d * d;
    }
    return sum;
}

void CColourQuantiser::computeStatistics(SQuantiserBox& box) const {
    // The range is saved first because the reset on the next line clears it along with the old
    // statistics.
    const int32_t first = box.first, length = box.length;
    box = SQuantiserBox{};
    box.first = first;
    box.length = length;
    if (length <= 0) return; // no pixels: zero statistics
    const uint8_t* p = pixels + size_t(first) * 4;
    double sums[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < length; ++i)
        for (int c = 0; c < 4; ++c) sums[c] += p[i * 4 + c];
    // std::nearbyint follows the current rounding mode. In the default mode halves go to the even
    // number, so a mean of 2.5 becomes 2.
    for (int c = 0; c < 4; ++c)
        box.mean[c] = static_cast<int32_t>(std::nearbyint(sums[c] / length));
    // The deviations need the finished means, hence a second walk over the pixels.
    double absolute[4] = {0, 0, 0, 0}, largest[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < length; ++i) {
        for (int c = 0; c < 4; ++c) {
            const double d = double(box.mean[c]) - p[i * 4 + c];
            box.variance += DISTANCE_WEIGHTS[c] * d * d;
            absolute[c] += std::abs(d);
            largest[c] = std::max(largest[c], std::abs(d));
        }
    }
    for (int c = 0; c < 4; ++c) {
        // Green values 10 and 20 have mean 15, a deviation sum of 10 and a largest deviation of 5,
        // so the score is 10 * 0.59 * 5 = 29.5.
        box.score[c] = absolute[c] * SCORE_WEIGHTS[c] * largest[c];
        box.maxScore = std::max(box.maxScore, box.score[c]);
    }
}

// Cuts one box in two within its own stretch of the pixel array. The old box keeps the front part
// and the new one gets the rest, so the two ranges stay adjacent and together cover the old range.
void CColourQuantiser::split(int boxIndex, int newIndex) {
    SQuantiserBox& box = boxes[boxIndex];
    SQuantiserBox& added = boxes[newIndex];
    // Exact comparison of doubles works here because maxScore is a copy of one of the scores. On a
    // tie the lowest channel wins.
    int channel = 0;
    while (channel < 3 && box.score[channel] != box.maxScore) ++channel;
    const int32_t first = box.first, length = box.length;
    uint8_t* begin = pixels + size_t(first) * 4;
    auto swapPixels = [](uint8_t* a, uint8_t* b) {
        for (int c = 0; c < 4; ++c) std::swap(a[c], b[c]);
    };
    // Along the channel: values at most the mean first.
    const int32_t pivot = box.mean[channel];
    // Pixels before low have passed the test. Channel values 10, 30, 20 with mean 20 become 10,
    // 20, 30 with low = 2.
    int32_t low = 0;
    for (int32_t i = 0; i < length; ++i)
        if (begin[i * 4 + channel] <= pivot) swapPixels(begin + i * 4, begin + (low++) * 4);
    box.length = low;
    added.first = first + low;
    added.length = length - low;
    computeStatistics(box);
    computeStatistics(added);
    // Then by nearness: a pixel moves to the new box only when it is nearer to its means.
    const SQuantiserBox oldMeans = box, newMeans = added;
    // The second partition measures against the copied means, which stay fixed during the walk. A
    // pixel equally far from both stays in the old box.
    int32_t kept = 0;
    for (int32_t i = 0; i < length; ++i)
        if (distance(begin + i * 4, newMeans) >= distance(begin + i * 4, oldMeans))
            swapPixels(begin + i * 4, begin + (kept++) * 4);
    box.first = first;
    box.length = kept;
    added.first = first + kept;
    added.length = length - kept;
    computeStatistics(box);
    computeStatistics(added);
}

void CColourQuantiser::run(uint8_t* pixelArray, int32_t pixelCount, int colourCount) {
    colours = std::clamp(colourCount, 1, QUANTISER_MAX_COLOURS);
    // The caller's array is borrowed, not copied: the fourth bytes are overwritten and the pixels
    // are reordered in place.
    pixels = pixelArray;
    count = std::max(pixelCount, 0);
    for (SQuantiserBox& b : boxes) b = SQuantiserBox{};
    for (auto& o : output) o[0] = o[1] = o[2] = o[3] = 0;
    std::fill(std::begin(palette), std::end(palette), uint8_t(0));
    // Brightness must be in place before the first statistics, since it counts as the fourth
    // channel there.
    for (int32_t i = 0; i < count; ++i) pixels[i * 4 + 3] = uint8_t(brightness(pixels + i * 4));

    boxes[0].first = 0;
    boxes[0].length = count;
    computeStatistics(boxes[0]);
    printAt(0, 22, "Subdividing histogram array for %d palette entries...\n\n", count);
    // Each pass adds one box, so colours - 1 passes are needed: 4 colours take passes 0, 1 and 2.
    // With one colour nothing is split.
    for (int i = 0; i <= colours - 2; ++i) {
        printAt(0, 33, "%6.6d", i);
        if (i % PROGRESS_PRESENT_EVERY == 0) pagePresent();
        // Picks the box with the largest variance, the lowest index on a tie. The variance is a
        // sum over pixels, not an average, so a box with many pixels weighs more.
        int chosen = 0;
        for (int b = 1; b <= i; ++b)
            if (boxes[b].variance > boxes[chosen].variance) chosen = b;
        split(chosen, i + 1);
    }

    for (int j = 0; j < colours; ++j) {
        for (int c = 0; c < 3; ++c) output[j][c] = boxes[j].mean[c];
        output[j][3] = luminance(output[j]);
    }
    // Darkest first: `colours` passes of exchanges of neighbours.
    for (int pass = 0; pass < colours; ++pass)
        for (int j = 0; j + 1 < colours; ++j)
            if (output[j][3] > output[j + 1][3]) std::swap(output[j], output[j + 1]);
    // The means are whole numbers, so the cast to a byte loses nothing.
    for (int j = 0; j < colours; ++j)
        for (int c = 0; c < 3; ++c)
            palette[j * 3 + c] = static_cast<uint8_t>(std::clamp(output[j][c], 0.0, 255.0));
}
