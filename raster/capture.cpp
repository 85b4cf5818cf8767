// capture.cpp - screen capture to PCX (8 bpp) and RAW (16 and 32 bpp) files.
#include "raster/capture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "raster/palette.h"
#include "raster/screen.h"

namespace {

constexpr int PCX_HEADER_BYTES = 128;
constexpr uint8_t PCX_PALETTE_MARKER = 12;

// A file written under a temporary name and renamed over the target when complete. fail is
// the fatal text of this capture; the partial temporary file is removed before stopping.
class CCaptureFile {
public:
    // The handle opens on the ".tmp" name, so an existing target stays untouched until commit.
    // mFail is kept as a bare pointer, so the text passed in must outlive the object; the callers
    // here pass string literals.
    CCaptureFile(const std::string& path, const char* fail)
        : mPath(path), mTemp(path + ".tmp"), mFail(fail) {
        mFile = DEBUG_FOPEN(mTemp.c_str(), "wb");
        if (mFile == nullptr) GTFO("%s", mFail);
    }
    // Closes the handle only when commit has not run, since commit leaves mFile null.
    ~CCaptureFile() {
        if (mFile != nullptr) DEBUG_FCLOSE(mFile);
    }
    CCaptureFile(const CCaptureFile&) = delete;
    CCaptureFile& operator=(const CCaptureFile&) = delete;

    void write(const void* bytes, size_t count) {
        if (std::fwrite(bytes, 1, count, mFile) != count) stop();
    }
    void commit() {
        // mFile is cleared before the close so that neither stop nor the destructor can close the
        // same handle a second time.
        std::FILE* file = mFile;
        mFile = nullptr;
        // Buffered bytes may reach the disk only at the close, so its result counts as a write
        // error too. The rename must come after it, once the temporary file is complete.
        if (DEBUG_FCLOSE(file) != 0) stop();
        if (renameFile(mTemp.c_str(), mPath.c_str()) != 0) stop();
    }

private:
    // Closes before removing, because Windows normally refuses to delete a file that is still
    // open.
    [[noreturn]] void stop() {
        if (mFile != nullptr) {
            DEBUG_FCLOSE(mFile);
            mFile = nullptr;
        }
        removeFile(mTemp.c_str());
        GTFO("%s", mFail);
    }

    std::string mPath, mTemp;
    const char* mFail;
    std::FILE* mFile = nullptr;
};

// Low byte first, whatever the host order: 639 (0x027F) is stored as 0x7F, 0x02.
void put16(uint8_t* at, int value) {
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t((value >> 8) & 0xFF);
}

// path with everything from the last '.' of its file name replaced by ".RAW"; empty when the
// name has no '.'.
std::string rawName(const char* path) {
    const std::string p = path;
    const size_t slash = p.find_last_of("\\/");
    const size_t dot = p.rfind('.');
    // A dot in a folder name is not an extension: "shots.v2/pic" gives an empty result, while
    // "shots.v2/pic.pcx" gives "shots.v2/pic.RAW".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return p.substr(0, dot) + ".RAW";
}

// One channel of a pixel by the screen's pixel-format descriptor.
inline uint8_t channel(uint32_t pixel, int32_t shift, int32_t divisor) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such a shift yields 0.
    const uint32_t v = shift >= 32 ? 0 : pixel >> shift;
    // The divisor multiplies here, and the mask drops bits of higher channels. With shift 5 and
    // divisor 4, pixel 0xFFE0 gives 0x7FF x 4 = 0x1FFC, stored as 0xFC.
    return uint8_t((v * uint32_t(divisor)) & 255);
}

// The name is checked before anything is opened. A bytesPerPixel other than 2 is read as 4. Rows
// go out top to bottom without padding, so 640x480 gives 921600 bytes.
void saveRaw(const char* path, int bytesPerPixel, const char* noExt, const char* noOpen) {
    const std::string name = rawName(path);
    if (name.empty()) GTFO("%s", noExt);
    CCaptureFile file(name, noOpen);
    std::vector<uint8_t> row(size_t(gScreen.width) * 3);
    for (int y = 0; y < gScreen.height; ++y) {
        const uint8_t* source = gScreen.rowTable[y];
        for (int x = 0; x < gScreen.width; ++x) {
            uint32_t p;
            if (bytesPerPixel == 2) {
                uint16_t v;
                std::memcpy(&v, source + 2 * x, 2);
                p = v;
            } else {
                std::memcpy(&p, source + 4 * x, 4);
            }
            row[size_t(x) * 3] = channel(p, gRedShift, gRedDivisor);
            row[size_t(x) * 3 + 1] = channel(p, gGreenShift, gGreenDivisor);
            row[size_t(x) * 3 + 2] = channel(p, gBlueShift, gBlueDivisor);
        }
        file.write(row.data(), row.size());
    }
    file.commit();
}

} // namespace

void saveScreenPCX(const char* path) {
    if (gScreen.bitsPerPixel == 16) {
        saveScreenRaw16(path);
        return;
    }
    if (gScreen.bitsPerPixel == 32) {
        saveScreenRaw32(path);
        return;
    }
    const int width = gScreen.width, height = gScreen.height;
    const bool doubled = width == 640 && height == 240;
    const int imageHeight = doubled ? 2 * height : height;

    CCaptureFile file(path, "Cannot write .PCX");
    // Fields not set below, such as the image's left and top edge, stay zero.
    uint8_t header[PCX_HEADER_BYTES] = {};
    header[0] = 10;   // manufacturer
    header[1] = 5;    // version
    header[2] = 1;    // run-length encoding
    header[3] = 8;    // bits per pixel
    // The header holds the last column and row, not the size: 639 for a width of 640.
    put16(header + 8, width - 1);
    put16(header + 10, imageHeight - 1);
    header[65] = 1;   // colour planes
    put16(header + 66, width);
    put16(header + 68, 1);
    put16(header + 70, width);
    put16(header + 72, imageHeight);
    file.write(header, sizeof header);

    std::vector<uint8_t> encoded;
    // Worst case, every pixel needs a prefix byte.
    encoded.reserve(size_t(width) * 2);
    for (int y = 0; y < height; ++y) {
        encoded.clear();
        for (int x = 0; x < width; ++x) {
            const uint8_t p = gScreen.rowTable[y][x];
            // In PCX a byte with both top bits set is a run count, so a pixel of 192 or more needs
            // a run of one before it: 200 becomes 193, 200, while 17 stays 17.
            if (p >= 192) encoded.push_back(193);
            encoded.push_back(p);
        }
        file.write(encoded.data(), encoded.size());
        // Rows are encoded independently, so the same bytes can be written again as the next image
        // row.
        if (doubled) file.write(encoded.data(), encoded.size());
    }
    file.write(&PCX_PALETTE_MARKER, 1);
    file.write(gScreen.screenPalette, PALETTE_BYTES);
    file.commit();
}

void saveScreenRaw16(const char* path) {
    saveRaw(path, 2, "saveScreenRaw16 - No ext found", "saveScreenRaw16 - Unable to open output");
}

void saveScreenRaw32(const char* path) {
    saveRaw(path, 4, "saveScreenRaw32 - No ext found", "saveScreenRaw32 - Unable to open output");
}
