// fogtestwriter.h - the scene tests' own fog file writer: the delta coding and reconstruction as
// the file format states them, and whole files (raw or compressed, with any marker).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytestream.h"
#include "foundation/lzw.h"
#include "scene/fog.h"

namespace fogtest {

using Frames = std::vector<std::vector<uint8_t>>; // frames of FOG_FRAME_BYTES

// Delta bytes of each frame and the reconstruction a reader makes of them.
struct SCoded {
    std::vector<uint8_t> deltas; // all frames
    Frames reconstruction;
};

inline SCoded encode(const Frames& frames) {
    SCoded out;
    std::vector<uint8_t> previous(FOG_FRAME_BYTES, 0);
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<uint8_t> recon(FOG_FRAME_BYTES);
        for (int r = 0; r < 240; ++r) {
            int running = 0;
            for (int c = 0; c < 320; ++c) {
                const int at = r * 320 + c;
                const int base = f == 0 ? 0 : previous[size_t(at)];
                const int h = int(frames[f][size_t(at)]) - base;
                const int d = std::clamp((h >> 2) - running, -32, 63);
                out.deltas.push_back(uint8_t(int8_t(d)));
                running += d;
                recon[size_t(at)] = uint8_t(running * 4 + base);
            }
        }
        out.reconstruction.push_back(recon);
        previous = recon;
    }
    return out;
}

// A fog file: the volume, then the marker and the LZW stream of the deltas, or the raw frames.
// With the marker "EFS" the frame size (width, height: little-endian int32 each) follows it.
inline std::string fogFile(const std::vector<uint8_t>& volume, const Frames& frames,
                           const char* marker, int32_t width = 320, int32_t height = 240) {
    std::string file(volume.begin(), volume.end());
    if (!marker) {
        for (const auto& f : frames) file.append(f.begin(), f.end());
        return file;
    }
    file += marker;
    if (std::string(marker) == "EFS")
        for (int32_t v : {width, height})
            for (int i = 0; i < 4; ++i) file += char(uint32_t(v) >> (8 * i));
    const std::vector<uint8_t> deltas = encode(frames).deltas;
    std::vector<uint8_t> packed(deltas.size() * 2 + 64);
    CLZWCompress lzw(65536, 6);
    lzw.reset();
    CMemoryInStream in(deltas.data(), int32_t(deltas.size()));
    CMemoryOutStream out(packed.data(), int32_t(packed.size()));
    int32_t count = int32_t(deltas.size());
    lzw.encodeStream(in, count, out);
    lzw.finish(out);
    file.append(reinterpret_cast<const char*>(packed.data()), size_t(out.position()));
    return file;
}

} // namespace fogtest
