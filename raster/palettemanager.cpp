// palettemanager.cpp - paletteManager: the texture name table, the names of a model's
// textures, and the shared palette built from the textures' pixels.
#include "raster/palettemanager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "raster/model.h"
#include "raster/palette.h"
#include "raster/quantiser.h"
#include "raster/screen.h"

namespace {

// Collects texture names without duplicates, either one at a time or by walking a model's display
// list, and later turns the listed textures into one palette. For each name the output step loads
// the texture's own palette, reads the texture file as a stream of palette indices and gathers the
// colours that are not black. The quantiser reduces those colours and the result is saved. The
// name table and its count carry the state between the steps, so the names have to be added before
// the palette is created.
constexpr const char* ART_FOLDER = "art";
constexpr int MODEL_STRUCT_COUNT_WORD = 6;    // names of the older format: count at word 6,
constexpr int MODEL_STRUCT_FIRST_NAME = 9;    // the names at words 9 + 6i,
constexpr int MODEL_STRUCT_NAME_WORDS = 6;    // 24 bytes apart
// Bounds the name count, so that a bad count word cannot lead the copy past the record.
constexpr int MODEL_STRUCT_WORDS = 15712 / 4; // within the 15,712-byte record

// The folder of a name: none for a path (it holds '\'), else the art folder.
const char* folderOf(const char* name) {
    return std::strchr(name, '\\') != nullptr ? nullptr : ART_FOLDER;
}

// The texture's palette: name.ACT, or the default palette when that is missing or short.
void readTexturePalette(const char* name, uint8_t* palette) {
    char actName[MAX_PATH_SIZE];
    copyString(actName, sizeof actName, name);
    changeExtension(actName, ".ACT");
    // The default goes in first and is replaced only after a full 768-byte read, so a short file
    // never leaves a mixture of two palettes.
    std::memcpy(palette, gScreen.defaultPalette, PALETTE_BYTES);
    std::FILE* file = openInDir(folderOf(name), actName, "rb");
    if (file == nullptr) return;
    uint8_t read[PALETTE_BYTES];
    if (std::fread(read, 1, sizeof read, file) == sizeof read)
        std::memcpy(palette, read, PALETTE_BYTES);
    DEBUG_FCLOSE(file);
}

} // namespace

// The table gets at least 1024 entries even for a small or negative size, which covers the 1023
// names addTexture accepts; that fixed limit, not maxTextures, is what stops the adding.
paletteManager::paletteManager(int32_t textures, int32_t pixels)
    : count(0), names(nullptr), maxPixels(pixels), maxTextures(textures) {
    const size_t table = size_t(std::max<int32_t>(textures, PALETTE_MIN_TABLE));
    names = static_cast<char*>(DEBUG_CALLOC(table, PALETTE_NAME_BYTES));
    if (names == nullptr)
        GTFO("The very same person who says not to allocate memory on a constructor did it "
             "here.");
}

paletteManager::~paletteManager() {
    if (names != nullptr) DEBUG_FREE(names);
}

// The old text stays in the table and is overwritten by later names.
void paletteManager::reset() { count = 0; }

// The name is cut before it is compared, so a long name matches its own stored entry. Two names
// that differ only after 63 characters therefore count as one.
void paletteManager::addTexture(const char* textureName) {
    char entry[PALETTE_NAME_BYTES];
    copyString(entry, sizeof entry, textureName);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(name(i), entry) == 0) return;
    // Tested after the duplicate search, so a full table still accepts a name it already lists.
    if (count >= PALETTE_MAX_NAMES) GTFO("paletteManager::addTexture - Too many textures!");
    std::memcpy(names + count * PALETTE_NAME_BYTES, entry, sizeof entry);
    ++count;
}

// Calls itself for each frame of a key-frame model, so frames that are themselves key-frame models
// are followed too. The model stays the caller's; only the frames loaded here are freed.
void paletteManager::addModelTextures(const int32_t* model) {
    char text[PALETTE_NAME_BYTES];
    if (model[0] == MRGL_KEY_FRAME) {
        const int32_t frames = std::clamp(model[KEY_FRAME_COUNT], 0, MAX_KEY_FRAMES);
        for (int i = 0; i < frames; ++i) {
            copyKeyFrameName(model, i, text, sizeof text);
            // Has to exist before the load and last through the recursive call, because it is what
            // stops a model that names itself. It ends with each iteration, so sibling frames do
            // not add to the depth.
            CKeyFrameNesting nesting(text);
            int32_t* frame = loadModel(text);
            addModelTextures(frame);
            freeModel(frame);
        }
        return;
    }
    if (model[0] == MRGL_MODEL_STRUCT) {
        // (3928 - 9) / 6 = 653 names fit in the record.
        const int32_t fit =
            (MODEL_STRUCT_WORDS - MODEL_STRUCT_FIRST_NAME) / MODEL_STRUCT_NAME_WORDS;
        const int32_t listed = std::clamp(model[MODEL_STRUCT_COUNT_WORD], 0, fit);
        for (int32_t i = 0; i < listed; ++i) {
            copyStringN(text, sizeof text,
                        reinterpret_cast<const char*>(model + MODEL_STRUCT_FIRST_NAME +
                                                      i * MODEL_STRUCT_NAME_WORDS),
                        MODEL_STRUCT_NAME_WORDS * 4);
            addTexture(text);
        }
        return;
    }
    // MRGLSize counts bytes while p steps in words, hence the division by 4. The walk relies on
    // the list ending with a type word 0.
    for (const int32_t* p = model; *p != MRGL_END; p += MRGLSize(p) / 4) {
        if (*p == MRGL_TEXTURE || *p == MRGL_TEXTURE72) {
            // The name field starts after two words, so its length is the record size less 8
            // bytes.
            copyStringN(text, sizeof text, reinterpret_cast<const char*>(p + 2),
                        size_t(MRGLSize(p) - 8));
            addTexture(text);
        } else if (*p == MRGL_ANIMATED_TEXTURE) {
            for (int32_t i = 0; i < p[ANIMATED_COUNT]; ++i) {
                copyAnimatedTextureName(p, i, text, sizeof text);
                addTexture(text);
            }
        }
    }
}

// Names are read from the table but not removed, so a second call uses the same textures unless
// reset is called in between.
int paletteManager::createOutputPalette(const char* outputName, int colours) {
    auto* quantiser = new (std::nothrow) CColourQuantiser;
    if (quantiser == nullptr) GTFO("paletteManager::createOutputPalette - Unable to create mapper");
    // A negative maxPixels counts as 0, and at least one 4-byte pixel is requested so that the
    // allocation size is never 0.
    const size_t capacity = size_t(std::max<int32_t>(maxPixels, 0));
    auto* pixels = static_cast<uint8_t*>(DEBUG_MALLOC(std::max<size_t>(capacity, 1) * 4));
    if (pixels == nullptr) {
        delete quantiser;
        return 0;
    }
    size_t gathered = 0;
    for (int i = 0; i < count; ++i) {
        const char* texture = name(i);
        CFailReasonFile reading(folderOf(texture), texture);
        if (std::strchr(texture, '.') == nullptr)
            GTFO("paletteManager::createOutputPalette - No extension found");
        uint8_t palette[PALETTE_BYTES];
        readTexturePalette(texture, palette);
        std::FILE* file = openInDir(folderOf(texture), texture, "rb");
        if (file == nullptr) {
            recordOpenFailure();
            GTFO("paletteManager::createOutputPalette - Unable to open texture");
        }
        uint8_t block[4096];
        size_t got;
        // Every byte of the file counts as a texel, with no header skipped; the texture's width
        // and height do not matter here.
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
            for (size_t k = 0; k < got; ++k) {
                // Index 255 gives offset 765, so the last colour ends exactly at byte 767 of the
                // palette.
                const uint8_t* rgb = palette + block[k] * 3;
                // Skipped before the capacity test, so black texels use up none of maxPixels.
                if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) continue;
                // Tested before the write: exactly maxPixels colours fit, and the next one stops.
                if (gathered >= capacity) {
                    failReason("more than %d pixels that are not black", maxPixels);
                    GTFO("paletteManager::createOutputPalette - Too many pixels");
                }
                uint8_t* pixel = pixels + gathered * 4;
                pixel[0] = rgb[0];
                pixel[1] = rgb[1];
                pixel[2] = rgb[2];
                pixel[3] = 0;
                ++gathered;
            }
        }
        DEBUG_FCLOSE(file);
    }

    quantiser->run(pixels, static_cast<int32_t>(gathered), colours);
    char output[MAX_PATH_SIZE];
    joinPath(output, folderOf(outputName), outputName);
    CSafeSave save(output);
    std::FILE* file = save.open("wb");
    if (file == nullptr) GTFO("paletteManager::createOutputPalette - Unable to create output!");
    std::fwrite(quantiser->palette, 1, sizeof quantiser->palette, file);
    // The commit puts the finished file under its real name, so its result decides whether the
    // palette was written.
    if (!save.commit()) GTFO("paletteManager::createOutputPalette - Unable to create output!");
    DEBUG_FREE(pixels);
    delete quantiser;
    return 1;
}
