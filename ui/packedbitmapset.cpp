// packedbitmapset.cpp - animation frames as packed bitmaps: joined .raw files, .pbg files and
// numbered sequences.
#include "ui/packedbitmapset.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"

namespace {

// Fills a set of animation frames and keeps what is needed to fill it again. Each loader first
// calls freeAll and init, so a set can be loaded over an earlier one, then allocates the frames
// and leaves the pixel work to CPackedBitmap. The stored name steers what follows: joined .raw and
// .pbg loads set it, the numbered sequences leave it empty, and reload and remapToScreen choose
// the whole-file or the frame-by-frame path by it. Failures end in GTFO, and the code after such a
// call relies on it not returning.
constexpr const char PBG_MAGIC[4] = {'P', 'B', 'G', 0x1A};
// The smallest PBM record: its header and two row offsets.
constexpr long MIN_PBM_RECORD = PBM_HEADER_SIZE + 8;

const char* lastExtension(const char* name) { return std::strrchr(name, '.'); }

} // namespace

CPackedBitmapSet::CPackedBitmapSet() { init(); }

CPackedBitmapSet::~CPackedBitmapSet() { freeAll(); }

// Drops the frames pointer without deleting it. On a set that already owns frames, freeAll must
// come first or they leak; the loaders keep that order.
void CPackedBitmapSet::init() {
    count = 0;
    frames = nullptr;
    std::memset(name, 0, sizeof name);
    commonWidth = commonHeight = 0;
    step = 1;
}

// Leaves name, step and the common size as they were, so alloc can call it after setName without
// losing the name.
void CPackedBitmapSet::freeAll() {
    delete[] frames;
    frames = nullptr;
    count = 0;
}

void CPackedBitmapSet::alloc(int n) {
    freeAll();
    if (n < 1) return;
    frames = new (std::nothrow) CPackedBitmap[size_t(n)];
    if (!frames)
        GTFO("Unable to allocate %u bytes for %u CPackedBitmaps in CPackedBitmapSet::alloc",
             unsigned(size_t(n) * sizeof(CPackedBitmap)), unsigned(n));
    count = n;
}

void CPackedBitmapSet::setName(const char* newName) {
    // A name that does not fit is refused, not cut, because the reload methods open the file again
    // by this stored name.
    if (std::strlen(newName) >= sizeof name) GTFO("Bitmap name too long (%s)", newName);
    copyString(name, sizeof name, newName);
}

void CPackedBitmapSet::computeCommonSize() {
    commonWidth = commonHeight = 0;
    if (count < 1) return;
    const int w = frames[0].width, h = frames[0].height;
    for (int i = 1; i < count; ++i)
        if (frames[i].width != w || frames[i].height != h) return;
    commonWidth = w;
    commonHeight = h;
}

void CPackedBitmapSet::loadJoinedRAW(const char* fileName, int width, int height, int transparent,
                                     int remap) {
    freeAll();
    init();
    CFailReasonFile reading("art", fileName);
    std::FILE* file = openInDir("art", fileName, "rb");
    if (!file) {
        recordOpenFailure();
        GTFO("Unable to open %s in CPackedBitmapSet::loadJoinedRAW", fileName);
    }
    const unsigned long size = (unsigned long)streamBytesLeft(file);
    // Negative sizes become 0 here, so they end in the report for a frame without pixels instead
    // of wrapping to a huge unsigned number.
    const unsigned long frameSize =
        (unsigned long)std::max(width, 0) * (unsigned long)std::max(height, 0);
    // The zero test must come first, as it guards the division. With 64 x 48 frames of 3072 bytes,
    // a file of 30720 bytes gives 10 frames and one of 31000 leaves 280 over. A size of 0 passes
    // and yields a set with no frames.
    if (frameSize == 0 || size % frameSize != 0) {
        if (frameSize == 0)
            failReason("a frame of %d x %d holds no pixels", width, height);
        else
            failReason("%lu whole frames of %lu bytes and %lu bytes left over", size / frameSize,
                       frameSize, size % frameSize);
        GTFO("Size of %s is %lu, must be a multiple of frame size %ux%u in "
             "CPackedBitmapSet::loadJoinedRAW",
             fileName, size, unsigned(width), unsigned(height));
    }
    setName(fileName);
    alloc(int(size / frameSize));
    commonWidth = width;
    commonHeight = height;
    uint8_t* buffer = static_cast<uint8_t*>(DEBUG_MALLOC(frameSize));
    if (!buffer)
        GTFO("Can't allocate %u bytes for RAW buffer in CPackedBitmapSet::loadJoinedRAW",
             unsigned(frameSize));
    for (int i = 0; i < count; ++i) {
        if (std::fread(buffer, 1, frameSize, file) != frameSize) {
            failReason("frame %d (bytes %lu to %lu) cannot be read", i, i * frameSize,
                       (i + 1) * frameSize - 1);
            GTFO("Error reading from %s in CPackedBitmapSet::loadJoinedRAW", fileName);
        }
        frames[i].load(buffer, width, height, transparent, 0);
    }
    DEBUG_FREE(buffer);
    DEBUG_FCLOSE(file);
    if (remap) remapFromACT(name);
}

void CPackedBitmapSet::reloadJoinedRAW(int remap, int frame) {
    if (count < 1 || commonWidth < 1 || commonHeight < 1) return;
    CFailReasonFile reading("art", name);
    std::FILE* file = openInDir("art", name, "rb");
    if (!file) {
        recordOpenFailure();
        GTFO("Unable to open %s in CPackedBitmapSet::reloadJoinedRAW", name);
    }
    const size_t frameSize = size_t(commonWidth) * size_t(commonHeight);
    uint8_t* buffer = static_cast<uint8_t*>(DEBUG_MALLOC(frameSize));
    if (!buffer)
        GTFO("Can't allocate %u bytes for RAW buffer in CPackedBitmapSet::loadJoinedRAW",
             unsigned(frameSize));
    for (int i = 0; i < count; ++i) {
        if (frame >= 0 && i != frame) {
            // Unwanted frames are stepped over, so the file position stays at i * frameSize and
            // the wanted frame is read from its own place.
            if (std::fseek(file, long(frameSize), SEEK_CUR) != 0) {
                failReason("frame %d cannot be skipped", i);
                GTFO("Error reading from %s in CPackedBitmapSet::loadJoinedRAW", name);
            }
            continue;
        }
        if (std::fread(buffer, 1, frameSize, file) != frameSize) {
            failReason("frame %d (bytes %zu to %zu) cannot be read", i, size_t(i) * frameSize,
                       size_t(i + 1) * frameSize - 1);
            GTFO("Error reading from %s in CPackedBitmapSet::loadJoinedRAW", name);
        }
        frames[i].refillPixels(buffer, 0);
    }
    DEBUG_FREE(buffer);
    DEBUG_FCLOSE(file);
    if (remap) remapFromACT(name);
}

void CPackedBitmapSet::loadRAWSequence(const char* format, int width, int height, int first,
                                       int last, int transparent, int remap) {
    freeAll();
    init();
    // The range is inclusive: first 3 and last 5 give three frames, with file 3 in frames[0]. When
    // last is below first, alloc makes none and the loop does not run.
    alloc(last - first + 1);
    commonWidth = width;
    commonHeight = height;
    for (int k = first; k <= last; ++k) {
        char frameName[MAX_PATH_SIZE];
        std::snprintf(frameName, sizeof frameName, format, k);
        frames[k - first].loadRAW(frameName, width, height, transparent, remap);
    }
}

void CPackedBitmapSet::loadPBMSequence(const char* format, int first, int last, int remap) {
    freeAll();
    init();
    alloc(last - first + 1);
    for (int k = first; k <= last; ++k) {
        char frameName[MAX_PATH_SIZE];
        std::snprintf(frameName, sizeof frameName, format, k);
        frames[k - first].loadPBM(frameName, remap);
    }
    // These files carry their own sizes, so the common size can only be known once all are loaded.
    computeCommonSize();
}

void CPackedBitmapSet::loadPBG(const char* fileName, int remap, int newStep, int headersOnly) {
    freeAll();
    init();
    const int every = std::max(newStep, 1);
    CFailReasonFile reading("art", fileName);
    std::FILE* file = openInDir("art", fileName, "rb");
    if (!file) {
        recordOpenFailure();
        GTFO("Unable to open PBG file %s", fileName);
    }
    uint8_t header[8];
    const size_t headerRead = std::fread(header, 1, sizeof header, file);
    if (headerRead != sizeof header) {
        failReason("the file ends after %zu of the 8 header bytes", headerRead);
        GTFO("IO error reading PBG (possibly corrupt file).");
    }
    // Built byte by byte so the little-endian count reads the same on a host of any byte order. A
    // value with the top bit set becomes negative and is caught by the records <= 0 test.
    const int32_t records = int32_t(uint32_t(header[4]) | uint32_t(header[5]) << 8 |
                                    uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24);
    // A count the file cannot hold is damage, not a request for memory.
    if (std::memcmp(header, PBG_MAGIC, 4) != 0 || records <= 0 ||
        long(records) > streamBytesLeft(file) / MIN_PBM_RECORD) {
        if (std::memcmp(header, PBG_MAGIC, 4) != 0)
            failReason("the file does not start with \"PBG\" and 0x1A");
        else if (records <= 0)
            failReason("record count %d", int(records));
        else
            failReason("record count %d, but the %ld bytes after the header hold at most %ld "
                       "records of %ld bytes or more",
                       int(records), streamBytesLeft(file), streamBytesLeft(file) / MIN_PBM_RECORD,
                       MIN_PBM_RECORD);
        GTFO("Corrupt data detected reading PBG.");
    }
    // The division rounds down: 10 records at step 3 give 3 frames, from records 0, 3 and 6, and
    // record 9 is not read. A step larger than the record count leaves the set empty.
    const int frameCount = records / every;
    if (frameCount > 0) {
        frames = new (std::nothrow) CPackedBitmap[size_t(frameCount)];
        if (!frames) GTFO("Out of memory reading PBG");
        count = frameCount;
    }
    CPackedBitmap scratch;
    for (int i = 0; i < frameCount; ++i) {
        frames[i].readPBM(file, headersOnly);
        // The header gives no record offsets to seek by, so each skipped record is read into
        // scratch to bring the stream to the next wanted one.
        for (int skip = 1; skip < every; ++skip) scratch.readPBM(file, 1);
    }
    DEBUG_FCLOSE(file);
    setName(fileName);
    for (int i = 0; i < count; ++i) frames[i].setName(fileName);
    computeCommonSize();
    step = every;
    if (remap) remapFromACT(fileName);
}

// name and step are copied out first because loadPBG calls init, which empties the name before the
// file is opened and sets the step back to 1.
void CPackedBitmapSet::reloadPBG(int remap) {
    char keep[PACKED_NAME_SIZE];
    std::memcpy(keep, name, sizeof keep);
    const int keepStep = step;
    freeAll();
    loadPBG(keep, remap, keepStep, 0);
}

void CPackedBitmapSet::reload(int remap, int frame) {
    if (name[0]) {
        const char* ext = lastExtension(name);
        if (!ext) return;
        // Only the joined .raw path honours frame; a .pbg is loaded again in full. Any other
        // extension leaves the set unchanged.
        if (equalFolded(ext, ".raw")) reloadJoinedRAW(remap, frame);
        else if (equalFolded(ext, ".pbg")) reloadPBG(remap);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (frame < 0 || i == frame) frames[i].reload(remap);
}

void CPackedBitmapSet::ensureFrame(int frame) {
    if (frame < 0 || frame >= count || frames[frame].runData) return;
    // Freeing all frames first means a joined .raw or an unnamed set then holds the pixels of just
    // the requested frame; a .pbg set gets every frame back, since reloadPBG takes no frame.
    for (int i = 0; i < count; ++i) frames[i].freePixels();
    reload(1, frame);
}

void CPackedBitmapSet::remapFromACT(const char* actName) {
    for (int i = 0; i < count; ++i) frames[i].remapFromACT(actName);
}

void CPackedBitmapSet::remapPixels(const uint8_t* map) {
    for (int i = 0; i < count; ++i) frames[i].remapPixels(map);
}

void CPackedBitmapSet::remapToScreen() {
    if (name[0]) {
        remapFromACT(name);
        return;
    }
    for (int i = 0; i < count; ++i) frames[i].remapToScreen();
}

uint32_t CPackedBitmapSet::getMemorySize() const {
    uint32_t size = uint32_t(count) * uint32_t(sizeof(CPackedBitmap));
    for (int i = 0; i < count; ++i) size += frames[i].getMemorySize();
    return size;
}

void CPackedBitmapSet::writePBGHeader(int recordCount, std::FILE* file) {
    uint8_t header[8];
    std::memcpy(header, PBG_MAGIC, 4);
    // Lowest byte first, the mirror of the reading in loadPBG: 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) header[4 + i] = uint8_t(uint32_t(recordCount) >> (8 * i));
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header || std::ferror(file))
        GTFO("Error writing PBG header");
}
