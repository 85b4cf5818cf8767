// failreason_raster_test.cpp - why the rasteriser's readers refuse a file: alpha bitmaps and
// textures. Each damaged or missing input stops with its fatal text, and standard error holds the
// reader's reason on the line before it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "raster/alphabitmap.h"
#include "raster/texturecache.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"

// Feeds the alpha bitmap and texture loaders art files that are absent, of the wrong length or
// badly named, one table row for each case. A row holds a label, an optional setup that writes the
// files, the load to attempt, then the expected reason and the expected fatal text. Setup and load
// are closures, so building a table neither writes nor reads a file; that happens when expectAll
// calls them.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using refusal::expectAll;

// Writes art files of the given lengths.
std::function<void()> artFiles(std::vector<std::pair<const char*, size_t>> files) {
    // Captures by value because the closure outlives this call; a reference to files would dangle
    // by the time it runs.
    return [=] {
        for (const auto& [name, length] : files)
            testhome::writeFile(std::string("art/") + name, std::string(length, '\x01'));
    };
}

// Takes the name without an extension, since the loader adds .raw, .act and .opa itself. At 4 by 4
// the picture needs 16 bytes, so a .raw of 15 is one short.
std::function<void()> loadPicture(const char* name) {
    return [=] {
        CAlphaBitmap bitmap;
        bitmap.load(name, 4, 4);
    };
}

// Takes the name with its extension, unlike loadPicture.
std::function<void()> loadTexture(const char* name) {
    return [=] {
        CTextureCache cache(4);
        cache.load(name);
    };
}

// Each row supplies good files up to the damaged one, so the load gets that far: the short opacity
// row has a full 16-byte picture and a full 768-byte palette.
TEST(RasterReaderReasonsDeathTest, AlphaBitmaps) {
    expectAll({
        {"missing picture", nullptr, loadPicture("ghost"),
         "art\\ghost.raw: not found in a mounted archive or on the disk",
         "CAlphaBitmap::load - Can't open ghost.raw"},
        {"missing palette", artFiles({{"noact.raw", 16}}), loadPicture("noact"),
         "art\\noact.act: not found in a mounted archive or on the disk",
         "CAlphaBitmap::load - Can't open noact.act"},
        {"short picture", artFiles({{"short.raw", 15}, {"short.act", 768}}), loadPicture("short"),
         "art\\short.raw: the file ends after 15 bytes, 16 are needed",
         "CAlphaBitmap::load - short.raw is too short"},
        {"short palette", artFiles({{"pal.raw", 16}, {"pal.act", 700}}), loadPicture("pal"),
         "art\\pal.act: the file ends after 700 bytes, 768 are needed",
         "CAlphaBitmap::load - pal.act is too short"},
        {"short opacity", artFiles({{"opa.raw", 16}, {"opa.act", 768}, {"opa.opa", 3}}),
         loadPicture("opa"),
         "art\\opa.opa: the file ends after 3 bytes, 16 are needed",
         "CAlphaBitmap::load - opa.opa is too short"},
    });
}

// 4097 is one byte past an accepted length. A file that cannot be opened reports length -1 in the
// fatal text, while noext has a valid 1024 bytes so that only its name can be refused.
TEST(RasterReaderReasonsDeathTest, Textures) {
    expectAll({
        {"bad length", artFiles({{"bad.raw", 4097}}), loadTexture("bad.raw"),
         "art\\bad.raw: 4097 bytes is none of the texture lengths 1024, 4096, 16384, 65536, "
         "262144 and 1048576 (sides 32 to 1024)",
         "CTextureCache::load - Bad texture length : bad.raw,4097"},
        {"missing", nullptr, loadTexture("missing.raw"),
         "art\\missing.raw: not found in a mounted archive or on the disk",
         "CTextureCache::load - Bad texture length : missing.raw,-1"},
        {"outside the folder", nullptr, loadTexture("..\\outside.raw"),
         "art\\..\\outside.raw: the name leaves the art folder",
         "CTextureCache::load - Bad texture length : ..\\outside.raw,-1"},
        {"no extension", artFiles({{"noext", 1024}}), loadTexture("noext"),
         "art\\noext: the name has no extension to replace with .act and .opa",
         "CTextureCache::load - Can't find extension"},
    });
}

} // namespace
