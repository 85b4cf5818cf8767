// quickmap.cpp - the screen palettes and the quick colour map: loading art\vga.act and
// art\default.act, and building or reading the cached map fog\<name>.map.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "raster/palette.h"
#include "raster/screen.h"

namespace {

constexpr double BRIGHTNESS_SCALE = 0.57735027;   // 1 / sqrt(3)
constexpr int FIRST_MAPPED_INDEX = 10;
constexpr int LAST_MAPPED_INDEX = 229;

// Reads the first size bytes of folder\name: eReadMissing when it does not open, eReadShort
// when it is shorter, eReadLong when it holds more (the bytes are read all the same).
enum EReadResult { eReadOk, eReadMissing, eReadShort, eReadLong };
EReadResult readWhole(const char* folder, const char* name, uint8_t* out, size_t size) {
    std::FILE* file = openInDir(folder, name, "rb");
    if (file == nullptr)
        return eReadMissing;
    const size_t got = std::fread(out, 1, size, file);
    const bool more = got == size && std::fgetc(file) != EOF;
    DEBUG_FCLOSE(file);
    return got != size ? eReadShort : more ? eReadLong : eReadOk;
}

// Writes the quick map through a temporary file in the same folder, renamed over the old one.
bool writeQuickMap(const char* name) {
    char temporary[MAX_PATH_SIZE + 4];
    std::snprintf(temporary, sizeof temporary, "%s.tmp", name);
    std::FILE* file = openInDir("fog", temporary, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(gScreen.quickMap, 1, QUICK_MAP_SIZE, file) == QUICK_MAP_SIZE;
    const bool closed = DEBUG_FCLOSE(file) == 0;
    char from[MAX_PATH_SIZE], to[MAX_PATH_SIZE];
    joinPath(from, "fog", temporary);
    joinPath(to, "fog", name);
    if (!written || !closed || renameFile(from, to) != 0) {
        removeFile(from);
        return false;
    }
    return true;
}

} // namespace

void loadVgaPalette(const char* name) {
    switch (readWhole("art", name, gScreen.screenPalette, sizeof gScreen.screenPalette)) {
    case eReadOk:
    case eReadLong:
        return;
    case eReadMissing:
        GTFO("Unable to open VGA palette");
    case eReadShort:
        GTFO("VGA palette art\\%s is shorter than 768 bytes", name);
    }
}

void loadDefaultPalette() {
    uint8_t palette[PALETTE_BYTES];
    switch (readWhole("art", "default.act", palette, sizeof palette)) {
    case eReadOk:
    case eReadLong:
        std::memcpy(gScreen.defaultPalette, palette, sizeof palette);
        break;
    case eReadMissing:
        break;
    case eReadShort:
        std::fprintf(stderr, "art\\default.act is shorter than 768 bytes; not used\n");
        break;
    }
}

void buildQuickMap() {
    double brightness[256];
    for (int i = 0; i < 256; ++i) {
        const double r = gScreen.screenPalette[i * 3], g = gScreen.screenPalette[i * 3 + 1],
                     b = gScreen.screenPalette[i * 3 + 2];
        brightness[i] = BRIGHTNESS_SCALE * std::sqrt(r * r + g * g + b * b);
        gScreen.paletteBrightness[i] = float(brightness[i]);
    }
    for (int r = 0; r < 256; r += 8) {
        for (int g = 0; g < 256; g += 8) {
            for (int b = 0; b < 256; b += 8) {
                const double own = BRIGHTNESS_SCALE * std::sqrt(double(r * r + g * g + b * b));
                int best = FIRST_MAPPED_INDEX;
                double bestDistance = 0;
                for (int i = FIRST_MAPPED_INDEX; i <= LAST_MAPPED_INDEX; ++i) {
                    const double dr = r - gScreen.screenPalette[i * 3];
                    const double dg = g - gScreen.screenPalette[i * 3 + 1];
                    const double db = b - gScreen.screenPalette[i * 3 + 2];
                    const double dl = own - brightness[i];
                    const double distance =
                        0.3 * dr * dr + 0.59 * dg * dg + 0.11 * db * db + 0.15 * dl * dl;
                    if (i == FIRST_MAPPED_INDEX || distance < bestDistance) {
                        best = i;
                        bestDistance = distance;
                    }
                }
                gScreen.quickMap[(r / 8) * 1024 + (g / 8) * 32 + b / 8] = uint8_t(best);
            }
        }
    }
    gScreen.quickMap[0] = 0;
}

void loadQuickMap(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        GTFO("hose!");
    char mapName[MAX_PATH_SIZE];
    std::snprintf(mapName, sizeof mapName, "%.*s.map", int(dot - name), name);
    // Only a cache file of exactly the map's size is used; a shorter or longer one (damaged, or
    // not ours) is rebuilt like a missing one.
    if (readWhole("fog", mapName, gScreen.quickMap, sizeof gScreen.quickMap) == eReadOk)
        return;
    buildQuickMap();
    if (!writeQuickMap(mapName))
        GTFO("Unable to write quick map!");
}
