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
    gFogImages.width = gFogImages.height = 0;
    gFogImages.changed = 1;
}

// The bytes after the volume of a compressed file with its size recorded: the marker, then the
// width and height (little-endian int32 each).
constexpr int32_t SIZED_HEADER_BYTES = 3 + 8;

void putInt32(uint8_t* out, int32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(uint32_t(v) >> (8 * i));
}

int32_t getInt32(const uint8_t* in) {
    return int32_t(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                   uint32_t(in[3]) << 24);
}

// The size recorded by a fog file open at its start; false (the file left at an unknown place)
// when it records none: a file without fog, or one written before sizes were recorded.
bool recordedSize(std::FILE* file, int32_t& width, int32_t& height) {
    uint8_t header[SIZED_HEADER_BYTES];
    if (std::fseek(file, FOG_VOLUME_BYTES, SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof header, file) != sizeof header ||
        std::memcmp(header, FOG_SIZED_MARKER, 3) != 0)
        return false;
    width = getInt32(header + 3);
    height = getInt32(header + 7);
    return true;
}

} // namespace

bool fogSizeServes(int32_t width, int32_t height, int32_t lightWidth, int32_t lightHeight) {
    return (width == lightWidth && height == lightHeight) ||
           (width == LIGHT_BUFFER_WIDTH && height == LIGHT_BUFFER_HEIGHT &&
            lightWidth == FOG_SMALL_WIDTH && lightHeight == FOG_SMALL_HEIGHT);
}

void CMorvexCamera::writeFogFile() {
    gFogVolume.offset[0] = gFogVolume.offset[1] = gFogVolume.offset[2] = 0;
    const int32_t frames = frameCountOfVelocity();
    char fileName[MAX_PATH_SIZE], path[MAX_PATH_SIZE];
    const bool named =
        std::snprintf(fileName, sizeof fileName, "%s.fog", name) < int(sizeof fileName) &&
        contentPath(path, "backdrop", fileName);
    if (!named) GTFO("Can't create %s", fileName);
    if (std::FILE* existing = openInDir("backdrop", fileName, "rb")) {
        // An existing file is kept (even when the set's fog has changed since), unless it
        // records a size that does not serve this view: then it is computed again.
        int32_t w = 0, h = 0;
        const bool sized = recordedSize(existing, w, h);
        DEBUG_FCLOSE(existing);
        if (!sized || fogSizeServes(w, h, lightWidth, lightHeight)) return;
    }
    // The temporary file beside it; opening it creates the folder when missing.
    CSafeSave save("backdrop", fileName);
    std::FILE* file = save.open("wb");
    if (!file) GTFO("Can't create %s", path);
    std::fwrite(gFogVolume.noise, 1, FOG_VOLUME_BYTES, file);
    if (gFogVolume.density != 0) {
        // The frames hold the light size of this view (256 x 192 at 384 lines); the file says
        // so, so that a reader never squeezes them a second time.
        uint8_t header[SIZED_HEADER_BYTES];
        std::memcpy(header, FOG_SIZED_MARKER, 3);
        putInt32(header + 3, lightWidth);
        putInt32(header + 7, lightHeight);
        std::fwrite(header, 1, sizeof header, file);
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
    gFogImages.width = gFogVolume.density != 0 ? lightWidth : 0;
    gFogImages.height = gFogVolume.density != 0 ? lightHeight : 0;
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
    const bool sized = markerBytes == 3 && std::memcmp(marker, FOG_SIZED_MARKER, 3) == 0;
    // Files without a recorded size hold frames of an unknown light size.
    int32_t width = FOG_SIZE_UNKNOWN, height = FOG_SIZE_UNKNOWN;
    if (sized) {
        uint8_t size[8];
        if (std::fread(size, 1, sizeof size, file) != sizeof size) {
            DEBUG_FCLOSE(file);
            failReason("the frame size after the marker is cut short");
            GTFO("Hell froze loading %s", fileName);
        }
        width = getInt32(size);
        height = getInt32(size + 4);
        if (width < 1 || width > LIGHT_BUFFER_WIDTH || height < 1 || height > LIGHT_BUFFER_HEIGHT) {
            DEBUG_FCLOSE(file);
            failReason("frame size %d x %d is outside 1..%d x 1..%d", width, height,
                       LIGHT_BUFFER_WIDTH, LIGHT_BUFFER_HEIGHT);
            GTFO("Hell froze loading %s", fileName);
        }
    }
    if (sized || (markerBytes == 3 &&
                  (std::memcmp(marker, "LZW", 3) == 0 || std::memcmp(marker, "EFD", 3) == 0))) {
        const int32_t header = FOG_VOLUME_BYTES + (sized ? SIZED_HEADER_BYTES : 3);
        const int32_t fileSize = getFileSize("backdrop", fileName);
        if (fileSize < header + 1) {
            DEBUG_FCLOSE(file);
            failReason("%d bytes hold no compressed frames", fileSize);
            GTFO("Hell froze loading %s", fileName);
        }
        const int32_t compressed = fileSize - header;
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
    gFogImages.width = width;
    gFogImages.height = height;
    gFogImages.changed = 1;
    return 1;
}
