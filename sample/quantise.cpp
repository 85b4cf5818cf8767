// quantise.cpp - 256-colour palettes for the generated pictures and the mapping onto them.
#include "sample/quantise.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Turns canvases into 8-bit indexed pictures. CPaletteBuilder gathers pixels into a coarse colour
// histogram, and build() cuts the occupied cells into boxes, refines the box means and writes them
// as a palette. That palette goes to a CPaletteMapper, which finds the nearest entry for each
// visible pixel and keeps the answers for later canvases. All samples must be added before build()
// is called, since a palette already built doesn't change. Palette building and pixel lookup share
// one weighted distance, so both judge closeness alike.
constexpr double CHANNEL_WEIGHT[3] = {3.0, 4.0, 2.0};
// With black this fills the 256 entries; a larger value would make build() write past the
// palette's 768 bytes.
constexpr int PALETTE_COLOURS = 255;   // besides black at index 0
constexpr int KMEANS_PASSES = 4;

// One occupied histogram cell: its weight and mean colour (0..255 channels).
struct SCell {
    double weight;
    double mean[3];
};

// The weighted sum of squared distances from the mean of a set of cells, from its sums.
struct SSums {
    double weight = 0, sum[3] = {0, 0, 0}, square[3] = {0, 0, 0};
    void add(const SCell& c) {
        weight += c.weight;
        for (int k = 0; k < 3; ++k) {
            sum[k] += c.weight * c.mean[k];
            square[k] += c.weight * c.mean[k] * c.mean[k];
        }
    }
    // Uses sum(w*x*x) - sum(w*x)^2 / W, so no second pass over the cells is needed. Two cells of
    // weight 1 with red 10 and 20 give 500 - 900 / 2 = 50, times the red weight 3 = 150.
    double error() const {
        if (weight <= 0) return 0;
        double e = 0;
        for (int k = 0; k < 3; ++k)
            e += CHANNEL_WEIGHT[k] * (square[k] - sum[k] * sum[k] / weight);
        return e;
    }
};

struct SBoxOfCells {
    // Indices into the cell list made in build(), which must keep its order while boxes exist.
    std::vector<int> cells;
    double error = 0;
};

double boxError(const std::vector<SCell>& cells, const std::vector<int>& members) {
    SSums s;
    for (int i : members) s.add(cells[size_t(i)]);
    return s.error();
}

// Splits a box along the axis and at the place that leaves the smallest total error.
void splitBox(const std::vector<SCell>& cells, SBoxOfCells& box, SBoxOfCells& other) {
    double bestError = -1;
    int bestAxis = 0;
    size_t bestAt = 1;
    std::vector<int> order = box.cells;
    for (int axis = 0; axis < 3; ++axis) {
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            if (cells[size_t(a)].mean[axis] != cells[size_t(b)].mean[axis])
                return cells[size_t(a)].mean[axis] < cells[size_t(b)].mean[axis];
            // The index breaks ties, so equal means still have one fixed order and the same
            // samples give the same palette.
            return a < b;
        });
        // Suffix sums so that each split costs O(1).
        std::vector<SSums> right(order.size() + 1);
        // right[i] sums the cells from place i to the end, and the extra last element stays empty
        // as the start. At split place at, left holds the cells before it and right[at] the rest.
        for (size_t i = order.size(); i-- > 0;) {
            right[i] = right[i + 1];
            right[i].add(cells[size_t(order[i])]);
        }
        SSums left;
        for (size_t at = 1; at < order.size(); ++at) {
            left.add(cells[size_t(order[at - 1])]);
            const double e = left.error() + right[at].error();
            if (bestError < 0 || e < bestError) bestError = e, bestAxis = axis, bestAt = at;
        }
    }
    // The loop leaves the order sorted by the last axis, so the winning axis is sorted again. The
    // same tie rule restores exactly the sequence in which bestAt was measured.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (cells[size_t(a)].mean[bestAxis] != cells[size_t(b)].mean[bestAxis])
            return cells[size_t(a)].mean[bestAxis] < cells[size_t(b)].mean[bestAxis];
        return a < b;
    });
    other.cells.assign(order.begin() + std::ptrdiff_t(bestAt), order.end());
    box.cells.assign(order.begin(), order.begin() + std::ptrdiff_t(bestAt));
    box.error = boxError(cells, box.cells);
    other.error = boxError(cells, other.cells);
}

// The squared distance, without a root, because callers only compare the results.
double distance(const double a[3], const double b[3]) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += CHANNEL_WEIGHT[k] * (a[k] - b[k]) * (a[k] - b[k]);
    return d;
}

int nearestIndex(const std::string& palette, const double colour[3]) {
    int best = 0;
    double bestDistance = 0;
    for (int i = 0; i < 256; ++i) {
        // The bytes go through uint8_t because char may be signed, which would turn 200 into -56.
        const double entry[3] = {double(uint8_t(palette[size_t(i) * 3])),
                                 double(uint8_t(palette[size_t(i) * 3 + 1])),
                                 double(uint8_t(palette[size_t(i) * 3 + 2]))};
        const double d = distance(colour, entry);
        // Strictly less keeps the lowest index on a tie, so black at 0 wins over the unused black
        // entries at the end.
        if (i == 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

constexpr uint8_t BAYER8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

} // namespace

void CPaletteBuilder::addSamples(const CCanvas& canvas) {
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const float a = canvas.opacityAt(x, y);
            if (a < 1.0f / 255) continue;
            const SColour c = canvas.colourAt(x, y);
            const int r = int(std::lround(c.r * 255)), g = int(std::lround(c.g * 255)),
                      b = int(std::lround(c.b * 255));
            // Keeps the top five bits of each channel: 200, 100, 50 become 25, 12, 6 and cell
            // 25990. Channels must lie within 0..1 for the cell to stay below 32768.
            const size_t cell = size_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
            mWeight[cell] += a;
            mSum[cell * 3] += a * r;
            mSum[cell * 3 + 1] += a * g;
            mSum[cell * 3 + 2] += a * b;
        }
}

std::string CPaletteBuilder::build() const {
    std::vector<SCell> cells;
    for (size_t i = 0; i < mWeight.size(); ++i)
        if (mWeight[i] > 0)
            cells.push_back({mWeight[i],
                             {mSum[i * 3] / mWeight[i], mSum[i * 3 + 1] / mWeight[i],
                              mSum[i * 3 + 2] / mWeight[i]}});

    // Median cut by least error: always split the box that holds the most error.
    std::vector<SBoxOfCells> boxes;
    if (!cells.empty()) {
        SBoxOfCells all;
        for (size_t i = 0; i < cells.size(); ++i) all.cells.push_back(int(i));
        all.error = boxError(cells, all.cells);
        boxes.push_back(std::move(all));
    }
    while (int(boxes.size()) < PALETTE_COLOURS) {
        // An index equal to the box count means that none was found. If every box is down to one
        // cell, the loop ends with fewer than 255 colours.
        size_t worst = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].cells.size() > 1 &&
                (worst == boxes.size() || boxes[i].error > boxes[worst].error))
                worst = i;
        if (worst == boxes.size()) break;
        // The new half is appended only after the split, because growing the vector could move the
        // box that splitBox() holds by reference.
        SBoxOfCells other;
        splitBox(cells, boxes[worst], other);
        boxes.push_back(std::move(other));
    }

    std::vector<std::array<double, 3>> centres;
    for (const SBoxOfCells& box : boxes) {
        SSums s;
        for (int i : box.cells) s.add(cells[size_t(i)]);
        centres.push_back({s.sum[0] / s.weight, s.sum[1] / s.weight, s.sum[2] / s.weight});
    }

    // Refinement: each cell goes to its nearest centre, each centre to the mean of its cells.
    for (int pass = 0; pass < KMEANS_PASSES && !centres.empty(); ++pass) {
        std::vector<SSums> sums(centres.size());
        for (const SCell& cell : cells) {
            size_t best = 0;
            double bestDistance = -1;
            for (size_t j = 0; j < centres.size(); ++j) {
                const double d = distance(cell.mean, centres[j].data());
                if (bestDistance < 0 || d < bestDistance) best = j, bestDistance = d;
            }
            sums[best].add(cell);
        }
        // A centre that attracted no cells stays where it was, which also avoids dividing by zero.
        for (size_t j = 0; j < centres.size(); ++j)
            if (sums[j].weight > 0)
                for (int k = 0; k < 3; ++k) centres[j][size_t(k)] = sums[j].sum[k] / sums[j].weight;
    }

    // Orders the colours from dark to light by the channel weights; equal sums fall back to
    // comparing the channels, so the order is fixed.
    std::sort(centres.begin(), centres.end(), [](const auto& a, const auto& b) {
        const double la = a[0] * 3 + a[1] * 4 + a[2] * 2, lb = b[0] * 3 + b[1] * 4 + b[2] * 2;
        return la != lb ? la < lb : a < b;
    });
    // Zero filling provides black at index 0 and in unused entries; centre j lands at index j + 1.
    std::string palette(768, '\0');
    for (size_t j = 0; j < centres.size(); ++j)
        for (int k = 0; k < 3; ++k)
            palette[(j + 1) * 3 + size_t(k)] =
                char(uint8_t(std::clamp(std::lround(centres[j][size_t(k)]), 0L, 255L)));
    return palette;
}

// Three 7-bit channels need 2^21 entries. They are 16 bits wide so that -1 fits beside the indices
// 0..255.
CPaletteMapper::CPaletteMapper(std::string palette)
    : mPalette(std::move(palette)), mNearest(size_t(1) << 21, int16_t(-1)) {}

std::vector<uint8_t> CPaletteMapper::map(const CCanvas& canvas, float ditherAmplitude) {
    std::vector<uint8_t> out(size_t(canvas.width()) * size_t(canvas.height()), 0);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.opacityAt(x, y) < 1.0f / 255) continue;
            const SColour c = canvas.colourAt(x, y);
            // Centres the pattern on zero: table values 0 and 63 give about -0.492 and +0.492, so
            // an amplitude of 16 shifts channels by up to 7.875 either way. All three channels get
            // the same shift, fixed by pixel position.
            const float offset =
                ditherAmplitude > 0 ? (BAYER8[y & 7][x & 7] + 0.5f) / 64.0f - 0.5f : 0.0f;
            int q[3];
            const float channel[3] = {c.r, c.g, c.b};
            // Clamping comes before the halving, so each part stays within 0..127 and the key
            // within the table even when dither pushes a channel past its range.
            for (int k = 0; k < 3; ++k)
                q[k] = std::clamp(int(std::lround(channel[k] * 255 + offset * ditherAmplitude)),
                                  0, 255) >> 1;
            const size_t key = size_t(q[0] << 14 | q[1] << 7 | q[2]);
            if (mNearest[key] < 0) {
                // Each part covers two channel values, so their middle is looked up: 100 stands
                // for 200 and 201 and gives 200.5. The result therefore doesn't depend on which
                // pixel came first.
                const double centre[3] = {q[0] * 2 + 0.5, q[1] * 2 + 0.5, q[2] * 2 + 0.5};
                mNearest[key] = int16_t(nearestIndex(mPalette, centre));
            }
            out[size_t(y) * size_t(canvas.width()) + size_t(x)] = uint8_t(mNearest[key]);
        }
    return out;
}

std::vector<uint8_t> opacityBytes(const CCanvas& canvas) {
    std::vector<uint8_t> out(size_t(canvas.width()) * size_t(canvas.height()));
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            out[size_t(y) * size_t(canvas.width()) + size_t(x)] =
                uint8_t(std::lround(clamp01(canvas.opacityAt(x, y)) * 255));
    return out;
}

// Pictures passed with the same mapper get identical .act files and share its remembered lookups,
// which is why the mapper isn't const.
void addPicture(SampleFiles& files, const std::string& name, const CCanvas& canvas,
                CPaletteMapper& mapper, float ditherAmplitude, bool withOpacity) {
    const std::vector<uint8_t> indices = mapper.map(canvas, ditherAmplitude);
    addSampleFile(files, "art/" + name + ".raw", std::string(indices.begin(), indices.end()));
    addSampleFile(files, "art/" + name + ".act", mapper.palette());
    if (withOpacity) {
        const std::vector<uint8_t> opacity = opacityBytes(canvas);
        addSampleFile(files, "art/" + name + ".opa", std::string(opacity.begin(), opacity.end()));
    }
}
