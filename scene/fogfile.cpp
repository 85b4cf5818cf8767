// fogfile.cpp - the cameras' fog files: computed from the pixel geometry of a camera view and
// written on its first visit, read on every later one.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/bytestream.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/lzw.h"
#include "scene/composite.h"
#include "scene/fog.h"
#include "ui/safesave.h"

namespace {

constexpr int32_t LZW_CAPACITY = 65536;
constexpr int32_t LZW_ROOT_BITS = 6;

// Scratch of the writer and the reader.
uint8_t sDeltas[FOG_FRAME_BYTES];
uint8_t sReconstruction[FOG_FRAME_BYTES];
uint8_t sCompressed[FOG_MAX_COMPRESSED];

int32_t frameCountOfVelocity() {
    const int32_t* v = gFogVolume.velocity;
    return v[0] != 0 || v[1] != 0 || v[2] != 0 ? FOG_MAX_FRAMES : 1;
}

// The delta coding of one frame against the previous reconstruction (none for frame 0), the
// reconstruction kept for the next frame.
void encodeFrame(const uint8_t* image, bool first) {
    for (int r = 0; r < LIGHT_BUFFER_HEIGHT; ++r) {
        int32_t running = 0;
        for (int c = 0; c < LIGHT_BUFFER_WIDTH; ++c) {
            const int at = r * LIGHT_BUFFER_WIDTH + c;
            const int32_t previous = first ? 0 : sReconstruction[at];
            const int32_t h = int32_t(image[at]) - previous;
            const int32_t d = std::clamp((h >> 2) - running, -32, 63);
            sDeltas[at] = uint8_t(int8_t(d));
            running += d;
            sReconstruction[at] = uint8_t(running * 4 + previous);
        }
    }
}

// Undoes the delta coding of frame f in place (frame f - 1 already decoded).
void decodeFrame(int f) {
    uint8_t* frame = gFogImages.frames[f];
    for (int r = 0; r < LIGHT_BUFFER_HEIGHT; ++r) {
        int32_t running = 0;
        for (int c = 0; c < LIGHT_BUFFER_WIDTH; ++c) {
            const int at = r * LIGHT_BUFFER_WIDTH + c;
            running += int8_t(frame[at]);
            const int32_t previous = f == 0 ? 0 : gFogImages.frames[f - 1][at];
            frame[at] = uint8_t(running * 4 + previous);
        }
    }
}

void clearFrames() {
    std::memset(gFogImages.frames, 0, sizeof gFogImages.frames);
    gFogImages.changed = 1;
}

} // namespace

void CMorvexCamera::writeFogFile() {
    gFogVolume.offset[0] = gFogVolume.offset[1] = gFogVolume.offset[2] = 0;
    const int32_t frames = frameCountOfVelocity();
    char fileName[MAX_PATH_SIZE], path[MAX_PATH_SIZE];
    const bool named =
        std::snprintf(fileName, sizeof fileName, "%s.fog", name) < int(sizeof fileName) &&
        contentPath(path, "backdrop", fileName);
    if (!named) GTFO("Can't create %s", fileName);
    if (std::FILE* existing = openInDir("backdrop", fileName, "rb")) {
        DEBUG_FCLOSE(existing);
        return;
    }
    // The temporary file beside it; opening it creates the folder when missing.
    CSafeSave save("backdrop", fileName);
    std::FILE* file = save.open("wb");
    if (!file) GTFO("Can't create %s", path);
    std::fwrite(gFogVolume.noise, 1, FOG_VOLUME_BYTES, file);
    if (gFogVolume.density != 0) {
        std::fwrite("EFD", 1, 3, file);
        CLZWCompress compressor(LZW_CAPACITY, LZW_ROOT_BITS);
        compressor.reset();
        CFileStream out(file);
        const int32_t from[3] = {fixedPosition[0], fixedPosition[1], fixedPosition[2]};
        for (int32_t f = 0; f < frames; ++f) {
            setFogOffset(f, 0);
            uint8_t* image = gFogImages.current; // the scratch image
            std::memset(image, 0, FOG_FRAME_BYTES);
            for (int32_t r = 1; r < lightHeight; ++r) {
                for (int32_t c = 1; c < lightWidth; ++c) {
                    const int32_t at = r * LIGHT_BUFFER_WIDTH + c;
                    const SPixelGeometry& g = gPixelGeometry[at];
                    image[at] = g.depth == DEPTH_NOTHING
                                    ? 255
                                    : uint8_t(std::min<int64_t>(
                                          int64_t(rayFog(from, g.seen, g.depth)) * 255 >> 14, 255));
                }
            }
            // Row 0 and column 0 are outside the pixel geometry: they repeat row and column 1.
            std::memcpy(image, image + LIGHT_BUFFER_WIDTH, LIGHT_BUFFER_WIDTH);
            for (int32_t r = 0; r < LIGHT_BUFFER_HEIGHT; ++r)
                image[r * LIGHT_BUFFER_WIDTH] = image[r * LIGHT_BUFFER_WIDTH + 1];
            std::memcpy(gFogImages.frames[f], image, FOG_FRAME_BYTES);
            encodeFrame(image, f == 0);
            CMemoryInStream in(sDeltas, FOG_FRAME_BYTES);
            int32_t count = FOG_FRAME_BYTES;
            if (!compressor.encodeStream(in, count, out)) GTFO("Error compressing %s", path);
            if (count != 0) GTFO("Not all bytes consumed compressing %s", path);
        }
        if (!compressor.finish(out)) GTFO("Error writing compressed file %s", path);
    }
    if (!save.commit())
        GTFO(gFogVolume.density != 0 ? "Error writing compressed file %s" : "Can't create %s",
             path);
    gFogImages.changed = 1;
}

int loadFogFile(const char* fileName) {
    std::FILE* file = openInDir("backdrop", fileName, "rb");
    if (!file) return 0;
    CFailReasonFile scope("backdrop", fileName);
    const int32_t frames = frameCountOfVelocity();
    gFogImages.frameCount = frames;
    if (std::fread(gFogVolume.noise, 1, FOG_VOLUME_BYTES, file) != size_t(FOG_VOLUME_BYTES)) {
        DEBUG_FCLOSE(file);
        failReason("the noise volume of %d bytes is cut short", FOG_VOLUME_BYTES);
        GTFO("Hell froze loading %s", fileName);
    }
    char marker[3];
    const size_t markerBytes = gFogVolume.density != 0 ? std::fread(marker, 1, 3, file) : 0;
    if (gFogVolume.density == 0 || markerBytes == 0) {
        // No fog, or a file written without fog: the frames are clear.
        DEBUG_FCLOSE(file);
        clearFrames();
        return 1;
    }
    const size_t bytes = size_t(frames) * FOG_FRAME_BYTES;
    uint8_t* out = &gFogImages.frames[0][0];
    if (markerBytes == 3 &&
        (std::memcmp(marker, "LZW", 3) == 0 || std::memcmp(marker, "EFD", 3) == 0)) {
        const int32_t fileSize = getFileSize("backdrop", fileName);
        if (fileSize < 4100) {
            DEBUG_FCLOSE(file);
            failReason("%d bytes hold no compressed frames", fileSize);
            GTFO("Hell froze loading %s", fileName);
        }
        const int32_t compressed = fileSize - 4099;
        if (compressed > FOG_MAX_COMPRESSED) {
            DEBUG_FCLOSE(file);
            failReason("%d compressed bytes, at most %d", compressed, FOG_MAX_COMPRESSED);
            GTFO("%s too big to fit in decompress buffer", fileName);
        }
        const size_t got = std::fread(sCompressed, 1, size_t(compressed), file);
        DEBUG_FCLOSE(file);
        CLZWDecompress decompressor(LZW_CAPACITY, LZW_ROOT_BITS);
        decompressor.reset();
        int32_t size = int32_t(got);
        int32_t capacity = int32_t(bytes);
        decompressor.decodeBuffer(sCompressed, size, out, capacity, 1);
        if (capacity != 0) {
            failReason("the frames decode to %d of %zu bytes", int32_t(bytes) - capacity, bytes);
            GTFO("Error decompressing %s", fileName);
        }
        for (int f = 0; f < frames; ++f) decodeFrame(f);
    } else {
        std::fseek(file, -long(markerBytes), SEEK_CUR);
        const size_t got = std::fread(out, 1, bytes, file);
        DEBUG_FCLOSE(file);
        if (got != bytes) {
            failReason("%zu of %zu raw frame bytes", got, bytes);
            GTFO("Hell froze loading %s", fileName);
        }
    }
    gFogImages.changed = 1;
    return 1;
}
