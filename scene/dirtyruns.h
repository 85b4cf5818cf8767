// dirtyruns.h - the dirty rectangles that moving things report while a camera or light scene is
// open incrementally, and their walk as column runs per row for the depth restores.
#pragma once

#include <algorithm>
#include <cstdint>

// Dirty rectangles kept per scene; a count beyond it means "restore everything".
constexpr int MAX_DIRTY_RECTS = 256;

// One rectangle, all bounds inclusive: first column, last column, first row, last row.
struct SDirtyRect {
    int32_t x0, x1, y0, y1;
};

// Walks the rectangles over an image of width x height: each is clamped to the image (one that
// then holds no pixel is left out); for each row from the lowest first row to the highest last
// row, the rectangles that cover it build column runs in list order: one that a run already
// contains is skipped, one that shares a column with a run widens the first such run, any other
// starts a new run (runs are not merged with each other afterwards). copy(row, first, last) is
// called once per run and row, first <= last, both inside the image, in no particular order.
// count is at most MAX_DIRTY_RECTS.
template <typename Copy>
void forEachDirtyRun(const SDirtyRect* rects, int count, int width, int height, Copy&& copy) {
    SDirtyRect clamped[MAX_DIRTY_RECTS];
    int kept = 0;
    // Where the set of covering rectangles changes: a rectangle starts at its first row and ends
    // at the row after its last (row << 8 | index, so that sorting keeps list order per row).
    // Between two such rows the runs are the same on every row.
    int32_t starts[MAX_DIRTY_RECTS], ends[MAX_DIRTY_RECTS];
    for (int i = 0; i < count && i < MAX_DIRTY_RECTS; ++i) {
        SDirtyRect r = rects[i];
        r.x0 = std::max(r.x0, 0);
        r.y0 = std::max(r.y0, 0);
        r.x1 = std::min(r.x1, width - 1);
        r.y1 = std::min(r.y1, height - 1);
        if (r.x0 > r.x1 || r.y0 > r.y1) continue;
        starts[kept] = r.y0 << 8 | kept;
        ends[kept] = (r.y1 + 1) << 8 | kept;
        clamped[kept++] = r;
    }
    std::sort(starts, starts + kept);
    std::sort(ends, ends + kept);
    uint64_t active[MAX_DIRTY_RECTS / 64] = {};
    int32_t first[MAX_DIRTY_RECTS], last[MAX_DIRTY_RECTS];
    int s = 0, e = 0;
    while (e < kept) {
        // The next row where something changes, and the changes there.
        const int32_t top = std::min(s < kept ? starts[s] >> 8 : INT32_MAX, ends[e] >> 8);
        for (; s < kept && (starts[s] >> 8) == top; ++s)
            active[(starts[s] & 255) / 64] |= uint64_t(1) << ((starts[s] & 255) % 64);
        for (; e < kept && (ends[e] >> 8) == top; ++e)
            active[(ends[e] & 255) / 64] &= ~(uint64_t(1) << ((ends[e] & 255) % 64));
        const int32_t bottom =
            std::min(s < kept ? starts[s] >> 8 : INT32_MAX, e < kept ? ends[e] >> 8 : top);
        // The runs of the covering rectangles, in list order.
        int runs = 0;
        for (int word = 0; word < MAX_DIRTY_RECTS / 64; ++word) {
            for (uint64_t bits = active[word]; bits != 0; bits &= bits - 1) {
                const SDirtyRect& r = clamped[word * 64 + __builtin_ctzll(bits)];
                bool contained = false;
                for (int k = 0; k < runs && !contained; ++k)
                    contained = first[k] <= r.x0 && r.x1 <= last[k];
                if (contained) continue;
                int k = 0;
                while (k < runs && (r.x1 < first[k] || r.x0 > last[k])) ++k;
                if (k == runs) {
                    first[runs] = r.x0;
                    last[runs] = r.x1;
                    ++runs;
                } else {
                    first[k] = std::min(first[k], r.x0);
                    last[k] = std::max(last[k], r.x1);
                }
            }
        }
        // Run by run down the rows: a steady stride for the memory system.
        for (int k = 0; k < runs; ++k)
            for (int32_t row = top; row < bottom; ++row) copy(row, first[k], last[k]);
    }
}
