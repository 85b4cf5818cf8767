// thumbnails.cpp - the set's thumbnails: the director's depth thumbnails and their ".zth" files,
// the cameras' picture thumbnails and their ".thm" files, and the camera picker.
#include "sets/thumbnails.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/editorentries.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/podfile.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "raster/backend.h"
#include "raster/screen.h"
#include "sets/director.h"
#include "ui/edcontrols.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

// Keeps one small picture per camera slot, fills it from a cached file or from backdrop images,
// and draws the slots as a clickable strip. buildThumbnails either reads the ".thm" file or
// samples each camera's picture anew, then writes that file together with the depth views' ".zth"
// file. Slot i belongs to camera i, and a pixel holds red in its low byte, so writers and readers
// of this table must agree on both. The picker only reads the table, which must therefore be
// filled before it is called.
uint32_t gThumbnails[THUMB_SLOTS][THUMB_HEIGHT * THUMB_WIDTH] = {};
// Names add up here during a build and are shown in one list at the end, so a missing picture does
// not interrupt the loop.
CPickList gMissingBackdrops;

namespace {

constexpr int PALETTE_BYTES = 768;
constexpr int PICKER_MIN_HEIGHT = 480;
constexpr int PICKER_TOP = 202;      // lines above the bottom
// The rows of pictures have 202 - 10 = 192 lines between PICKER_TOP and the bar. Four rows fit
// only while THUMB_HEIGHT is at most 48.
constexpr int PICKER_BAR_LINES = 10; // the scroll bar along the bottom
constexpr int PICKER_ROWS = 4;

// The loader knows a picture's dimensions only from its byte count, so bytes must equal width *
// height at one byte per pixel, as in 640 * 480 = 307200. The sampling relies on this to stay
// inside the pixel buffer.
struct SImageSize {
    long bytes;
    int width, height;
};
constexpr SImageSize IMAGE_SIZES[] = {{65536, 256, 256},
                                      {258064, 508, 508},
                                      {262144, 512, 512},
                                      {307200, 640, 480},
                                      {1048576, 1024, 1024}};

void fillSlot(int32_t slot, uint32_t colour) {
    std::fill(gThumbnails[slot], gThumbnails[slot] + THUMB_WIDTH * THUMB_HEIGHT, colour);
}

// One picture pixel (red | green << 8 | blue << 16) in the screen's form at (x, y).
void putThumbPixel(int x, int y, uint32_t p) {
    if (x < 0 || y < 0 || x >= gScreen.width || y >= gScreen.height || !gScreen.rowTable[y])
        return;
    const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
    // Red and blue change places: pure red is 0x0000FF in a thumbnail and 0xFF0000 here.
    const uint32_t rgb = r << 16 | g << 8 | b;
    uint8_t* row = gScreen.rowTable[y];
    if (gScreen.bitsPerPixel == 32) {
        reinterpret_cast<uint32_t*>(row)[x] = rgb;
    } else if (gScreen.bitsPerPixel == 16) {
        reinterpret_cast<uint16_t*>(row)[x] = packPixel16From24(rgb);
    } else {
        // The map is indexed by five bits per channel. Red 255, green 128, blue 0 gives 31 << 10 |
        // 16 << 5 | 0 = 32256.
        row[x] = gScreen.quickMap[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)];
    }
}

CEdScrollBar& pickerScrollBar() {
    // Static, so the scroll position lasts from one call of the picker to the next.
    static CEdScrollBar bar;
    return bar;
}

} // namespace

void thumbnailFileName(const char* geometry, const char* extension, char* out, int size) {
    // The stem ends at the first dot, not the last: "hall.old.geo" with ".thm" gives "hall.thm". A
    // name without a dot is kept whole.
    const size_t stem = std::strcspn(geometry, ".");
    copyStringN(out, size_t(size), geometry, stem);
    appendFormat(out, size_t(size), "%s", extension);
}

// ---------------------------------------------------------------------------------------------
// Depth thumbnails
// ---------------------------------------------------------------------------------------------

void CMorvexSet::loadZThumbs(const char* name) {
    std::FILE* file = openInDir("data", name, "rb");
    // A file written for another camera count is no use: it is rebuilt.
    if (file && streamBytesLeft(file) == long(cameraCount) * ZTH_CAMERA_BYTES) {
        buildZThumbs(file);
        DEBUG_FCLOSE(file);
        return;
    }
    if (file) DEBUG_FCLOSE(file);
    buildZThumbs(nullptr);
    saveZThumbs(name);
}

void CMorvexSet::buildZThumbs(std::FILE* file) {
    // The loop below fills only as many entries as there are cameras, so those left from a larger
    // set must be released first.
    releaseZThumbs();
    for (int32_t i = 0; i < cameraCount && i < MAX_SET_CAMERAS; ++i)
        gZThumbs[i].build(cameras[i].pos, cameras[i].orient, ZTHUMB_WIDTH, ZTHUMB_HEIGHT,
                          cameras[i].fov * (1.0f / 18.0f), file);
}

void CMorvexSet::saveZThumbs(const char* name) {
    CSafeSave save("data", name);
    std::FILE* file = save.open("wb");
    if (!file) GTFO("Can't create %s", name);
    // Records carry no camera number. Their order and limit must match the loop in buildZThumbs,
    // which reads them back.
    for (int32_t i = 0; i < cameraCount && i < MAX_SET_CAMERAS; ++i) gZThumbs[i].write(file);
    if (!save.commit()) GTFO("Error writing %s", name);
}

void CMorvexSet::releaseZThumbs() {
    for (CZThumb& thumb : gZThumbs) thumb.release();
}

// ---------------------------------------------------------------------------------------------
// Picture thumbnails
// ---------------------------------------------------------------------------------------------

void loadThumbnailPicture(const char* name, int32_t slot) {
    // The slot indexes gThumbnails without further checks, so both ends are tested before anything
    // is loaded.
    if (slot > THUMB_SLOTS - 1) GTFO("Too many thumbs!");
    if (slot < 0) return;
    char raw[MAX_PATH_SIZE], act[MAX_PATH_SIZE];
    std::snprintf(raw, sizeof raw, "%s.raw", name);
    std::snprintf(act, sizeof act, "%s.act", name);
    // 2. The backdrop folder, then art; only plain names.
    const char* folder = nullptr;
    std::FILE* image = nullptr;
    if (isPlainName(raw)) {
        for (const char* f : {"backdrop", "art"}) {
            image = openInDir(f, raw, "rb");
            if (image) {
                // The palette must come from the folder where the picture was found, as the same
                // name may exist in both.
                folder = f;
                break;
            }
        }
    }
    if (!image) {
        gMissingBackdrops.add(name);
        fillSlot(slot, THUMB_MAGENTA);
        return;
    }
    // 3. The palette beside it.
    std::FILE* paletteFile = openInDir(folder, act, "rb");
    if (!paletteFile) {
        DEBUG_FCLOSE(image);
        GTFO("Can't open %s\\%s", folder, act);
    }
    uint8_t palette[PALETTE_BYTES] = {};
    const size_t got = std::fread(palette, 1, PALETTE_BYTES, paletteFile);
    (void)got; // a short palette leaves its missing entries black
    DEBUG_FCLOSE(paletteFile);
    // 4. The dimensions from the size.
    const long bytes = streamBytesLeft(image);
    const SImageSize* size = nullptr;
    for (const SImageSize& s : IMAGE_SIZES)
        if (s.bytes == bytes) size = &s;
    // An unknown size is reported at once and not listed in gMissingBackdrops, since the file did
    // open.
    if (!size) {
        DEBUG_FCLOSE(image);
        gEdTools->error("Can't figure out image dimensions for %s", raw);
        fillSlot(slot, THUMB_MAGENTA);
        return;
    }
    // 5. Read whole, sampled by nearest pixel through the palette.
    std::vector<uint8_t> pixels(size_t(size->bytes), 0);
    const size_t read = std::fread(pixels.data(), 1, pixels.size(), image);
    (void)read; // a stream cut short reads as colour 0
    DEBUG_FCLOSE(image);
    for (int r = 0; r < THUMB_HEIGHT; ++r) {
        // Each axis is scaled on its own, so a picture of any listed shape fills the slot. The
        // division rounds down, which keeps the last row below size->height.
        const int sr = r * size->height / THUMB_HEIGHT;
        for (int c = 0; c < THUMB_WIDTH; ++c) {
            const int sc = c * size->width / THUMB_WIDTH;
            const uint8_t index = pixels[size_t(sr) * size_t(size->width) + size_t(sc)];
            // Three bytes per entry: index 255 starts at 765 and ends at 767, the last byte of the
            // palette.
            const uint8_t* rgb = palette + 3 * index;
            gThumbnails[slot][r * THUMB_WIDTH + c] =
                uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16;
        }
    }
}

void CMorvexSet::buildThumbnails(int32_t force) {
    // 1. The coverage probe's depth views follow the cameras.
    if (gEditorEntries.freeCameraDepthViews) gEditorEntries.freeCameraDepthViews();
    // 2. - 3. An existing file of the right size is used as it is.
    char name[SET_FILE_NAME_SIZE + 8];
    thumbnailFileName(geometryName, ".thm", name, int(sizeof name));
    // A nonzero force skips the stored file, for when pictures or cameras have changed but its
    // size has not.
    if (!force) {
        std::FILE* file = openInDir("data", name, "rb");
        if (file && streamBytesLeft(file) == THM_FILE_BYTES) {
            for (auto& slot : gThumbnails)
                for (uint32_t& p : slot) {
                    uint8_t b[4] = {0, 0, 0, 0};
                    if (std::fread(b, 1, 4, file) != 4) break;
                    p = readLe32(b);
                }
            DEBUG_FCLOSE(file);
            return;
        }
        if (file) DEBUG_FCLOSE(file);
    }
    // 4. Every camera's picture.
    for (auto& slot : gThumbnails) std::fill(std::begin(slot), std::end(slot), 0u);
    gMissingBackdrops.freeAll();
    gEdTools->openPercentageWindow("Building thumbnail images");
    for (int32_t i = 0; i < cameraCount; ++i) {
        loadThumbnailPicture(cameras[i].name, i);
        // Counting from i + 1 lets the last camera reach the full total.
        gEdTools->updatePercentageWindow(float(i + 1), float(cameraCount));
    }
    gEdTools->closeWindow();
    // 5. The backdrops that could not be opened.
    if (gMissingBackdrops.getCount() > 0) {
        gMissingBackdrops.setCancelButtonText(nullptr);
        gMissingBackdrops.run("Can't open the following background images.", 0, 0);
        gMissingBackdrops.freeAll();
    }
    // 6. Both files.
    {
        // The inner block ends this save before name is overwritten with the ".zth" name.
        CSafeSave save("data", name);
        std::FILE* file = save.open("wb");
        if (!file) GTFO("Unable to write thumbs");
        // Unused slots are written too, so the file's length does not vary with the camera count
        // and can be checked on loading.
        for (const auto& slot : gThumbnails)
            for (uint32_t p : slot) {
                unsigned char b[4];
                writeLe32(b, p);
                std::fwrite(b, 1, 4, file);
            }
        if (!save.commit()) GTFO("Unable to write thumbs");
    }
    buildZThumbs(nullptr);
    thumbnailFileName(geometryName, ".zth", name, int(sizeof name));
    saveZThumbs(name);
}

// ---------------------------------------------------------------------------------------------
// The picker
// ---------------------------------------------------------------------------------------------

int32_t pickCameraFromThumbnails(CMorvexSet& set, const int32_t* marks) {
    if (gScreen.height < PICKER_MIN_HEIGHT) return -1;
    const int w = gScreen.width, h = gScreen.height;
    const int32_t cameras = std::clamp(set.cameraCount, 0, THUMB_SLOTS);
    CEdScrollBar& bar = pickerScrollBar();
    bar.setPosition(0, h - PICKER_BAR_LINES, w - 1, h - 1);
    // Rounded up to whole columns: 9 cameras give (9 + 3) / 4 = 3. An empty set still counts as
    // one.
    bar.total = std::max((cameras + PICKER_ROWS - 1) / PICKER_ROWS, 1);
    bar.visible = std::max(w / THUMB_WIDTH, 1);
    // The kept position may come from a larger set or wider screen, and track may move it, hence a
    // clamp on either side.
    bar.clampPosition();
    bar.track();
    bar.clampPosition();
    bar.draw();
    const int top = h - PICKER_TOP;
    int32_t under = -1;
    for (int32_t i = 0; i < cameras; ++i) {
        // Cameras run down each column first. With the bar at 1, camera 9 lands in visible column
        // 9 / 4 - 1 = 1, row 1.
        const int column = i / PICKER_ROWS - bar.position;
        if (column < 0 || column >= bar.visible) continue;
        const int x = column * THUMB_WIDTH;
        const int y = top + (i % PICKER_ROWS) * THUMB_HEIGHT;
        for (int r = 0; r < THUMB_HEIGHT; ++r)
            for (int c = 0; c < THUMB_WIDTH - 1; ++c)
                putThumbPixel(x + 1 + c, y + r, gThumbnails[i][r * THUMB_WIDTH + c]);
        // The current camera's colour wins over a mark. marks may be null; otherwise it needs an
        // entry for every camera drawn.
        const int colour = i == set.currentCamera ? 1 : (marks && marks[i]) ? 2 : 0;
        {
            CColorScope scope(colour);
            drawRect(x, y, std::min(x + THUMB_WIDTH - 1, w - 1), y + THUMB_HEIGHT - 1);
        }
        if (gMouseX >= x && gMouseX < x + THUMB_WIDTH && gMouseY >= y &&
            gMouseY < y + THUMB_HEIGHT)
            under = i;
    }
    if (under < 0) return -1;
    const int x = (under / PICKER_ROWS - bar.position) * THUMB_WIDTH;
    const int y = top + (under % PICKER_ROWS) * THUMB_HEIGHT;
    // Drawn after the loop so that no later picture covers the name.
    drawString(set.cameras[under].name, x + 1, y + 1);
    if (gMouseButtons & 1) {
        // Clearing the bit uses up the click, so the same press is not taken again by code that
        // reads gMouseButtons afterwards.
        gMouseButtons &= ~1;
        return under;
    }
    return -1;
}
