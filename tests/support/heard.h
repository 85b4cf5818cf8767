// heard.h - shared test support: the sounds in what reached an audio device (SDL's disk driver's
// file, the fake backend's played record or a test device's pcm), with where each starts, how long
// it runs and whether its end was heard, so that a test sees a sound cut short or broken off.
//
// Header only: the tests that use it include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace heard {

// One sound in a device's output: a run of frames that are not silent (some value not 0), from
// frame `first` for `frames` frames to its last frame that is not silent. `ended`: silence of the
// separating length follows it, so the output went on past its end (it was not cut).
struct SSound {
    size_t first = 0;
    size_t frames = 0;
    bool ended = false;
};

// The sounds in 16-bit interleaved output of `channels` channels: runs of frames that silence of
// at least `gapFrames` frames separates. A sound that breaks off inside is two sounds here.
inline std::vector<SSound> sounds(const std::vector<uint8_t>& pcm, int channels,
                                  size_t gapFrames = 64) {
    const size_t frameBytes = size_t(channels) * 2;
    const size_t total = pcm.size() / frameBytes;
    const auto silent = [&](size_t frame) {
        for (size_t b = 0; b < frameBytes; ++b)
            if (pcm[frame * frameBytes + b] != 0) return false;
        return true;
    };
    std::vector<SSound> found;
    size_t frame = 0;
    while (frame < total) {
        while (frame < total && silent(frame)) ++frame;
        if (frame >= total) break;
        SSound sound;
        sound.first = frame;
        size_t last = frame;
        while (frame < total && frame - last <= gapFrames) {
            if (!silent(frame)) last = frame;
            ++frame;
        }
        sound.frames = last - sound.first + 1;
        sound.ended = frame - last > gapFrames;
        found.push_back(sound);
        frame = last + 1;
    }
    return found;
}

// The values of a sound found in the output, interleaved.
inline std::vector<int16_t> values(const std::vector<uint8_t>& pcm, int channels,
                                   const SSound& sound) {
    std::vector<int16_t> out(sound.frames * size_t(channels));
    std::memcpy(out.data(), pcm.data() + sound.first * size_t(channels) * 2, out.size() * 2);
    return out;
}

// The same for output held in a string (a file read whole).
inline std::vector<uint8_t> bytesOf(const std::string& data) {
    return std::vector<uint8_t>(data.begin(), data.end());
}

} // namespace heard
