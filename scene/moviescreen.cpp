// moviescreen.cpp - the film projector's movie frames.
#include "scene/moviescreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "scene/filter.h"

// Plays a movie by copying its frames over the kernel of the MOVIE_SCREEN_FILTER filter.
// loadMovieScreen takes the frame count from a text file and the frames from a .mov file, and
// holds them in one heap block that the next load or the destructor frees. updateMovieScreen then
// moves currentFrame on by gFrameTime and copies the frame it falls on; without loaded frames it
// does nothing.
CFilterFX gMovieScreen;

CFilterFX::CFilterFX() : frameCount(0), frames(nullptr), currentFrame(0.0f) {}

CFilterFX::~CFilterFX() {
    if (frames) DEBUG_FREE(frames);
}

void CFilterFX::loadMovieScreen(const char* movieName) {
    if (frames) DEBUG_FREE(frames);
    frames = nullptr;
    frameCount = 0;
    currentFrame = 0.0f;
    // An empty name ends playback: the filter is loaded anew, as updateMovieScreen has been
    // writing over its kernel.
    if (!movieName || !*movieName) {
        if (CMorvexFilter* screen = gFilterCache.findFilter(MOVIE_SCREEN_FILTER))
            screen->load(MOVIE_SCREEN_FILTER);
        return;
    }
    char textName[MAX_PATH_SIZE], movieFile[MAX_PATH_SIZE];
    const bool named =
        isPlainName(movieName) &&
        std::snprintf(textName, sizeof textName, "%s.txt", movieName) < int(sizeof textName) &&
        std::snprintf(movieFile, sizeof movieFile, "%s.mov", movieName) < int(sizeof movieFile);
    std::FILE* text = named ? openInDir(movieName, textName, "rt") : nullptr;
    if (!text) GTFO("Can't open movie %s.txt", movieName);
    int32_t count = 0;
    if (std::fscanf(text, "%d\n", &count) != 1) count = 0;
    DEBUG_FCLOSE(text);
    CFailReasonFile scope(movieName, movieFile);
    const int32_t size = getFileSize(movieName, movieFile);
    // Dividing size keeps the test free of the overflow that count * MOVIE_FRAME_BYTES could cause
    // in 32 bits. An unreadable count arrives here as 0.
    if (count < 1 || size < 0 || count > size / MOVIE_FRAME_BYTES) {
        failReason("%d frames of %d bytes, the file holds %d bytes", count, MOVIE_FRAME_BYTES,
                   size);
        GTFO("Can't open movie %s.mov", movieName);
    }
    std::FILE* file = openInDir(movieName, movieFile, "rb");
    if (!file) {
        recordOpenFailure();
        GTFO("Can't open movie %s.mov", movieName);
    }
    const size_t bytes = size_t(count) * MOVIE_FRAME_BYTES;
    frames = static_cast<uint8_t*>(DEBUG_MALLOC(bytes));
    const size_t got = frames ? std::fread(frames, 1, bytes, file) : 0;
    DEBUG_FCLOSE(file);
    if (got != bytes) {
        failReason("the file ends after %zu of %zu bytes", got, bytes);
        GTFO("Can't open movie %s.mov", movieName);
    }
    // Keeps the top five bits of each byte: 255 becomes 31, 8 becomes 1, 7 becomes 0.
    for (size_t i = 0; i < bytes; ++i) frames[i] = uint8_t((frames[i] >> 3) & 31);
    frameCount = count;
}

void CFilterFX::updateMovieScreen() {
    CMorvexFilter* screen = gFilterCache.findFilter(MOVIE_SCREEN_FILTER);
    if (!screen || !frames || !screen->kernel) return;
    // 65536 units of gFrameTime advance 30 frames, so 1092 units add about half a frame.
    currentFrame += float(gFrameTime) / 65536.0f * 30.0f;
    // The negated test also sends a NaN back to frame 0.
    if (!(currentFrame < float(frameCount))) currentFrame = 0.0f;
    const int32_t frame = std::clamp(int32_t(currentFrame), 0, frameCount - 1);
    const size_t kernelBytes = size_t(screen->width) * size_t(screen->height);
    // Without this return the unsigned subtraction below could wrap around.
    if (kernelBytes <= MOVIE_FRAME_OFFSET) return;
    const size_t bytes = std::min<size_t>(MOVIE_FRAME_BYTES, kernelBytes - MOVIE_FRAME_OFFSET);
    std::memcpy(screen->kernel + MOVIE_FRAME_OFFSET, frames + size_t(frame) * MOVIE_FRAME_BYTES,
                bytes);
}
