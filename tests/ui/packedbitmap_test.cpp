// packedbitmap_test.cpp - packed bitmaps and bitmap sets: packing and record sizes, pixels,
// .pbm save and load round trips, damaged files refused with their messages, .pbg steps, joined
// .raw files, sequences, freed pixels reloaded, clipped drawing and copies.
#include "tests/ui/ui_testutil.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster/screen.h"
#include "raster/texturecolors.h"
#include "ui/bitmaputil.h"
#include "ui/packedbitmap.h"
#include "ui/packedbitmapset.h"

namespace {

using testing::HasSubstr;
using uitest::Bytes;
using uitest::CScreen;

// A w x h image: a filled ellipse-like blob of varying indices on transparent 0, with holes.
Bytes blob(int w, int h, int seed) {
    Bytes pixels(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Doubled coordinates keep the centre in whole numbers for even and odd sizes. The
            // test below is the ellipse equation multiplied through by w * w * h * h, so it needs
            // no division. At pixel (0, 0) both terms reach that limit, which leaves the corner
            // transparent.
            const int dx = 2 * x - w, dy = 2 * y - h;
            // Each seventh diagonal is left out, so a row can hold several runs and the packer has
            // to handle gaps inside the shape.
            if (dx * dx * h * h + dy * dy * w * w < w * w * h * h && (x + y + seed) % 7 != 0)
                pixels[size_t(y) * size_t(w) + size_t(x)] =
                    uint8_t(1 + (x * 3 + y * 5 + seed) % 250);
        }
    return pixels;
}

// Every pixel of the bitmap equals the image's (transparent 0 read back as -1).
void expectPixels(const CPackedBitmap& b, const Bytes& image, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = image[size_t(y) * size_t(w) + size_t(x)];
            // A fatal assertion leaves only this helper, not the calling test; it stops after the
            // first wrong pixel instead of reporting hundreds.
            ASSERT_EQ(b.getPixel(x, y), v == 0 ? -1 : v) << x << "," << y;
        }
}

std::string pbmBytes(const CPackedBitmap& b) {
    // Each call overwrites the same probe file. Saving takes the path with its folder, while the
    // loaders below are given the bare file name.
    const std::string path = "art/probe.pbm";
    uitest::makeArtFolder(); // an earlier test may have emptied the program folder
    b.savePBM(path.c_str());
    const Bytes bytes = testhome::readBytes(path);
    // Building the string from iterators keeps the zero bytes that a C string would end at.
    return std::string(bytes.begin(), bytes.end());
}

void put32(std::string& s, size_t at, uint32_t v) {
    // Stores the value low byte first, whatever the host's byte order. The string is not grown, so
    // at + 4 must not exceed its size. For example, uint32_t(-6) is stored as FA FF FF FF.
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
}

void writeString(const std::string& relative, const std::string& bytes) {
    testhome::writeFile(relative, Bytes(bytes.begin(), bytes.end()));
}

TEST(PackedBitmap, FullyTransparentImagePacksToNothing) {
    // Every pixel has index 7, and 7 is also passed as the transparent index, so no run is left to
    // store. The final 0 in the load call is the stride and stands for rows as long as the width.
    const Bytes empty(12 * 5, 7);
    CPackedBitmap b;
    b.load(empty.data(), 12, 5, 7, 0);
    EXPECT_EQ(b.rowOffsets[5], 0u);
    for (int r = 0; r <= 5; ++r) EXPECT_EQ(b.rowOffsets[r], 0u);
    // The loops go one past each edge on purpose: coordinates outside the bitmap read as
    // transparent too.
    for (int y = -1; y <= 5; ++y)
        for (int x = -1; x <= 12; ++x) EXPECT_EQ(b.getPixel(x, y), -1);
    // Five rows need six offsets, because the last one marks the end of the data. With no run
    // data, the memory is those 24 bytes alone.
    EXPECT_EQ(b.getMemorySize(), 4u * 6u);
}

TEST(PackedBitmap, RunRecordsArePaddedToFourBytes) {
    // Row 0: one run of 5; row 1: one run of 4; row 2: two runs of 1 (stride 10, width 9).
    const uint8_t image[] = {1, 2, 3, 4, 5, 0, 0, 0, 0, 9,
                             0, 0, 6, 7, 8, 9, 0, 0, 0, 9,
                             4, 0, 0, 0, 0, 0, 0, 0, 5, 9};
    CPackedBitmap b;
    // The stride of 10 skips the last byte of each source row. Those bytes are 9, not 0, so they
    // would show up as opaque pixels if the width were taken from the stride.
    b.load(image, 9, 3, 0, 10);
    // A run takes four bytes ahead of its pixels and is then rounded up to a multiple of four: 4 +
    // 5 = 9 becomes 12, and 4 + 4 = 8 stays 8. In the last row each one-pixel run takes 4 + 1 = 5,
    // rounded to 8, which makes 16.
    EXPECT_EQ(b.rowOffsets[1] - b.rowOffsets[0], 12u);
    EXPECT_EQ(b.rowOffsets[2] - b.rowOffsets[1], 8u);
    EXPECT_EQ(b.rowOffsets[3] - b.rowOffsets[2], 16u);
    // Checks both sides of a run's end: column 4 holds its last pixel, and column 5 must not read
    // the padding.
    EXPECT_EQ(b.getPixel(4, 0), 5);
    EXPECT_EQ(b.getPixel(5, 0), -1);
    EXPECT_EQ(b.getPixel(2, 1), 6);
    EXPECT_EQ(b.getPixel(8, 2), 5);
    EXPECT_EQ(b.getPixel(9, 2), -1);   // the stride's tenth column is not part of the bitmap
    // Four offsets for three rows, plus 12 + 8 + 16 = 36 bytes of run data.
    EXPECT_EQ(b.getMemorySize(), 4u * 4u + 36u);
    EXPECT_TRUE(b.runsValid());
}

TEST(PackedBitmap, SaveThenLoadGivesTheSameBitmap) {
    const Bytes image = blob(37, 23, 3);
    CPackedBitmap b;
    b.load(image.data(), 37, 23, 0, 0);
    uitest::makeArtFolder();
    b.savePBM("art/blob.pbm");
    // A finished save must leave no temporary file beside the result.
    EXPECT_FALSE(testhome::exists("art/blob.pbm.tmp"));
    CPackedBitmap c;
    c.loadPBM("blob.pbm", 0);
    EXPECT_STREQ(c.name, "blob.pbm");
    ASSERT_EQ(c.width, 37);
    ASSERT_EQ(c.height, 23);
    // 23 rows have 24 offsets, and the last, rowOffsets[23], is the size of the run data compared
    // next. Equal offsets must be established first, or that size would not describe both bitmaps.
    EXPECT_EQ(std::memcmp(c.rowOffsets, b.rowOffsets, 24 * 4), 0);
    EXPECT_EQ(std::memcmp(c.runData, b.runData, b.rowOffsets[23]), 0);
    expectPixels(c, image, 37, 23);
    // The saved file is the format byte for byte: header, offsets, data.
    const std::string bytes = pbmBytes(c);
    // The bytes come from saving the loaded copy, so this covers a second save as well. The size
    // is 28 header bytes, 96 bytes of offsets and the run data.
    ASSERT_EQ(bytes.size(), 28u + 4u * 24u + b.rowOffsets[23]);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PBM\x1A"));
    uint32_t right = 0;
    std::memcpy(&right, bytes.data() + 20, 4);
    // The right edge at byte 20 is inclusive, hence 36 for a width of 37.
    EXPECT_EQ(right, 36u);
}

TEST(PackedBitmap, SaveFailuresStopAndKeepTheOldFile) {
    const Bytes image = blob(8, 8, 1);
    CPackedBitmap b;
    b.load(image.data(), 8, 8, 0, 0);
    uitest::makeArtFolder();
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run.
    // Changes to memory are lost with the child, but changes on disk remain.
    EXPECT_EXIT(b.savePBM("no-such-folder/deeper/x.pbm"), testing::ExitedWithCode(1),
                HasSubstr("Unable to create PBM file no-such-folder/deeper/x.pbm"));
    // A bitmap that was never loaded has nothing to write, so saving it must fail.
    CPackedBitmap empty;
    EXPECT_EXIT(empty.savePBM("art/empty.pbm"), testing::ExitedWithCode(1),
                HasSubstr("Error writing PBM"));
    // Looks at the disk after the child has ended: the failed save must not leave a partial file
    // under the final name.
    EXPECT_FALSE(testhome::exists("art/empty.pbm"));
}

TEST(PackedBitmap, NamesLongerThanTheFieldAreRefused) {
    CPackedBitmap b;
    // This name has 19 characters and is accepted; the refused one below has 21.
    b.setName("nineteen-chars-.pbm");
    EXPECT_STREQ(b.name, "nineteen-chars-.pbm");
    EXPECT_EXIT(b.setName("twenty-characters.pbm"), testing::ExitedWithCode(1),
                HasSubstr("Bitmap name too long (twenty-characters.pbm)"));
}

TEST(PackedBitmap, DamagedPbmFilesAreRefused) {
    const Bytes image = blob(16, 6, 2);
    CPackedBitmap b;
    b.load(image.data(), 16, 6, 0, 0);
    const std::string good = pbmBytes(b);
    // Run data begins after the 28 header bytes and the seven offsets of six rows, at byte 56.
    const size_t data = 28 + 4 * 7;
    struct SCase {
        const char* what;
        std::string bytes;
        const char* message;
    };
    std::vector<SCase> cases;
    // Each case edits its own copy of the good file, so damage does not add up from one case to
    // the next.
    auto damaged = [&](const char* what, auto edit, const char* message) {
        std::string s = good;
        edit(s);
        cases.push_back({what, s, message});
    };
    // Two kinds of failure are told apart: contents that contradict the format, and a file that
    // ends before the bytes it promises.
    const char* corrupt = "Corrupt data detected reading PBM.";
    const char* io = "IO error reading PBM (possibly corrupt file).";
    damaged("magic", [](std::string& s) { s[3] = 0; }, corrupt);
    damaged("zero width", [](std::string& s) { put32(s, 4, 0); }, corrupt);
    damaged("negative height", [](std::string& s) { put32(s, 8, uint32_t(-6)); }, corrupt);
    // The edges must agree with the size. For 16 x 6 the left is 0, the right 15 and the bottom 5,
    // so the 1, 16 and 4 written here and in the next two cases each break one of them.
    damaged("left", [](std::string& s) { put32(s, 12, 1); }, corrupt);
    damaged("right", [](std::string& s) { put32(s, 20, 16); }, corrupt);
    damaged("bottom", [](std::string& s) { put32(s, 24, 4); }, corrupt);
    damaged(
        "decreasing offsets",
        [](std::string& s) {
            // Entry 3 becomes 0 while entry 2 becomes 40, so row 2 would end before it starts.
            put32(s, 28 + 4 * 3, 0);
            put32(s, 28 + 4 * 2, 40);
        },
        corrupt);
    damaged("run past the width", [&](std::string& s) { s[data] = 15; }, corrupt);
    // The first run's length sits two bytes into its record. A length of 100 exceeds the width of
    // 16.
    damaged("run longer than its row", [&](std::string& s) { s[data + 2] = 100; }, corrupt);
    damaged(
        "huge height",
        [](std::string& s) {
            // The bottom edge is changed along with the height to stay height - 1. The header is
            // then consistent, and the load has to fail because the file cannot hold that many
            // offsets.
            put32(s, 8, 0x7FFFFFF0);
            put32(s, 24, 0x7FFFFFEF);
        },
        io);
    // The last offset is also the size of the run data. A huge value keeps the offsets in rising
    // order, so the refusal is for missing bytes, not for corrupt contents.
    damaged("huge data size", [](std::string& s) { put32(s, 28 + 4 * 6, 0xFFFFFF00); }, io);
    damaged("short header", [](std::string& s) { s.resize(20); }, io);
    // 40 bytes hold the whole header but only three of the seven offsets.
    damaged("short offsets", [](std::string& s) { s.resize(40); }, io);
    damaged("short data", [&](std::string& s) { s.resize(s.size() - 1); }, io);
    for (const SCase& c : cases) {
        // The parent writes the file before the child process starts, so the child's load finds
        // this case's bytes.
        writeString("art/bad.pbm", c.bytes);
        EXPECT_EXIT(
            {
                CPackedBitmap x;
                x.loadPBM("bad.pbm", 0);
            },
            testing::ExitedWithCode(1), HasSubstr(c.message))
            << c.what;
    }
    EXPECT_EXIT(
        {
            CPackedBitmap x;
            x.loadPBM("missing.pbm", 0);
        },
        testing::ExitedWithCode(1), HasSubstr("Unable to open PBM file missing.pbm"));
}

// A .pbg of `records` PBM records, record i an 8 x 4 bitmap whose pixel (0, 0) is i + 1.
std::string pbgFile(int records) {
    // The header is the four magic bytes and a 32-bit record count, for which four zero bytes are
    // reserved and then filled in.
    std::string out = std::string("PBG\x1A") + std::string(4, '\0');
    put32(out, 4, uint32_t(records));
    for (int i = 0; i < records; ++i) {
        Bytes image(32, 0);
        image[0] = uint8_t(i + 1);
        // Row 1 gets a run of 1 to 5 pixels. Runs of up to four pixels take 8 bytes but five take
        // 12, so records 4 and 9 are longer than the others and a reader cannot find a record by
        // multiplying a fixed size.
        for (int k = 0; k <= i % 5; ++k) image[size_t(9 + k)] = 200;
        CPackedBitmap b;
        b.load(image.data(), 8, 4, 0, 0);
        out += pbmBytes(b);
    }
    return out;
}

TEST(PackedBitmapSet, PbgWithAStepKeepsEveryStepthRecord) {
    writeString("art/anim.pbg", pbgFile(10));
    CPackedBitmapSet set;
    // Ten records with a step of 3 give 10 / 3 = 3 frames, taken from records 0, 3 and 6, whose
    // first pixels are 1, 4 and 7. Record 9 is not kept, although it is also a multiple of the
    // step.
    set.loadPBG("anim.pbg", 0, 3, 0);
    ASSERT_EQ(set.count, 3);
    EXPECT_EQ(set.frames[0].getPixel(0, 0), 1);
    EXPECT_EQ(set.frames[1].getPixel(0, 0), 4);
    EXPECT_EQ(set.frames[2].getPixel(0, 0), 7);
    EXPECT_STREQ(set.name, "anim.pbg");
    EXPECT_STREQ(set.frames[2].name, "anim.pbg");
    EXPECT_EQ(set.commonWidth, 8);
    EXPECT_EQ(set.commonHeight, 4);
    EXPECT_EQ(set.step, 3);

    // Loading into a set already in use replaces its earlier frames, so the count goes from 3 to
    // 10.
    set.loadPBG("anim.pbg", 0, 1, 1);   // headers only: offsets, no pixels
    ASSERT_EQ(set.count, 10);
    EXPECT_EQ(set.frames[4].runData, nullptr);
    // A frame without pixels can still be queried and reads as transparent.
    EXPECT_EQ(set.frames[4].getPixel(0, 0), -1);
    set.ensureFrame(4);                 // reloads the whole .pbg, remapped
    uint8_t map[256];
    buildACTMap("anim.pbg", map);
    // Record 4 was written with index 5 at this pixel, so the remapped reload must give entry 5 of
    // the map.
    EXPECT_EQ(set.frames[4].getPixel(0, 0), map[5]);
    EXPECT_EQ(set.getMemorySize(),
              [&] {
                  // The set counts its frame objects as well as the memory each frame reports. The
                  // sum is taken after the reload, so it includes the pixels that came back.
                  uint32_t n = uint32_t(set.count) * uint32_t(sizeof(CPackedBitmap));
                  for (int i = 0; i < set.count; ++i) n += set.frames[i].getMemorySize();
                  return n;
              }());
}

TEST(PackedBitmapSet, DamagedPbgFilesAreRefused) {
    const std::string good = pbgFile(3);
    struct SCase {
        const char* what;
        std::string bytes;
        const char* message;
    };
    std::string badMagic = good, zero = good, tooMany = good, negative = good;
    badMagic[2] = 'X';
    put32(zero, 4, 0);
    // Three records cannot satisfy this count, and the refusal must come from the count itself,
    // not from running out of data while reading records.
    put32(tooMany, 4, 4000000);
    put32(negative, 4, uint32_t(-2));
    std::string badRecord = good;
    // The first record starts after the 8-byte set header, and its right edge is 20 bytes in. An
    // 8-pixel width requires 7 there. The error text is the PBM one, because the record itself is
    // at fault.
    badRecord[8 + 20] = 99;   // the first record's right field
    const SCase cases[] = {
        {"magic", badMagic, "Corrupt data detected reading PBG."},
        {"count 0", zero, "Corrupt data detected reading PBG."},
        {"count beyond the file", tooMany, "Corrupt data detected reading PBG."},
        {"negative count", negative, "Corrupt data detected reading PBG."},
        {"short header", good.substr(0, 6), "IO error reading PBG (possibly corrupt file)."},
        {"short record", good.substr(0, good.size() - 3),
         "IO error reading PBM (possibly corrupt file)."},
        {"bad record", badRecord, "Corrupt data detected reading PBM."},
    };
    for (const SCase& c : cases) {
        writeString("art/bad.pbg", c.bytes);
        EXPECT_EXIT(
            {
                CPackedBitmapSet set;
                set.loadPBG("bad.pbg", 0, 1, 0);
            },
            testing::ExitedWithCode(1), HasSubstr(c.message))
            << c.what;
    }
    EXPECT_EXIT(
        {
            CPackedBitmapSet set;
            set.loadPBG("nothing.pbg", 0, 1, 0);
        },
        testing::ExitedWithCode(1), HasSubstr("Unable to open PBG file nothing.pbg"));
}

TEST(PackedBitmapSet, JoinedRawIsCutIntoFramesAndReloadedAfterFreeing) {
    // The quick map is overwritten further down, and it is shared state that later tests would
    // otherwise see changed.
    screentest::restoreScreenAfterThisTest();
    Bytes joined;
    for (int f = 0; f < 3; ++f) {
        // A different seed for each frame makes a wrong cut or a swapped frame visible in the
        // pixels.
        const Bytes frame = blob(64, 48, f);
        joined.insert(joined.end(), frame.begin(), frame.end());
    }
    testhome::writeFile("art/strip.raw", joined);
    CPackedBitmapSet set;
    // The frame count comes from the file size: 9216 bytes / (64 * 48) = 3.
    set.loadJoinedRAW("strip.raw", 64, 48, 0, 0);
    ASSERT_EQ(set.count, 3);
    EXPECT_EQ(set.commonWidth, 64);
    for (int f = 0; f < 3; ++f) expectPixels(set.frames[f], blob(64, 48, f), 64, 48);

    // Freed pixels come back for the frame asked for.
    for (int f = 0; f < 3; ++f) set.frames[f].freePixels();
    testhome::writeFile("art/strip.act", uitest::greyPalette());
    // The map is indexed by 15-bit colours with five bits per channel, red on top. Each entry is
    // the red part times 8, which makes the expected result easy to work out.
    for (int i = 0; i < 32768; ++i) gScreen.quickMap[i] = uint8_t(((i >> 10) & 31) * 8);   // red
    set.ensureFrame(1);
    // Only the requested frame is read back; frame 0 stays freed, unlike with a .pbg, which is
    // reloaded whole.
    EXPECT_EQ(set.frames[0].runData, nullptr);
    ASSERT_NE(set.frames[1].runData, nullptr);
    // Remapped through the grey .act and the quick map: index v becomes (v / 8) * 8.
    const Bytes frame1 = blob(64, 48, 1);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const int v = frame1[size_t(y) * 64 + size_t(x)];
            // Index 100 becomes 12 * 8 = 96. An index below 8 becomes 0 and must still read as
            // opaque: pixel (40, 26) has index 2 and gives 0, not -1. Transparency is therefore
            // decided before the remapping.
            ASSERT_EQ(set.frames[1].getPixel(x, y), v == 0 ? -1 : (v / 8) * 8);
        }

    // One extra byte makes 9217, which no longer divides into whole frames.
    joined.push_back(0);
    testhome::writeFile("art/strip.raw", joined);
    EXPECT_EXIT(
        {
            CPackedBitmapSet bad;
            bad.loadJoinedRAW("strip.raw", 64, 48, 0, 0);
        },
        testing::ExitedWithCode(1),
        HasSubstr("Size of strip.raw is 9217, must be a multiple of frame size 64x48 in "
                  "CPackedBitmapSet::loadJoinedRAW"));
}

TEST(PackedBitmapSet, SequencesLoadNumberedFiles) {
    for (int k = 2; k <= 4; ++k) {
        // The widths are 12, 13 and 14, so the three files have no common width.
        const Bytes image = blob(10 + k, 6, k);
        testhome::writeFile("art/seq" + std::to_string(k) + ".raw", image);
        CPackedBitmap b;
        b.load(image.data(), 10 + k, 6, 0, 0);
        b.savePBM(("art/seq" + std::to_string(k) + ".pbm").c_str());
    }
    CPackedBitmapSet set;
    // Both ends of the number range are included: 2 to 4 gives three frames, and frame 1 comes
    // from file 3.
    set.loadPBMSequence("seq%d.pbm", 2, 4, 0);
    ASSERT_EQ(set.count, 3);
    EXPECT_EQ(set.commonWidth, 0);   // the sizes differ
    EXPECT_STREQ(set.frames[2].name, "seq4.pbm");
    expectPixels(set.frames[1], blob(13, 6, 3), 13, 6);
    // Raw files carry no size, so it is passed in. Only file 2 is 12 x 6, hence a range of one.
    set.loadRAWSequence("seq%d.raw", 12, 6, 2, 2, 0, 0);
    ASSERT_EQ(set.count, 1);
    EXPECT_EQ(set.commonWidth, 12);
    expectPixels(set.frames[0], blob(12, 6, 2), 12, 6);
    set.frames[0].freePixels();
    set.reload(0, -1);               // an unnamed set reloads each frame by its own name
    expectPixels(set.frames[0], blob(12, 6, 2), 12, 6);
}

TEST(PackedBitmap, ClippedDrawingCutsToTheRectangleAndTheWindow) {
    Bytes image(200);
    // The indices run from 1 to 29, so the bitmap has no transparent pixels. The drawn bounds then
    // depend on clipping alone, and a 0 on the screen means untouched.
    for (int i = 0; i < 200; ++i) image[size_t(i)] = uint8_t(1 + (i % 20 + i / 20) % 200);
    CPackedBitmap b;
    b.load(image.data(), 20, 10, 0, 0);
    CScreen screen(60, 40, 8);
    struct SCase {
        const char* what;
        int x, y, l, t, r, bt;
        std::vector<int> bounds;   // of the drawn pixels, or -1s for none
    };
    // Rectangles and bounds include their right and bottom edges. In the last case the bitmap
    // covers x 45..64 and y 30..39, and the window ending at (54, 34) cuts it to 45..54 and
    // 30..34, although the rectangle would allow more.
    const SCase cases[] = {
        {"wholly left", 0, 5, 25, 0, 59, 39, {-1, -1, -1, -1}},
        {"only its first column", 10, 5, 0, 0, 10, 39, {10, 5, 10, 14}},
        {"cut to the rectangle", 10, 5, 12, 6, 25, 9, {12, 6, 25, 9}},
        {"straddles the window", 45, 30, 0, 0, 59, 39, {45, 30, 54, 34}},
    };
    for (const SCase& c : cases) {
        screen.fill(0);
        setWindow(0, 0, 54, 34);
        b.drawClipped(c.x, c.y, c.l, c.t, c.r, c.bt);
        // The window is widened to the whole screen again before the pixels are examined.
        setWindow(0, 0, 59, 39);
        EXPECT_EQ(screen.boundsNot(0), c.bounds) << c.what;
        // Whatever is drawn matches the image at its place.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                if (screen.pixel(x, y) != 0) {
                    ASSERT_EQ(int(screen.pixel(x, y)), b.getPixel(x - c.x, y - c.y)) << c.what;
                }
            }
    }
}

TEST(PackedBitmap, DrawAndCopyConvertThroughTheColourTables) {
    const Bytes image = blob(12, 8, 4);
    CPackedBitmap b;
    b.load(image.data(), 12, 8, 0, 0);
    for (int bits : {8, 16, 32}) {
        // Drawn at (3, 2), the 12 x 8 bitmap ends at (14, 9), inside the 20 x 12 screen, so no
        // clipping is involved.
        CScreen screen(20, 12, bits);
        b.draw(3, 2);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const int v = b.getPixel(x, y);
                const uint32_t expected = v < 0 ? 0
                                          : bits == 8  ? uint32_t(v)
                                          : bits == 16 ? gTextureColors16[v]
                                                       : gTextureColors32[v];
                ASSERT_EQ(screen.pixel(x + 3, y + 2), expected) << bits;
            }
        std::vector<uint8_t> buffer(size_t(20) * 12 * size_t(bits / 8), 0);
        // The pitch is in bytes, 20, 40 or 80 for the three depths, while the position is in
        // pixels.
        b.copyNoClipAt(buffer.data(), 20 * bits / 8, bits, 3, 2);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const int v = b.getPixel(x, y);
                // Starts at zero because only one, two or four bytes are copied in; the bytes left
                // over must not disturb the comparison.
                uint32_t got = 0;
                std::memcpy(&got,
                            buffer.data() + (size_t(y + 2) * 20 + size_t(x + 3)) * size_t(bits / 8),
                            size_t(bits / 8));
                const uint32_t expected = v < 0 ? 0
                                          : bits == 8  ? uint32_t(v)
                                          : bits == 16 ? gTextureColors16[v]
                                                       : gTextureColors32[v];
                ASSERT_EQ(got, expected) << bits;
            }
    }
    // The null destination is never reached: the unsupported depth has to stop the call first.
    EXPECT_EXIT(b.copyNoClip(nullptr, 0, 24), testing::ExitedWithCode(1),
                HasSubstr("CPackedBitmap::copyNoClip - invalid destBitsPerPixel: 24"));
}

TEST(PackedBitmap, ReloadByExtensionAndRemap) {
    screentest::restoreScreenAfterThisTest();
    const Bytes image = blob(9, 9, 5);
    testhome::writeFile("art/face.raw", image);
    testhome::writeFile("art/face.act", uitest::greyPalette());
    for (int i = 0; i < 32768; ++i) gScreen.quickMap[i] = uint8_t(255 - ((i >> 10) & 31));
    CPackedBitmap b("face.raw", 9, 9, 0, 1);
    // The centre pixel is opaque with index 1 + (12 + 20 + 5) % 250 = 38. Its grey has red part 38
    // / 8 = 4, so the quick map gives 255 - 4 = 251.
    EXPECT_EQ(b.getPixel(4, 4), image[4 * 9 + 4] == 0 ? -1 : 255 - image[4 * 9 + 4] / 8);
    uint8_t identity[256];
    for (int i = 0; i < 256; ++i) identity[i] = uint8_t(i);
    // Only the entry for the centre pixel's present index, 251, is changed; the other indices map
    // to themselves.
    identity[255 - image[4 * 9 + 4] / 8] = 1;
    b.remapPixels(identity);
    EXPECT_EQ(b.getPixel(4, 4), 1);
    // The reload must start from the file, dropping both the remapping done on loading and the
    // later one.
    b.reload(0);   // ".raw": the file's pixels again, not remapped
    expectPixels(b, image, 9, 9);
}

TEST(PackedBitmap, InvalidPackingSizesStop) {
    // The image is a single byte, so a bad size must be refused before any pixels are read.
    const uint8_t one = 1;
    EXPECT_EXIT(
        {
            CPackedBitmap b;
            b.load(&one, 0, 1, 0, 0);
        },
        testing::ExitedWithCode(1), HasSubstr("CPackedBitmap::load - invalid size 0x1"));
    EXPECT_EXIT(
        {
            CPackedBitmap b;
            b.load(&one, 70000, 1, 0, 1);
        },
        testing::ExitedWithCode(1), HasSubstr("CPackedBitmap::load - invalid size 70000x1"));
}

} // namespace
