// texturecache_test.cpp - texture files by length, palette and opacity, slots and wrapping,
// selection through references and hints, names by case, archives before the disk, the
// current-texture state and the statistics text.
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/pod.h"
#include "raster/scanconvert.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"
#include "tests/foundation/podfile_testwriter.h"

namespace {

using screentest::CMappedScreen;
using testhome::writeFile;

// A file body of n equal bytes: the length decides the texture's side and the value lets a test
// tell which file ended up in a slot.
std::vector<uint8_t> bytes(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

class TextureCacheTest : public testing::Test {
protected:
    // Each test starts with an emptied program folder, so a texture written by an earlier test
    // can't be found by a later one.
    void SetUp() override {
        testhome::clearProgramFolder();
        resetFileInfoHooksForTest();
        // A recognisable fill: a texture loaded without a .act file takes the screen palette, so
        // 0x11 in a slot's palette shows that this happened.
        std::memset(gScreen.screenPalette, 0x11, 768);
    }
    // Runs after tests that only used a local CTextureCache as well, so freeing has to cope with
    // gTextureCache never having been allocated. The shadow flag is cleared because a leftover 1
    // would make every later selection do nothing.
    void TearDown() override {
        freeTextureCache();
        gRaster.shadowModeFlag = 0;
        resetFileInfoHooksForTest();
    }
    // A 72-byte reference to name with the given hint.
    static STextureRef reference(const char* name, int32_t hint = 0) {
        // Zeroed first, so the name's unused tail is zero; snprintf cuts a name that is too long
        // and still terminates it.
        STextureRef r{};
        r.type = TEXTURE_REF_TYPE;
        r.hint = hint;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        return r;
    }
    // Views the caller's own record as the 32-bit words that selectTexture72 walks, so a rewritten
    // hint shows up in the STextureRef itself. 72 bytes are 18 words, hence the expected return
    // value of words + 18.
    static int32_t* words(STextureRef& r) { return reinterpret_cast<int32_t*>(&r); }
};

using TextureCacheDeathTest = TextureCacheTest;

TEST_F(TextureCacheTest, SideFollowsTheFileLength) {
    CTextureCache cache(8);
    const int sides[] = {32, 64, 128, 256, 512, 1024};
    for (int side : sides) {
        const std::string name = "t" + std::to_string(side) + ".raw";
        // The fill is the side's low byte: 32, 64 and 128 stay as they are, while 256, 512 and
        // 1024 give 0.
        writeFile("art/" + name, bytes(size_t(side) * size_t(side), uint8_t(side & 0xFF)));
        const int32_t slot = cache.load(name.c_str());
        EXPECT_EQ(cache.side[slot], side);
        EXPECT_EQ(cache.pixels[slot][size_t(side) * size_t(side) - 1], uint8_t(side & 0xFF));
        EXPECT_EQ(cache.opacity[slot], nullptr);
        EXPECT_STREQ(cache.names[slot], name.c_str());
    }
    // Six loads into eight slots don't wrap, so next is simply the number of loads.
    EXPECT_EQ(cache.next, 6);
}

TEST_F(TextureCacheDeathTest, BadLengthNoExtensionAndBadNamesAreFatal) {
    // One byte more than 64 * 64 = 4096: the length must match a side exactly, it is not rounded
    // down.
    writeFile("art/bad.raw", bytes(4097, 1));
    writeFile("art/noext", bytes(1024, 1));
    writeFile("outside.raw", bytes(1024, 1));
    writeFile("art/good.raw", bytes(4096, 1));
    CTextureCache cache(4);
    // A good load comes first to show that the folder and the cache work, so the exits below are
    // due to the files themselves. EXPECT_EXIT runs its statement in a child process and leaves
    // this cache unchanged.
    EXPECT_EQ(cache.side[cache.load("good.raw")], 64);
    EXPECT_EXIT(cache.load("bad.raw"), testing::ExitedWithCode(1),
                "CTextureCache::load - Bad texture length : bad.raw,4097");
    EXPECT_EXIT(cache.load("missing.raw"), testing::ExitedWithCode(1),
                "CTextureCache::load - Bad texture length : missing.raw,-1");
    // The file exists one level above art, yet it is reported with length -1, just like a missing
    // one. The pattern is a regular expression, so four backslashes in the source match a single
    // one in the message.
    EXPECT_EXIT(cache.load("..\\outside.raw"), testing::ExitedWithCode(1),
                "Bad texture length : ..\\\\outside.raw,-1");
    // The file's 1024 bytes would be a valid length, so only the missing extension can stop this
    // load.
    EXPECT_EXIT(cache.load("noext"), testing::ExitedWithCode(1),
                "CTextureCache::load - Can't find extension");
}

TEST_F(TextureCacheTest, PaletteAndOpacityFilesAreOptional) {
    std::vector<uint8_t> palette(768);
    // The value wraps at 256, e.g. entry 37 is 259 - 256 = 3, which gives a pattern unlike the
    // constant screen palette.
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i * 7);
    writeFile("art/a.raw", bytes(1024, 3));
    writeFile("art/a.act", palette);
    writeFile("art/a.opa", bytes(1024, 200));
    writeFile("art/b.raw", bytes(1024, 4));
    writeFile("art/c.raw", bytes(4096, 5));
    writeFile("art/c.opa", bytes(100, 9));   // short: the rest is transparent
    CTextureCache cache(1);                    // every load reuses slot 0
    EXPECT_EQ(cache.load("a.raw"), 0);
    EXPECT_EQ(0, std::memcmp(cache.palette[0], palette.data(), 768));
    ASSERT_NE(cache.opacity[0], nullptr);
    EXPECT_EQ(cache.opacity[0][1023], 200);
    // The flag is set by the load that fills the last slot, here the first one, and not by the
    // first load that overwrites something.
    EXPECT_EQ(cache.wrapped, 1);
    EXPECT_EQ(cache.load("b.raw"), 0);
    EXPECT_EQ(cache.palette[0][5], 0x11) << "the screen palette";
    EXPECT_EQ(cache.opacity[0], nullptr) << "the previous texture's map is dropped";
    EXPECT_EQ(cache.pixels[0][0], 4);
    EXPECT_EQ(cache.load("c.raw"), 0);
    EXPECT_EQ(cache.side[0], 64);
    ASSERT_NE(cache.opacity[0], nullptr);
    EXPECT_EQ(cache.opacity[0][99], 9);
    EXPECT_EQ(cache.opacity[0][100], 0);
}

// Damaged companion files: short, long or empty palettes and opacity maps are read only as far
// as they go (the rest zero) and never past the slot's buffers.
TEST_F(TextureCacheTest, DamagedCompanionFilesAreReadSafely) {
    // The tails are the expected last bytes, palette index 767 and opacity index 1023. opacityTail
    // isn't looked at when the case has no opacity file.
    struct SCase {
        const char* what;
        size_t actBytes, opaBytes;   // 0: the file is empty; SIZE_MAX: no file
        uint8_t paletteTail, opacityTail;
    };
    const SCase cases[] = {
        {"short palette", 100, SIZE_MAX, 0, 0},
        {"long palette", 5000, SIZE_MAX, 7, 0},
        {"empty palette", 0, SIZE_MAX, 0, 0},
        {"empty opacity", 768, 0, 7, 0},
        {"long opacity", 768, 9999, 7, 7},
    };
    // Shared by all cases on purpose: slot 0 is reused, so bytes left from the case before would
    // show. The long palette leaves 7 at index 767, and the empty palette after it must bring back
    // 0.
    CTextureCache cache(1);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a case that has no opacity file could pick up a d.opa written by an earlier
        // one.
        testhome::clearProgramFolder();
        writeFile("art/d.raw", bytes(1024, 1));
        writeFile("art/d.act", bytes(c.actBytes, 7));
        if (c.opaBytes != SIZE_MAX) writeFile("art/d.opa", bytes(c.opaBytes, 7));
        ASSERT_EQ(cache.load("d.raw"), 0);
        EXPECT_EQ(cache.palette[0][767], c.paletteTail);
        if (c.opaBytes == SIZE_MAX) {
            EXPECT_EQ(cache.opacity[0], nullptr);
        } else {
            // An empty opacity file still gives a map, all zero, unlike an absent file, which
            // gives a null pointer.
            ASSERT_NE(cache.opacity[0], nullptr);
            EXPECT_EQ(cache.opacity[0][1023], c.opacityTail);
        }
    }
}

TEST_F(TextureCacheTest, WrapsAfter1024LoadsAndReportsIt) {
    writeFile("art/w.raw", bytes(1024, 1));
    writeFile("art/x.raw", bytes(16384, 1));
    allocTextureCache();
    char text[128];
    textureCacheStats(text, sizeof text);
    EXPECT_STREQ(text, "Total: 0, 32: 0, 64: 0, 128: 0, 256: 0, 512: 0, 1024: 0");
    // load doesn't look for the name among the slots already filled: each call takes the next
    // slot, even for the same file. Avoiding repeats is left to find and the selection functions.
    for (int i = 0; i < 1023; ++i) ASSERT_EQ(gTextureCache->load("w.raw"), i);
    textureCacheStats(text, sizeof text);
    EXPECT_STREQ(text, "Total: 1023, 32: 1023, 64: 0, 128: 0, 256: 0, 512: 0, 1024: 0");
    EXPECT_EQ(gTextureCache->load("x.raw"), 1023);
    textureCacheStats(text, sizeof text);
    EXPECT_STREQ(text, "Texture cache has wrapped.  Make it bigger, please.");
    EXPECT_EQ(gTextureCache->load("x.raw"), 0) << "the 1025th load goes to slot 0";
    EXPECT_EQ(gTextureCache->side[0], 128);
    // After the wrap only slots below next are searched; the others only through their hint.
    EXPECT_EQ(gTextureCache->find(-1, "x.raw"), 0);
    EXPECT_EQ(gTextureCache->find(5, "w.raw"), 5);
    // next is 1 after the wrap and slot 0 now holds x.raw, so w.raw isn't found by name although
    // slots 1 to 1022 still hold it.
    EXPECT_EQ(gTextureCache->find(-1, "w.raw"), -1);
    flushTextureCache();
    textureCacheStats(text, sizeof text);
    EXPECT_STREQ(text, "Total: 0, 32: 0, 64: 0, 128: 0, 256: 0, 512: 0, 1024: 0");
}

TEST_F(TextureCacheTest, SelectionUsesAndRewritesTheHint) {
    writeFile("art/one.raw", bytes(1024, 1));
    writeFile("art/two.raw", bytes(1024, 2));
    allocTextureCache();
    STextureRef one = reference("one.raw", 7);
    // The low 16 bits are 0, which names the slot of one.raw; the name doesn't match, so two.raw
    // is loaded into slot 1.
    STextureRef two = reference("two.raw", 0x12340000);
    EXPECT_EQ(selectTexture72(words(one)), words(one) + 18);
    EXPECT_EQ(one.hint, 0);
    EXPECT_EQ(gCurrentTextureSlot, 0);
    EXPECT_EQ(gCurrentTexels[0], 1);
    selectTexture72(words(two));
    EXPECT_EQ(two.hint, 1);
    // A hint naming a slot with another texture: found by name, the hint rewritten.
    one.hint = 1;
    selectTexture72(words(one));
    EXPECT_EQ(one.hint, 0);
    EXPECT_EQ(gTextureCache->next, 2) << "nothing loaded again";
    // Only the hint's low 16 bits count.
    two.hint = 0x7FFF0001;
    selectTexture72(words(two));
    EXPECT_EQ(two.hint, 1);
    EXPECT_EQ(gCurrentTexels[0], 2);
    // Short display-list form: a 16-byte name field, 24 bytes in all.
    int32_t shortForm[6] = {TEXTURE_REF_TYPE, 0, 0, 0, 0, 0};
    std::memcpy(shortForm + 2, "one.raw", 7);
    EXPECT_EQ(selectTexture(shortForm), shortForm + 6);
    EXPECT_EQ(gCurrentTextureSlot, 0);
    // An empty name is only skipped.
    STextureRef empty = reference("", 55);
    EXPECT_EQ(selectTexture72(words(empty)), words(empty) + 18);
    EXPECT_EQ(empty.hint, 55);
    EXPECT_EQ(gCurrentTextureSlot, 0);
    // currentTextureRecord describes the current texture.
    const STextureRef* record = currentTextureRecord();
    EXPECT_EQ(record->type, 13);
    EXPECT_EQ(record->hint, 0);
    EXPECT_STREQ(record->name, "one.raw");
}

TEST_F(TextureCacheTest, NamesDifferingInCaseAreTwoTextures) {
    writeFile("art/brick.raw", bytes(1024, 6));
    allocTextureCache();
    // Both hints start at 0, so the second selection checks slot 0 first and must reject
    // "brick.raw" for "BRICK.raw".
    STextureRef lower = reference("brick.raw"), upper = reference("BRICK.raw");
    selectTexture72(words(lower));
    selectTexture72(words(upper));
    EXPECT_EQ(lower.hint, 0);
    EXPECT_EQ(upper.hint, 1);
    EXPECT_EQ(gTextureCache->pixels[1][0], 6) << "the file layer finds the same file";
}

TEST_F(TextureCacheTest, ShadowModeSelectsNothing) {
    writeFile("art/s.raw", bytes(1024, 1));
    allocTextureCache();
    // The hint is not a slot that a selection would write here, so finding 3 afterwards proves
    // that the reference was left alone.
    STextureRef s = reference("s.raw", 3);
    gRaster.shadowModeFlag = 1;
    selectTexture72(words(s));
    EXPECT_EQ(s.hint, 3);
    EXPECT_EQ(gTextureCache->next, 0);
    EXPECT_EQ(gCurrentTextureSlot, -1);
}

TEST_F(TextureCacheTest, MountedArchiveIsSearchedBeforeTheDisk) {
    writeFile("art/arch.raw", bytes(1024, 9));
    // The member differs from the disk file in length and value, 4096 bytes of 5 against 1024 of
    // 9, so side 64 can only come from the archive. Its upper-case name must also match the
    // lower-case one that is loaded.
    const std::string pod = podwriter::buildPod2({{"ART\\ARCH.RAW", std::string(4096, '\5'), 0}});
    writeFile("t.pod", std::vector<uint8_t>(pod.begin(), pod.end()));
    addGetFileInfoHook(podFileInfoHook);
    addGetFileInfoHook(getDiskFileInfo);
    gPod->mountPod("t.pod");
    CTextureCache cache(2);
    const int32_t slot = cache.load("arch.raw");
    // Dismounted before the checks, so the pixels have to be the cache's own and not depend on the
    // mounted archive.
    gPod->dismountAll();
    EXPECT_EQ(cache.side[slot], 64);
    EXPECT_EQ(cache.pixels[slot][4095], 5);
}

TEST_F(TextureCacheTest, CurrentTextureStateAndColourTables) {
    CMappedScreen screen(8, 8, 32);
    std::vector<uint8_t> palette(768);
    // Palette entry 4 starts at byte 12; its three bytes are expected as 0x102030 in the 32-bit
    // colour table.
    palette[3 * 4] = 0x10, palette[3 * 4 + 1] = 0x20, palette[3 * 4 + 2] = 0x30;
    writeFile("art/p.raw", bytes(65536, 4));
    writeFile("art/p.act", palette);
    writeFile("art/q.raw", bytes(262144, 4));
    allocTextureCache();
    struct SCase {
        const char* name;
        int32_t side, uShift, vShift;
        uint32_t uMask, vMask;
    };
    // A whole texture spans 1 << 24 in u and v whatever its side. For side 256, u >> 16 is the
    // column and v >> 8, masked with 0xFF00, is the row times 256. For side 512 the column is u >>
    // 15, and the row, v >> 15, times 512 becomes v >> 6 masked with 511 << 9 = 0x3FE00.
    const SCase cases[] = {{"p.raw", 256, 16, 8, 255, 0xFF00}, {"q.raw", 512, 15, 6, 511, 0x3FE00}};
    for (const SCase& c : cases) {
        STextureRef r = reference(c.name);
        selectTexture72(words(r));
        EXPECT_EQ(gCurrentTextureSide, c.side);
        EXPECT_EQ(gTextureUShift, c.uShift);
        EXPECT_EQ(gTextureVShift, c.vShift);
        EXPECT_EQ(gTextureUMask, c.uMask);
        EXPECT_EQ(gTextureVMask, c.vMask);
        EXPECT_EQ(gCurrentOpacity, nullptr);
    }
    // The loop ended on q.raw, so p.raw is made current again; its rewritten hint then gives the
    // slot whose palette is compared.
    STextureRef p = reference("p.raw");
    selectTexture72(words(p));
    EXPECT_EQ(gTextureColors32[4], 0x102030u);
    EXPECT_EQ(gCurrentTexturePalette, gTextureCache->palette[p.hint]);
    // With side 256, (3 << 16) >> 16 = 3 and (2 << 16) >> 8 = 512, so the offset is 515: column 3
    // of row 2.
    EXPECT_EQ(texelOffset(3 << 16, 2 << 16), 3u + 2u * 256u);
    // Clearing the cache leaves the built-in empty texture current (no dangling pixels).
    flushTextureCache();
    EXPECT_EQ(gCurrentTextureSlot, -1);
    EXPECT_EQ(gCurrentTextureSide, 32);
    EXPECT_EQ(gCurrentTexels[1023], 0);
}

} // namespace
