// palettemanager.h - paletteManager: builds one shared palette for a set of textures. It
// collects the texture names a set of display-list models use, gathers every non-black texel of
// those textures as true colour through each texture's own palette, reduces them with the
// colour quantiser (quantiser.h) and writes the result as a 768-byte palette file.
//
// Texture names without '\' lie in the art folder, names with one are program paths used as
// they are; the output name follows the same rule. Fatal reports name the function
// ("paletteManager::..."); only a pixel buffer that cannot be allocated is returned as 0.
// Main thread only.
#pragma once

#include <cstdint>

constexpr int PALETTE_NAME_BYTES = 64;  // bytes of a name in the table
constexpr int PALETTE_MAX_NAMES = 1023; // names the table takes
constexpr int PALETTE_MIN_TABLE = 1024; // the table holds at least this many names

class paletteManager {
public:
    // The name table holds max(maxTextures, 1024) names. Fatal when it cannot be allocated:
    // "The very same person who says not to allocate memory on a constructor did it here.".
    paletteManager(int32_t maxTextures, int32_t maxPixels);
    ~paletteManager();
    paletteManager(const paletteManager&) = delete;
    paletteManager& operator=(const paletteManager&) = delete;

    void reset(); // no names
    // Appends the name (cut to 63 characters) unless it is listed already (byte for byte); a
    // 1024th name stops with "paletteManager::addTexture - Too many textures!".
    void addTexture(const char* name);
    // The names of every texture selection (types 13 and 64) and animated-texture frame (type
    // 29) of the model; of a key-frame model, those of each frame model (loaded and freed); of
    // a model of the refused older format (type 38), the names at words 9 + 6i, i below word 6.
    void addModelTextures(const int32_t* model);
    // Gathers the pixels, quantises them to `colours` colours and writes the palette through a
    // temporary file and a rename. 1 written; 0 when the pixel buffer (maxPixels x 4 bytes)
    // cannot be allocated. Fatal: "paletteManager::createOutputPalette - Unable to create
    // mapper", "... - No extension found", "... - Unable to open texture", "... - Too many
    // pixels" (more than maxPixels non-black texels), "... - Unable to create output!".
    int createOutputPalette(const char* outputName, int colours);

    // The i-th name (0 <= i < count).
    const char* name(int i) const { return names + i * PALETTE_NAME_BYTES; }

    int32_t count;
    char* names; // the name table, PALETTE_NAME_BYTES per name
    int32_t maxPixels;
    int32_t maxTextures;
};
