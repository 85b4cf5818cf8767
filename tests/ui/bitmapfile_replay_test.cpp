// bitmapfile_replay_test.cpp - replays corpora of damaged .pbm, .pbg, edge list and font
// description files through their readers. Each input runs in this process, as the fuzz targets
// run theirs, and must either load (and then draw and measure without fault) or stop through the
// fatal report (which then ends only that input), never crash and never trip a sanitizer.
#include "tests/ui/ui_testutil.h"

#include <functional>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "raster/screen.h"
#include "tests/support/replay.h"
#include "ui/bitfont.h"
#include "ui/bitmaputil.h"
#include "ui/packedbitmap.h"
#include "ui/packedbitmapset.h"

namespace {

using uitest::Bytes;

// Hand-made damage at the interesting offsets, then seeded mutations.
std::vector<std::string> mutate(const std::string& good, const std::vector<size_t>& fields,
                                uint32_t seed) {
    std::vector<std::string> inputs = {"", good.substr(0, 3), good.substr(0, good.size() / 2)};
    const std::vector<std::string> damaged =
        replay::damagedCopies(good, fields, {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x10000, 3}, seed, 50);
    inputs.insert(inputs.end(), damaged.begin(), damaged.end());
    return inputs;
}

// Replays the inputs written to `path` through body; some must load and more than `stops` stop.
void replayCorpus(const std::string& what, const std::string& path,
                  const std::vector<std::string>& inputs, const std::function<void()>& body,
                  int stops) {
    const replay::SOutcomes outcomes = replay::replayFiles(what, path, inputs, body);
    EXPECT_GT(outcomes.finished, 0) << what;
    EXPECT_GT(outcomes.stopped, stops) << what;
}

std::string goodPbm(int seed) {
    Bytes image(size_t(23) * 11, 0);
    for (size_t i = 0; i < image.size(); ++i)
        if ((i * 7 + size_t(seed)) % 5 != 0) image[i] = uint8_t(1 + i % 200);
    CPackedBitmap b;
    b.load(image.data(), 23, 11, 0, 0);
    uitest::makeArtFolder(); // an earlier test may have emptied the program folder
    b.savePBM("art/good.pbm");
    return testhome::readFile("art/good.pbm");
}

// A loaded bitmap must draw and answer pixels without touching anything outside.
void exercise(const CPackedBitmap& b) {
    uitest::CScreen screen(64, 48, 32);
    b.drawClipped(-5, -3, 0, 0, 63, 47);
    b.drawClipped(50, 40, 0, 0, 63, 47);
    for (int y = -1; y <= b.height; ++y)
        for (int x = -1; x <= b.width; ++x) (void)b.getPixel(x, y);
    std::vector<uint8_t> copy(size_t(std::max(b.width, 1)) * size_t(std::max(b.height, 1)));
    b.copyNoClip(copy.data(), b.width, 8);
}

TEST(BitmapFileReplay, DamagedPbmFiles) {
    const std::string good = goodPbm(1);
    const std::vector<std::string> inputs =
        mutate(good, {4, 8, 20, 24, 28, 32, 28 + 4 * 11, 28 + 4 * 12, 28 + 4 * 12 + 2}, 7);
    replayCorpus(
        "pbm", "art/case.pbm", inputs,
        [] {
            CPackedBitmap b;
            b.loadPBM("case.pbm", 0);
            exercise(b);
        },
        20);
}

TEST(BitmapFileReplay, DamagedPbgFiles) {
    std::string good = std::string("PBG\x1A\x03\0\0\0", 8);
    for (int i = 0; i < 3; ++i) good += goodPbm(i);
    const size_t second = 8 + goodPbm(0).size();
    const std::vector<std::string> inputs =
        mutate(good, {4, 8 + 4, 8 + 28, second + 8, second + 60}, 11);
    replayCorpus(
        "pbg", "art/case.pbg", inputs,
        [] {
            CPackedBitmapSet set;
            set.loadPBG("case.pbg", 0, 2, 0);
            for (int f = 0; f < set.count; ++f) exercise(set.frames[f]);
            set.loadPBG("case.pbg", 0, 1, 1);
        },
        20);
}

TEST(BitmapFileReplay, DamagedEdgeListFiles) {
    std::string good;
    auto put32 = [&good](uint32_t v) {
        for (int i = 0; i < 4; ++i) good += char(v >> (8 * i));
    };
    put32(2);
    put32(3);
    for (int e = 0; e < 3; ++e) {
        put32(uint32_t(e) | uint32_t(e + 1) << 16);
        put32(uint32_t(e + 2) | uint32_t(e + 3) << 16);
    }
    put32(1);
    put32(0x00050004);
    put32(0x80070006);
    const std::vector<std::string> inputs = mutate(good, {0, 4, 8, 32, 36}, 13);
    replayCorpus(
        "edge list", "art/case.edg", inputs,
        [] {
            SEdgeList lists[2];
            readEdgeLists("case.edg", lists, 2);
            uitest::CScreen screen(32, 32, 32);
            Bytes pixels(16 * 16, 9);
            for (const SEdgeList& l : lists) {
                drawAAEdges(pixels.data(), l.edges, l.count, 3, 3, 16, 16);
                drawEdgeLines(l.edges, l.count, 0, 0);
            }
            writeEdgeLists("case.txt", lists, 2);
            for (SEdgeList& l : lists)
                if (l.edges) DEBUG_FREE(l.edges);
        },
        10);
}

TEST(BitmapFileReplay, DamagedFontDescriptions) {
    uitest::writeFont("desc.raw", uitest::blendedTestFont());
    const std::string good = "Bitmap\ndesc.raw\nSize\n180,90\nRange\n32,255\nBackground\n0\n"
                             "Space\n6\nShadow\n3,2\n";
    std::vector<std::string> inputs = mutate(good, {}, 17);
    inputs.push_back(
        "Bitmap\ndesc.raw\nSize\n-5,90\nRange\n32,255\nBackground\n0\nSpace\n6\nShadow\n3,2\n");
    inputs.push_back("Bitmap\ndesc.raw\nSize\n180,90000000\nRange\n32,"
                     "255\nBackground\n0\nSpace\n6\nShadow\n3,2\n");
    inputs.push_back("Bitmap\n../../etc/"
                     "passwd\nSize\n1,1\nRange\n32,255\nBackground\n0\nSpace\n6\nShadow\n3,2\n");
    inputs.push_back(
        "Bitmap\ndesc.raw\nSize\n180,90\nRange\n300,255\nBackground\n0\nSpace\n6\nShadow\n3,2\n");
    replayCorpus(
        "description", "art/case.txt", inputs,
        [] {
            uitest::CScreen screen(64, 32, 32);
            CBitFont font;
            font.loadDescription("case.txt");
            font.drawText("Abc\nxyz", 1, 1, -1, 2);
            (void)font.getTextWidth("Abc");
        },
        10);
}

} // namespace
