// bitmapfile_replay_test.cpp - replays corpora of damaged .pbm, .pbg, edge list and font
// description files through their readers. Each input runs in a child process of its own and
// must either load (and then draw and measure without fault) or stop through the fatal report
// (exit code 1), never crash and never trip a sanitizer.
#include "tests/ui/ui_testutil.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "raster/screen.h"
#include "tests/support/replaychild.h"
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
    const uint32_t values[] = {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x10000, 3};
    for (size_t at : fields) {
        for (uint32_t v : values) {
            std::string s = good;
            for (int i = 0; i < 4 && at + size_t(i) < s.size(); ++i)
                s[at + size_t(i)] = char(v >> (8 * i));
            inputs.push_back(s);
        }
    }
    std::mt19937 rng(seed);
    for (int i = 0; i < 50; ++i) {
        std::string s = good;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !s.empty(); ++e) {
            const size_t at = rng() % s.size();
            switch (rng() % 4) {
            case 0: s[at] = char(rng()); break;
            case 1: s[at] = char(s[at] ^ (1 << (rng() % 8))); break;
            case 2: s.erase(at, 1 + rng() % 8); break;
            case 3: s.resize(at); break;
            }
        }
        inputs.push_back(s);
    }
    return inputs;
}

std::string goodPbm(int seed) {
    Bytes image(size_t(23) * 11, 0);
    for (size_t i = 0; i < image.size(); ++i)
        if ((i * 7 + size_t(seed)) % 5 != 0) image[i] = uint8_t(1 + i % 200);
    CPackedBitmap b;
    b.load(image.data(), 23, 11, 0, 0);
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
    int loaded = 0, stopped = 0;
    const std::vector<std::string> inputs =
        mutate(good, {4, 8, 20, 24, 28, 32, 28 + 4 * 11, 28 + 4 * 12, 28 + 4 * 12 + 2}, 7);
    for (size_t i = 0; i < inputs.size(); ++i) {
        testhome::writeFile("art/case.pbm", inputs[i]);
        const int code = replaychild::run(
            [] {
                CPackedBitmap b;
                b.loadPBM("case.pbm", 0);
                exercise(b);
            },
            "pbm input " + std::to_string(i));
        (code == 0 ? loaded : stopped)++;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(stopped, 20);
}

TEST(BitmapFileReplay, DamagedPbgFiles) {
    std::string good = std::string("PBG\x1A\x03\0\0\0", 8);
    for (int i = 0; i < 3; ++i) good += goodPbm(i);
    const size_t second = 8 + goodPbm(0).size();
    int loaded = 0, stopped = 0;
    const std::vector<std::string> inputs =
        mutate(good, {4, 8 + 4, 8 + 28, second + 8, second + 60}, 11);
    for (size_t i = 0; i < inputs.size(); ++i) {
        testhome::writeFile("art/case.pbg", inputs[i]);
        const int code = replaychild::run(
            [] {
                CPackedBitmapSet set;
                set.loadPBG("case.pbg", 0, 2, 0);
                for (int f = 0; f < set.count; ++f) exercise(set.frames[f]);
                set.loadPBG("case.pbg", 0, 1, 1);
            },
            "pbg input " + std::to_string(i));
        (code == 0 ? loaded : stopped)++;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(stopped, 20);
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
    int loaded = 0, stopped = 0;
    const std::vector<std::string> inputs = mutate(good, {0, 4, 8, 32, 36}, 13);
    for (size_t i = 0; i < inputs.size(); ++i) {
        testhome::writeFile("art/case.edg", inputs[i]);
        const int code = replaychild::run(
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
            "edge input " + std::to_string(i));
        (code == 0 ? loaded : stopped)++;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(stopped, 10);
}

TEST(BitmapFileReplay, DamagedFontDescriptions) {
    uitest::writeFont("desc.raw", uitest::blendedTestFont());
    const std::string good = "Bitmap\ndesc.raw\nSize\n180,90\nRange\n32,255\nBackground\n0\n"
                             "Space\n6\nShadow\n3,2\n";
    int loaded = 0, stopped = 0;
    std::vector<std::string> inputs = mutate(good, {}, 17);
    inputs.push_back(
        "Bitmap\ndesc.raw\nSize\n-5,90\nRange\n32,255\nBackground\n0\nSpace\n6\nShadow\n3,2\n");
    inputs.push_back("Bitmap\ndesc.raw\nSize\n180,90000000\nRange\n32,"
                     "255\nBackground\n0\nSpace\n6\nShadow\n3,2\n");
    inputs.push_back("Bitmap\n../../etc/"
                     "passwd\nSize\n1,1\nRange\n32,255\nBackground\n0\nSpace\n6\nShadow\n3,2\n");
    inputs.push_back(
        "Bitmap\ndesc.raw\nSize\n180,90\nRange\n300,255\nBackground\n0\nSpace\n6\nShadow\n3,2\n");
    for (size_t i = 0; i < inputs.size(); ++i) {
        testhome::writeFile("art/case.txt", inputs[i]);
        const int code = replaychild::run(
            [] {
                uitest::CScreen screen(64, 32, 32);
                CBitFont font;
                font.loadDescription("case.txt");
                font.drawText("Abc\nxyz", 1, 1, -1, 2);
                (void)font.getTextWidth("Abc");
            },
            "description input " + std::to_string(i));
        (code == 0 ? loaded : stopped)++;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(stopped, 10);
}

} // namespace
