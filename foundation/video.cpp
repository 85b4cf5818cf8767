// video.cpp - the video player: opens a movie through the host's decoder, centres it, shows its
// frames through the page present and plays its sound track on a wave output of the host until
// the movie ends or a key is typed.
#include "foundation/video.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "platform/audio.h"
#include "platform/moviedecoder.h"
#include "platform/platform.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/palette.h"
#include "raster/screen.h"

namespace {

constexpr uint32_t SLEEP_SLICE_MS = 20;

int32_t sMovieOpen = 0;     // a movie is open
int32_t sPlaying = 0;       // toggled by each play or pause request
SMovieRect sRect = {0, 0, 0, 0};
plat::CMovieDecoder sMovie;

// The sound track: blocks of decoded sound on a wave output, queued in ring order ahead of the
// player (which runs at idle priority) and refilled as the host plays them.
constexpr int SOUND_BLOCKS = 8;
constexpr double SOUND_BLOCK_SECONDS = 1.0 / 16.0; // half a second queued in all

struct SMovieSound {
    plat::SAudioStream* out = nullptr;
    int16_t* memory = nullptr; // SOUND_BLOCKS blocks of `frames` frames
    int channels = 0;
    int frames = 0;
    int next = 0;       // the block the track continues in
    bool ended = false; // the decoder has no more sound
    plat::SAudioBlock blocks[SOUND_BLOCKS];
};

SMovieSound sSound;

bool isQueued(const plat::SAudioBlock& block) {
    return block.flags.load() & plat::AUDIO_BLOCK_QUEUED;
}

// Fills every block the host has played (or that never played) with the track's next sound.
void feedMovieSound() {
    if (!sSound.out) return;
    while (!sSound.ended) {
        plat::SAudioBlock& block = sSound.blocks[sSound.next];
        if (isQueued(block)) return;
        int16_t* data =
            sSound.memory + size_t(sSound.next) * size_t(sSound.frames) * size_t(sSound.channels);
        const int got = sMovie.readAudio(data, sSound.frames);
        if (got < 1) {
            sSound.ended = true;
            return;
        }
        plat::unprepareWaveBlock(sSound.out, block);
        block.bytes = uint32_t(got) * uint32_t(sSound.channels) * sizeof(int16_t);
        if (!plat::prepareWaveBlock(sSound.out, block) ||
            !plat::queueWaveBlock(sSound.out, block)) {
            sSound.ended = true; // the sound stops; the pictures go on
            return;
        }
        sSound.next = (sSound.next + 1) % SOUND_BLOCKS;
    }
}

// True while the track has sound left to decode or to play.
bool soundLeft() {
    if (!sSound.out) return false;
    if (!sSound.ended) return true;
    for (const plat::SAudioBlock& block : sSound.blocks)
        if (isQueued(block)) return true;
    return false;
}

void closeMovieSound() {
    if (sSound.out) {
        plat::resetWave(sSound.out);
        for (plat::SAudioBlock& block : sSound.blocks) plat::unprepareWaveBlock(sSound.out, block);
        plat::closeWave(sSound.out);
        sSound.out = nullptr;
    }
    if (sSound.memory) DEBUG_FREE(sSound.memory);
    sSound.memory = nullptr;
    sSound.ended = true;
}

// Opens the default output for the movie's track and queues its first sound; without a track,
// memory or an output the movie plays without sound.
void openMovieSound() {
    closeMovieSound();
    const int rate = sMovie.audioRate(), channels = sMovie.audioChannels();
    if (rate < 1 || channels < 1) return;
    sSound.channels = channels;
    sSound.frames = rate * SOUND_BLOCK_SECONDS >= 1.0 ? int(rate * SOUND_BLOCK_SECONDS) : 1;
    sSound.memory = static_cast<int16_t*>(DEBUG_MALLOC(
        size_t(SOUND_BLOCKS) * size_t(sSound.frames) * size_t(channels) * sizeof(int16_t)));
    if (!sSound.memory) return;
    if (plat::openWaveOut(&sSound.out, plat::AUDIO_DEFAULT_DEVICE,
                          plat::SAudioFormat{16, channels, rate}) != plat::AUDIO_OK) {
        closeMovieSound();
        return;
    }
    for (int i = 0; i < SOUND_BLOCKS; ++i) {
        plat::SAudioBlock& block = sSound.blocks[i];
        block.flags = 0;
        block.data = reinterpret_cast<uint8_t*>(sSound.memory + size_t(i) * size_t(sSound.frames) *
                                                                    size_t(channels));
        block.user = uintptr_t(i);
    }
    sSound.next = 0;
    sSound.ended = false;
    feedMovieSound();
}

double secondsSince(uint64_t start) {
    const uint64_t frequency = plat::counterFrequency();
    if (frequency == 0) return 0.0;
    return double(plat::counter() - start) / double(frequency);
}

// Sleeps until `seconds` after start, keeping the sound fed.
void waitUntil(uint64_t start, double seconds) {
    for (;;) {
        feedMovieSound();
        const double remaining = seconds - secondsSince(start);
        if (remaining <= 0.0) return;
        uint32_t ms = uint32_t(remaining * 1000.0);
        plat::sleepMilliseconds(ms < 1 ? 1 : (ms > SLEEP_SLICE_MS ? SLEEP_SLICE_MS : ms));
    }
}

// One movie pixel (0x00RRGGBB) in the screen's format.
inline void putMoviePixel(uint8_t* row, int x, uint32_t rgb) {
    const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
    switch (gScreen.bitsPerPixel) {
    case 32: reinterpret_cast<uint32_t*>(row)[x] = packPixel32(r, g, b); break;
    case 16: reinterpret_cast<uint16_t*>(row)[x] = packPixel16(r, g, b); break;
    case 8: row[x] = gScreen.quickMap[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)]; break;
    default: break;
    }
}

// Draws a decoded frame (sRect.width x sRect.height pixels) at the movie's place, cut to the
// screen.
void drawMovieFrame(const uint32_t* pixels) {
    const int left = sRect.x < 0 ? -sRect.x : 0;
    const int right = sRect.x + sRect.width > gScreen.width ? gScreen.width - sRect.x : sRect.width;
    if (right <= left) return;
    const bool plain32 = gScreen.bitsPerPixel == 32 && gRedShift == 16 && gGreenShift == 8 &&
                         gBlueShift == 0;
    for (int i = 0; i < sRect.height; ++i) {
        const int y = sRect.y + i;
        if (y < 0 || y >= gScreen.height || y >= MAX_SCREEN_HEIGHT) continue;
        uint8_t* row = gScreen.rowTable[y];
        if (row == nullptr) continue;
        const uint32_t* source = pixels + size_t(i) * size_t(sRect.width);
        if (plain32) {
            std::memcpy(reinterpret_cast<uint32_t*>(row) + (sRect.x + left), source + left,
                        size_t(right - left) * 4);
            continue;
        }
        for (int j = left; j < right; ++j) putMoviePixel(row, sRect.x + j, source[j]);
    }
}

// The player's notification: the window procedure closes the movie when it arrives.
void notifyEnd() {
    plat::postMessage(plat::SMessage{plat::eMsgVideoNotify, 0, 0});
}

} // namespace

int openMovie(const char* path) {
    const std::string host = hostPathOf(path);
    if (!host.empty() && sMovie.open(host.c_str())) {
        sMovieOpen = 1;
        return 1;
    }
    plat::messageBox("Unable to open .AVI!", "", plat::eBoxOk | plat::eBoxWarning);
    sMovieOpen = 0;
    return 0;
}

void centreMovie() {
    if (!sMovieOpen) return;
    int width = sMovie.width();
    int height = sMovie.height();
    if (gScreen.width > 400 || gScreen.height > 300) {
        width *= 2;
        height *= 2;
    }
    sRect = SMovieRect{gScreen.width / 2 - width / 2, gScreen.height / 2 - height / 2, width,
                       height};
    sMovie.setOutputSize(width, height);
}

void toggleMovie(int play) {
    sPlaying = play ? 1 : 0;
}

void closeMovie() {
    if (!sMovieOpen) return;
    closeMovieSound();
    sMovie.close();
    sPlaying = 0;
    sMovieOpen = 0;
}

int playMovie(const char* folder, const char* file) {
    // 1. The file must exist.
    char path[MAX_PATH_SIZE];
    std::snprintf(path, sizeof path, "%s\\%s", folder, file);
    std::FILE* probe = DEBUG_FOPEN(path, "rb");
    if (!probe) return 0;
    DEBUG_FCLOSE(probe);

    // 2. A black frame; no movie left open.
    clearFrameBuffer();
    pagePresent();
    closeMovie();

    // 3.-5. Open, centre, play.
    if (openMovie(path)) {
        centreMovie();
        toggleMovie(!sPlaying);
    }

    // 6. Show the frames at the movie's pace, its sound from the first one on, until both are
    // over or a character is typed.
    plat::setCurrentThreadPriority(plat::ePriorityIdle);
    if (sMovieOpen && sPlaying) openMovieSound();
    const uint64_t start = plat::counter();
    bool picturesOver = false;
    for (;;) {
        if (sMovieOpen && sPlaying) {
            const uint32_t* pixels = nullptr;
            double at = 0.0;
            if (!picturesOver &&
                sMovie.nextFrame(&pixels, &at) == plat::CMovieDecoder::eFrameReady) {
                waitUntil(start, at);
                drawMovieFrame(pixels);
                pagePresent();
            } else if (soundLeft()) {
                // The last picture stays while the sound plays on.
                picturesOver = true;
                pumpMessages();
                waitUntil(plat::counter(), double(SLEEP_SLICE_MS) / 1000.0);
            } else {
                notifyEnd();
                pumpMessages();
            }
        } else {
            pumpMessages();   // no movie open, or paused: the loop ends below
        }
        if (!sPlaying || keyWaiting() || !sMovieOpen) break;
    }
    plat::setCurrentThreadPriority(plat::ePriorityAboveNormal);

    // 7. Close, clear, present, forget the input.
    closeMovie();
    clearFrameBuffer();
    pagePresent();
    clearKeyboard();
    return 1;
}

SMovieRect movieRect() {
    return sRect;
}

int movieOpen() {
    return sMovieOpen;
}

int moviePlaying() {
    return sPlaying;
}

int movieSoundPlaying() {
    return soundLeft() ? 1 : 0;
}
