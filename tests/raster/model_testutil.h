// model_testutil.h - shared by the display-list tests: display lists built word by word, written
// as model files into the program folder's models folder, and the debug allocator's live block
// count.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "raster/model.h"
#include "tests/support/testhome.h"
#include "tests/support/written.h"

namespace modeltest {

using Words = std::vector<int32_t>;
using Point = std::array<int32_t, 3>;
constexpr int32_t ONE = 65536;

inline Words& operator<<(Words& w, const Words& more) {
    w.insert(w.end(), more.begin(), more.end());
    return w;
}

// A name in a field of `bytes` bytes (NUL-padded).
inline Words name(const char* text, int bytes) {
    Words w(size_t(bytes / 4), 0);
    std::memcpy(w.data(), text, std::min(std::strlen(text), size_t(bytes)));
    return w;
}

inline Words magnify(int32_t m) { return {MRGL_MAGNIFY, m}; }

inline Words vertexList(int32_t first, const std::vector<Point>& points) {
    Words w = {MRGL_VERTICES, first, int32_t(points.size())};
    for (const Point& p : points) w.insert(w.end(), p.begin(), p.end());
    return w;
}

// A face with plain corner indices; the plane all zero (always facing) unless given.
inline Words indexFace(int32_t type, const Words& corners, const Words& plane = {0, 0, 0, 0}) {
    Words w = {type, int32_t(corners.size())};
    w << plane << corners;
    return w;
}

// A face of (index, u, v) triples.
inline Words tripleFace(int32_t type, const std::vector<Point>& corners,
                        const Words& plane = {0, 0, 0, 0}) {
    Words w = {type, int32_t(corners.size())};
    w << plane;
    for (const Point& c : corners) w.insert(w.end(), c.begin(), c.end());
    return w;
}

inline Words texture(const char* file) {
    Words w = {MRGL_TEXTURE, 0};
    return w << name(file, 16);
}

inline Words texture72(const char* file) {
    Words w = {MRGL_TEXTURE72, 0};
    return w << name(file, 64);
}

inline Words animatedTexture(const std::vector<const char*>& frames, int32_t period) {
    Words w = {MRGL_ANIMATED_TEXTURE, 0, int32_t(frames.size()), 0, period, 0, 0};
    for (const char* f : frames) w << name(f, 32);
    return w;
}

// A key-frame model record (344 bytes) naming its frame files.
inline Words keyFrame(const std::vector<const char*>& frames, int32_t period, int32_t accumulator) {
    Words w = {MRGL_KEY_FRAME, 0, int32_t(frames.size()), period, accumulator, 0};
    for (int i = 0; i < MAX_KEY_FRAMES; ++i)
        w << name(i < int(frames.size()) ? frames[size_t(i)] : "", 16);
    w.resize(KEY_FRAME_RECORD_BYTES / 4, 0);
    return w;
}

inline std::string bytes(const Words& w) {
    return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 4);
}

// Writes models\<file>.
inline void writeModel(const std::string& file, const Words& w) {
    testhome::writeFile("models/" + file, bytes(w));
}

// Live blocks of the debug allocator.
inline long liveBlocks() {
    const std::string text = written::textOf([](std::FILE* f) { dumpMemoryUsage(f); });
    long blocks = -1;
    const size_t at = text.rfind("Total ");
    if (at != std::string::npos) std::sscanf(text.c_str() + at, "Total %ld blocks", &blocks);
    return blocks;
}

} // namespace modeltest
