// packedbitmap.cpp - run-packed 8-bit bitmaps: packing, .pbm files, remapping and drawing.
#include "ui/packedbitmap.h"

#include <algorithm>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/screen.h"
#include "raster/texturecolors.h"
#include "ui/bitmaputil.h"
#include "ui/safesave.h"

namespace {

// Packs 8-bit images into rows of opaque runs and puts them on the screen, into buffers or into
// files. load builds the runs from raw pixels, while readPBM takes them ready-made from a file and
// has findRunFault check them. Drawing, copying, refilling and remapping then walk the records,
// mostly through forEachRun, and rely on them being well formed. rowOffsets and runData together
// tell the state: both set means packed, offsets alone means that the pixels were freed or
// skipped. Remapping rewrites the stored pixels in place, so the loaders do it last, on fresh
// pixels.
constexpr uint32_t RESERVE_STEP = 16384;
constexpr uint32_t MAX_WIDTH = 65535;
constexpr const char PBM_MAGIC[4] = {'P', 'B', 'M', 0x1A};

// A run of 5 pixels takes 4 + 8 = 12 bytes, the same as a run of 8. Even an empty run takes 4, so
// a walk over the records cannot stand still.
inline uint32_t recordSize(uint32_t length) { return 4 + ((length + 3) & ~3u); }

inline uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift, since p[3] << 24 as an int could reach the sign bit.
// Reading by bytes also needs no aligned address and gives the same value on any byte order.
inline uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void putU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The first fault of a bitmap's run data, written to fault (size bytes); false when the runs
// are well formed for the width (every record inside its row and the data, inside the width,
// in order).
bool findRunFault(const CPackedBitmap& b, char* fault, size_t size) {
    const uint32_t* offsets = b.rowOffsets;
    if (!offsets || !b.runData) {
        std::snprintf(fault, size, "the bitmap has no row offsets or run data");
        return true;
    }
    for (int r = 0; r < b.height; ++r) {
        const uint32_t end = offsets[r + 1];
        // After this check end - pos cannot wrap below zero, and no row reaches past the last
        // offset, which is the size of the run data.
        if (end < offsets[r] || end > offsets[b.height]) {
            std::snprintf(fault, size, "row %d: its runs end at byte %u of the run data, outside "
                          "%u to %u", r, end, offsets[r], offsets[b.height]);
            return true;
        }
        uint32_t nextFree = 0;   // first column a following run may start at
        uint32_t pos = offsets[r];
        while (pos < end) {
            if (end - pos < 4) {
                std::snprintf(fault, size, "row %d: the run record at byte %u of the run data "
                              "is cut short by the row's end", r, pos);
                return true;
            }
            const uint32_t x = readU16(b.runData + pos), length = readU16(b.runData + pos + 2);
            // Touching runs are allowed: after a run of 4 pixels at column 3 nextFree is 7, so a
            // run at 7 passes and one at 6 does not.
            if (x < nextFree) {
                std::snprintf(fault, size, "row %d: the run at column %u starts before the end "
                              "of the run before it (column %u)", r, x, nextFree);
                return true;
            }
            if (x + length > uint32_t(b.width)) {
                std::snprintf(fault, size, "row %d: the run of %u pixels at column %u passes "
                              "the width %d", r, length, x, b.width);
                return true;
            }
            if (recordSize(length) > end - pos) {
                std::snprintf(fault, size, "row %d: the run of %u pixels at byte %u of the run "
                              "data passes the row's end", r, length, pos);
                return true;
            }
            nextFree = x + length;
            pos += recordSize(length);
        }
    }
    return false;
}

} // namespace

CPackedBitmap::CPackedBitmap()
    : name{}, runData(nullptr), width(0), height(0), rowOffsets(nullptr), packTransparent(-1) {}

// Delegates to the empty constructor first, because loadRAW begins with free, which reads both
// pointers.
CPackedBitmap::CPackedBitmap(const char* newName, int newWidth, int newHeight, int transparent,
                             int remap)
    : CPackedBitmap() {
    loadRAW(newName, newWidth, newHeight, transparent, remap);
}

CPackedBitmap::~CPackedBitmap() { free(); }

void CPackedBitmap::free() {
    if (runData) DEBUG_FREE(runData);
    if (rowOffsets) DEBUG_FREE(rowOffsets);
    clear();
}

// The row offsets and the size stay, which is how refillPixels recognises a bitmap that it can
// pack again.
void CPackedBitmap::freePixels() {
    if (runData) DEBUG_FREE(runData);
    runData = nullptr;
}

void CPackedBitmap::clear() {
    runData = nullptr;
    rowOffsets = nullptr;
    width = height = 0;
}

void CPackedBitmap::setName(const char* newName) {
    if (!newName) newName = "";
    if (std::strlen(newName) >= sizeof name) GTFO("Bitmap name too long (%s)", newName);
    copyString(name, sizeof name, newName);
}

uint32_t CPackedBitmap::getMemorySize() const {
    if (!rowOffsets) return 0;
    return 4 * uint32_t(height + 1) + rowOffsets[height];
}

// Walks the rows from top to bottom and each row from left to right, stepping by recordSize.
// Lengths are taken from the records as they stand, so a bad one would lead the walk out of the
// data. Without pixels fn is not called at all, which spares most callers that test.
template <typename Fn>
void CPackedBitmap::forEachRun(Fn fn) const {
    if (!runData || !rowOffsets) return;
    for (int r = 0; r < height; ++r) {
        for (uint32_t pos = rowOffsets[r]; pos < rowOffsets[r + 1];) {
            const uint8_t* rec = runData + pos;
            const uint32_t length = readU16(rec + 2);
            fn(r, int(readU16(rec)), int(length), runData + pos + 4);
            pos += recordSize(length);
        }
    }
}

// Scans each row for stretches of opaque pixels and appends one record per stretch. With
// transparent 0 the row 0 0 5 6 7 0 9 9 gives a run of 3 at column 2 and a run of 2 at column 6, 8
// bytes each, so the next row's offset is 16 higher. A transparent value outside 0..255 matches no
// pixel, and each row becomes a single run.
void CPackedBitmap::load(const uint8_t* pixels, int newWidth, int newHeight, int transparent,
                         int stride) {
    free();
    // The width limit keeps a run's column and length within their 16-bit fields.
    if (newWidth < 1 || uint32_t(newWidth) > MAX_WIDTH || newHeight < 1)
        GTFO("CPackedBitmap::load - invalid size %dx%d", newWidth, newHeight);
    if (stride == 0) stride = newWidth;
    width = newWidth;
    height = newHeight;
    packTransparent = transparent;
    rowOffsets = static_cast<uint32_t*>(DEBUG_MALLOC(size_t(height + 1) * 4));
    if (!rowOffsets) GTFO("Unable to allocate memory for rowOffset table in CPackedBitmap::load");
    uint32_t size = 0, reserved = 0;
    uint8_t* data = nullptr;
    for (int r = 0; r < height; ++r) {
        rowOffsets[r] = size;
        const uint8_t* row = pixels + ptrdiff_t(r) * stride;
        for (int x = 0; x < width;) {
            if (row[x] == transparent) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && row[x] != transparent) ++x;
            const uint32_t length = uint32_t(x - start);
            const uint32_t need = size + recordSize(length);
            if (need > reserved) {
                // The spare 16384 bytes save a reallocation for each small run; the surplus is cut
                // off at the end.
                reserved = need + RESERVE_STEP;
                uint8_t* grown = static_cast<uint8_t*>(DEBUG_REALLOC(data, reserved));
                if (!grown)
                    GTFO("Out of memory packing file \"%s\" on row %u trying to get %u bytes", name,
                         unsigned(r), reserved);
                data = grown;
            }
            uint8_t* rec = data + size;
            rec[0] = uint8_t(start);
            rec[1] = uint8_t(start >> 8);
            rec[2] = uint8_t(length);
            rec[3] = uint8_t(length >> 8);
            std::memcpy(rec + 4, row + start, length);
            // Zeroes the padding, 3 bytes for a run of 5 and none for a run of 8, so that writePBM
            // does not put leftover memory into files.
            std::memset(rec + 4 + length, 0, recordSize(length) - 4 - length);
            size = need;
        }
    }
    rowOffsets[height] = size;
    // The run data is cut to its size; a packed bitmap always holds a block (even for an image
    // without an opaque pixel) so that it is told apart from a headers-only one.
    uint8_t* cut = static_cast<uint8_t*>(DEBUG_REALLOC(data, std::max<uint32_t>(size, 4)));
    if (!cut) GTFO("Out of memory packing file \"%s\" on row %u trying to get %u bytes", name,
                   unsigned(height), size);
    runData = cut;
}

void CPackedBitmap::loadRAW(const char* newName, int newWidth, int newHeight, int transparent,
                            int remap) {
    free();
    setName(newName);
    const uint32_t size = uint32_t(std::max(newWidth, 0)) * uint32_t(std::max(newHeight, 0));
    uint8_t* raw = readBitmapFile(name, nullptr, size);
    load(raw, newWidth, newHeight, transparent, 0);
    DEBUG_FREE(raw);
    if (remap) remapToScreen();
}

// While the pixels are held, the runs keep their places: a pixel that was transparent at packing
// stays so, whatever the file holds there now. The refill undoes an earlier remap, so the caller
// has to ask for it again.
void CPackedBitmap::reloadRAW(int remap) {
    if (!rowOffsets) return;
    uint8_t* raw = readBitmapFile(name, nullptr, uint32_t(width) * uint32_t(height));
    refillPixels(raw, 0);
    DEBUG_FREE(raw);
    if (remap) remapToScreen();
}

void CPackedBitmap::refillPixels(const uint8_t* pixels, int stride) {
    if (stride == 0) stride = width;
    if (!runData) {
        // The pixels were freed and the run headers with them: pack the image again.
        if (rowOffsets && packTransparent >= 0) {
            char keep[PACKED_NAME_SIZE];
            std::memcpy(keep, name, sizeof keep);
            // load frees the bitmap and resets its fields first; the size survives because it is
            // passed by value.
            load(pixels, width, height, packTransparent, stride);
            std::memcpy(name, keep, sizeof keep);
        }
        return;
    }
    uint8_t* data = runData;
    forEachRun([&](int row, int x, int length, const uint8_t* at) {
        // fn receives a read-only pointer, and data + (at - data) reaches the same byte through
        // the writable one. With stride 10, row 2 and column 3 the source is byte 23.
        std::memcpy(data + (at - data), pixels + ptrdiff_t(row) * stride + x, size_t(length));
    });
}

// map needs 256 entries, one for each possible pixel value. A second call maps the results of the
// first, giving map[map[p]].
void CPackedBitmap::remapPixels(const uint8_t* map) {
    uint8_t* data = runData;
    forEachRun([&](int, int, int length, const uint8_t* at) {
        uint8_t* p = data + (at - data);
        for (int i = 0; i < length; ++i) p[i] = map[p[i]];
    });
}

void CPackedBitmap::remapFromACT(const char* actName) {
    uint8_t map[256];
    buildACTMap(actName, map);
    remapPixels(map);
}

void CPackedBitmap::remapToScreen() { remapFromACT(name); }

int CPackedBitmap::getPixel(int x, int y) const {
    if (!runData || !rowOffsets || y < 0 || y >= height) return -1;
    for (uint32_t pos = rowOffsets[y]; pos < rowOffsets[y + 1];) {
        const uint8_t* rec = runData + pos;
        const int runX = readU16(rec), length = readU16(rec + 2);
        // Runs are ordered by column, so a start beyond x means that x lies in a gap. With runs at
        // 2..4 and 6..7, column 5 passes the first run and stops at the second; a negative x stops
        // at the first.
        if (x < runX) return -1;
        if (x < runX + length) return rec[4 + (x - runX)];
        pos += recordSize(uint32_t(length));
    }
    return -1;
}

void CPackedBitmap::draw(int x, int y) const {
    const RowConverter convert = getRowConverter();
    const int bytes = gScreen.bitsPerPixel >> 3;
    forEachRun([&](int row, int runX, int length, const uint8_t* pixels) {
        convert(gScreen.rowTable[y + row] + ptrdiff_t(x + runX) * bytes, pixels, length);
    });
}

// Narrows the bitmap to a window of its own columns and rows, then draws the part of each run
// inside it. All edges are inclusive: a bitmap 10 wide at x 5 with the rectangle 8..12 shows its
// columns 3..7 from screen column 8. A clip window of 10..11 then cuts that to columns 5..6 from
// screen column 10.
void CPackedBitmap::drawClipped(int x, int y, int clipLeft, int clipTop, int clipRight,
                                int clipBottom) const {
    if (!runData || !rowOffsets) return;
    if (clipRight < x || clipBottom < y) return;
    const int right = x + width - 1, bottom = y + height - 1;
    if (right < clipLeft || bottom < clipTop) return;
    // The source window and where it lands, cut to the rectangle ...
    int firstCol = std::max(0, clipLeft - x);
    int lastCol = clipRight < right ? clipRight - x : width - 1;
    int firstRow = std::max(0, clipTop - y);
    int lastRow = clipBottom < bottom ? clipBottom - y : height - 1;
    int destX = std::max(x, clipLeft), destY = std::max(y, clipTop);
    // ... and to the screen's clip window.
    const SClipWindow& clip = gScreen.clipWindow;
    if (destX < clip.left) {
        firstCol += clip.left - destX;
        destX = clip.left;
    }
    if (destY < clip.top) {
        firstRow += clip.top - destY;
        destY = clip.top;
    }
    // The right and bottom cuts must follow the left and top ones, because they measure from the
    // moved destX and firstCol, destY and firstRow.
    if (destX + (lastCol - firstCol) > clip.right) lastCol = firstCol + (clip.right - destX);
    if (destY + (lastRow - firstRow) > clip.bottom) lastRow = firstRow + (clip.bottom - destY);
    if (lastCol < firstCol || lastRow < firstRow) return;
    if (firstCol >= width || firstRow >= height) return;
    lastCol = std::min(lastCol, width - 1);
    lastRow = std::min(lastRow, height - 1);

    const RowConverter convert = getRowConverter();
    const int bytes = gScreen.bitsPerPixel >> 3;
    for (int row = firstRow; row <= lastRow; ++row) {
        uint8_t* screenRow = gScreen.rowTable[destY + (row - firstRow)];
        for (uint32_t pos = rowOffsets[row]; pos < rowOffsets[row + 1];) {
            const uint8_t* rec = runData + pos;
            const int runX = readU16(rec), length = readU16(rec + 2);
            // Stepped before the tests, so that continue goes on to the next record instead of
            // meeting the same one again.
            pos += recordSize(uint32_t(length));
            // Later runs start no further left, so the row is done.
            if (runX > lastCol) break;
            const int runLast = runX + length - 1;
            if (runLast < firstCol) continue;
            // For a run at columns 4..9 and a window of 5..6 this gives a = 5 and b = 6: two
            // pixels, taken from one byte into the run.
            const int a = std::max(runX, firstCol), b = std::min(runLast, lastCol);
            convert(screenRow + ptrdiff_t(destX + (a - firstCol)) * bytes, rec + 4 + (a - runX),
                    b - a + 1);
        }
    }
}

// The depth is checked before dest, so a wrong depth is fatal even with a null dest. At 16 bits
// and stride 640, a run in row 2 at column 3 lands 2 * 640 + 3 * 2 = 1286 bytes after dest.
void CPackedBitmap::copyNoClip(uint8_t* dest, int stride, int destBitsPerPixel) const {
    if (destBitsPerPixel != 8 && destBitsPerPixel != 16 && destBitsPerPixel != 32)
        GTFO("CPackedBitmap::copyNoClip - invalid destBitsPerPixel: %d", destBitsPerPixel);
    if (!dest) return;
    const RowConverter convert = destBitsPerPixel == 8    ? copyRow8
                                 : destBitsPerPixel == 16 ? convertRow16
                                                          : convertRow32;
    const int bytes = destBitsPerPixel >> 3;
    forEachRun([&](int row, int runX, int length, const uint8_t* pixels) {
        convert(dest + ptrdiff_t(row) * stride + ptrdiff_t(runX) * bytes, pixels, length);
    });
}

void CPackedBitmap::copyNoClipAt(uint8_t* dest, int stride, int destBitsPerPixel, int x,
                                 int y) const {
    // A null dest is passed on without the offset, because adding one would give copyNoClip a
    // pointer that no longer tests as null.
    if (!dest) {
        copyNoClip(dest, stride, destBitsPerPixel);
        return;
    }
    copyNoClip(dest + ptrdiff_t(y) * stride + ptrdiff_t(x) * destBitsPerPixel / 8, stride,
               destBitsPerPixel);
}

bool CPackedBitmap::runsValid() const {
    char fault[FAIL_REASON_SIZE];
    return !findRunFault(*this, fault, sizeof fault) || failReason("%s", fault);
}

// Compares each size with the bytes left in the stream before allocating for it. The stream ends
// up right after the record, with headersOnly as well, so records can follow one another in one
// file.
void CPackedBitmap::readPBM(std::FILE* file, int headersOnly) {
    free();
    const long start = std::ftell(file);
    uint8_t header[PBM_HEADER_SIZE];
    const size_t headerRead = std::fread(header, 1, sizeof header, file);
    if (headerRead != sizeof header) {
        failReason("the PBM record at byte %ld ends after %zu of its %d header bytes", start,
                   headerRead, PBM_HEADER_SIZE);
        GTFO("IO error reading PBM (possibly corrupt file).");
    }
    const int32_t w = int32_t(readU32(header + 4)), h = int32_t(readU32(header + 8));
    const int32_t left = int32_t(readU32(header + 12)), top = int32_t(readU32(header + 16));
    // Held in 64 bits so that adding 1 to the largest 32-bit value cannot overflow.
    const int64_t right = int32_t(readU32(header + 20)), bottom = int32_t(readU32(header + 24));
    if (std::memcmp(header, PBM_MAGIC, 4) != 0 || w <= 0 || h <= 0 || left != 0 || top != 0 ||
        right + 1 != w || bottom + 1 != h || uint32_t(w) > MAX_WIDTH) {
        // The tests are split up again to name the one that failed; what remains for the last
        // branch is a wrong right or bottom.
        if (std::memcmp(header, PBM_MAGIC, 4) != 0)
            failReason("the PBM record at byte %ld does not start with \"PBM\" and 0x1A", start);
        else if (w <= 0 || h <= 0 || uint32_t(w) > MAX_WIDTH)
            failReason("the PBM record at byte %ld: width %d and height %d (1 to %u and at "
                       "least 1)",
                       start, w, h, MAX_WIDTH);
        else if (left != 0 || top != 0)
            failReason("the PBM record at byte %ld: left %d and top %d, both must be 0", start,
                       left, top);
        else
            failReason("the PBM record at byte %ld: right %lld and bottom %lld, they must be "
                       "width - 1 = %d and height - 1 = %d",
                       start, (long long)right, (long long)bottom, w - 1, h - 1);
        GTFO("Corrupt data detected reading PBM.");
    }
    // The offsets must fit in what is left of the file before anything is allocated for them.
    const uint64_t offsetBytes = (uint64_t(h) + 1) * 4;
    // offsetBytes is formed in 64 bits: the largest height needs 2^33 bytes, which would wrap to 0
    // in 32.
    if (offsetBytes > uint64_t(streamBytesLeft(file))) {
        failReason("the PBM record at byte %ld: %d rows need %llu bytes of row offsets, %ld "
                   "bytes follow the header",
                   start, h, (unsigned long long)offsetBytes, streamBytesLeft(file));
        GTFO("IO error reading PBM (possibly corrupt file).");
    }

    width = w;
    height = h;
    // The file holds no transparent index, so refillPixels cannot pack this bitmap again once its
    // pixels are freed; loading the file anew can.
    packTransparent = -1;
    rowOffsets = static_cast<uint32_t*>(DEBUG_MALLOC(size_t(offsetBytes)));
    if (!rowOffsets) GTFO("Out of memory reading PBM");
    for (int i = 0; i <= h; ++i) {
        uint8_t word[4];
        if (std::fread(word, 1, 4, file) != 4) {
            failReason("the PBM record at byte %ld: row offset %d cannot be read", start, i);
            GTFO("IO error reading PBM (possibly corrupt file).");
        }
        rowOffsets[i] = readU32(word);
        // Offsets that never fall make the last one the largest, so checking dataSize against the
        // file covers all rows. Equal neighbours are allowed and mean an empty row.
        if (i > 0 && rowOffsets[i] < rowOffsets[i - 1]) {
            failReason("the PBM record at byte %ld: row offset %d (%u) is smaller than the one "
                       "before it (%u)",
                       start, i, rowOffsets[i], rowOffsets[i - 1]);
            GTFO("Corrupt data detected reading PBM.");
        }
    }
    const uint32_t dataSize = rowOffsets[h];
    if (uint64_t(dataSize) > uint64_t(streamBytesLeft(file))) {
        failReason("the PBM record at byte %ld: %u bytes of run data, %ld bytes follow the row "
                   "offsets",
                   start, dataSize, streamBytesLeft(file));
        GTFO("IO error reading PBM (possibly corrupt file).");
    }
    // The records are skipped unread, so their form is not checked on this path. runData is still
    // null from free, which marks the bitmap as headers-only.
    if (headersOnly) {
        if (std::fseek(file, long(dataSize), SEEK_CUR) != 0) {
            failReason("the PBM record at byte %ld: its run data cannot be skipped", start);
            GTFO("IO error reading PBM (possibly corrupt file).");
        }
        return;
    }
    runData = static_cast<uint8_t*>(DEBUG_MALLOC(std::max<uint32_t>(dataSize, 4)));
    if (!runData) GTFO("Out of memory reading PBM");
    if (dataSize && std::fread(runData, 1, dataSize, file) != dataSize) {
        failReason("the PBM record at byte %ld: its %u bytes of run data cannot be read", start,
                   dataSize);
        GTFO("IO error reading PBM (possibly corrupt file).");
    }
    char fault[FAIL_REASON_SIZE];
    // Comes last because findRunFault reads the size, offsets and data from the fields filled
    // above.
    if (findRunFault(*this, fault, sizeof fault)) {
        failReason("the PBM record at byte %ld: %s", start, fault);
        GTFO("Corrupt data detected reading PBM.");
    }
}

void CPackedBitmap::loadPBM(const char* newName, int remap) {
    free();
    setName(newName);
    CFailReasonFile reading("art", name);
    std::FILE* file = openInDir("art", name, "rb");
    if (!file) {
        recordOpenFailure();
        GTFO("Unable to open PBM file %s", name);
    }
    readPBM(file, 0);
    DEBUG_FCLOSE(file);
    if (remap) remapToScreen();
}

// Writes the layout that readPBM expects, so a width of 32 is stored with right 31. After a failed
// write ok holds back the later ones, and the error is reported once at the end.
void CPackedBitmap::writePBM(std::FILE* file) const {
    if (!rowOffsets || !runData) GTFO("Error writing PBM");
    uint8_t header[PBM_HEADER_SIZE];
    std::memcpy(header, PBM_MAGIC, 4);
    putU32(header + 4, uint32_t(width));
    putU32(header + 8, uint32_t(height));
    putU32(header + 12, 0);
    putU32(header + 16, 0);
    putU32(header + 20, uint32_t(width - 1));
    putU32(header + 24, uint32_t(height - 1));
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    for (int i = 0; ok && i <= height; ++i) {
        uint8_t word[4];
        putU32(word, rowOffsets[i]);
        ok = std::fwrite(word, 1, 4, file) == 4;
    }
    const uint32_t dataSize = rowOffsets[height];
    if (ok && dataSize) ok = std::fwrite(runData, 1, dataSize, file) == dataSize;
    if (!ok || std::ferror(file)) GTFO("Error writing PBM");
}

// commit comes after writePBM, which is fatal on a write error, so an incomplete file does not get
// that far.
void CPackedBitmap::savePBM(const char* path) const {
    CSafeSave save(path);
    std::FILE* file = save.open("wb");
    if (!file) GTFO("Unable to create PBM file %s", path ? path : "");
    writePBM(file);
    if (!save.commit()) GTFO("Error writing PBM");
}

void CPackedBitmap::reload(int remap) {
    const char* dot = std::strchr(name, '.');
    if (!dot) return;
    if (equalFolded(dot, ".raw")) {
        reloadRAW(remap);
    } else if (equalFolded(dot, ".pbm")) {
        // A copy, because loadPBM stores its argument in name and would otherwise copy the field
        // onto itself.
        char keep[PACKED_NAME_SIZE];
        std::memcpy(keep, name, sizeof keep);
        loadPBM(keep, remap);
    }
}
