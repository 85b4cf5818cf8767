// bitmaputil_test.cpp - the cockpit bitmap utilities: raw bitmaps and palettes, rotations, span
// tables, edge tracing, the edge list files (binary read with its checks, text dump written
// exactly), antialiased lines and edges, blits through span tables, and scroll height tables.
#include "tests/ui/ui_testutil.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "raster/screen.h"
#include "raster/texturecolors.h"
#include "ui/bitmaputil.h"
#include "ui/drawsurface.h"

namespace {

using testing::HasSubstr;
using uitest::Bytes;
using uitest::CScreen;

Bytes range(int n, int from = 0) {
    Bytes b = Bytes(size_t(n));
    for (int i = 0; i < n; ++i) b[size_t(i)] = uint8_t(from + i);
    return b;
}

TEST(BitmapFiles, ReadTakesTheFirstBytesAndStopsOnShortOrMissingFiles) {
    testhome::writeFile("art/long.raw", range(20, 1));
    uint8_t* pixels = readBitmapFile("long.raw", nullptr, 6);
    EXPECT_EQ(Bytes(pixels, pixels + 6), range(6, 1));
    DEBUG_FREE(pixels);
    uint8_t buffer[4] = {};
    EXPECT_EQ(readBitmapFile("long.raw", buffer, 4), buffer);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EXIT(readBitmapFile("long.raw", nullptr, 21), testing::ExitedWithCode(1),
                HasSubstr("Unable to read bitmap file (long.raw)."));
    EXPECT_EXIT(readBitmapFile("gone.raw", nullptr, 1), testing::ExitedWithCode(1),
                HasSubstr("Unable to open bitmap file (gone.raw)."));
}

TEST(BitmapFiles, PalettesAndRemapping) {
    screentest::restoreScreenAfterThisTest();
    // The quick map sends each colour to its red component / 8; the ACT reverses the indices.
    for (int i = 0; i < 32768; ++i) gScreen.quickMap[i] = uint8_t((i >> 10) & 31);
    Bytes act(768);
    for (int i = 0; i < 256; ++i) act[size_t(i) * 3] = uint8_t(255 - i);
    testhome::writeFile("art/pic.act", act);
    testhome::writeFile("art/pic.raw", {0, 1, 8, 255, 0});
    uint8_t map[256];
    buildACTMap("pic.raw", map);
    EXPECT_EQ(map[0], 31);
    EXPECT_EQ(map[255], 0);
    uint8_t pixels[5] = {0, 1, 8, 255, 0};
    remapBitmapToScreen("pic.raw", pixels, 5, 0);   // transparent 0 stays 0
    EXPECT_EQ(Bytes(pixels, pixels + 5), (Bytes{0, 31, 30, 0, 0}));
    // A missing .ACT gives the default palette; a short one stops.
    uint8_t palette[768];
    std::memset(gScreen.defaultPalette, 7, sizeof gScreen.defaultPalette);
    readACTPalette("nopal.raw", palette);
    EXPECT_EQ(palette[100], 7);
    testhome::writeFile("art/short.act", Bytes(100, 1));
    EXPECT_EXIT(readACTPalette("short", palette), testing::ExitedWithCode(1),
                HasSubstr("Error reading short.ACT."));
}

TEST(BitmapFiles, RotationsMirrorsAndFlips) {
    // 3 x 2 file: rows {1 2 3} {4 5 6}; turned: 3 rows of 2: {4 1} {5 2} {6 3}.
    testhome::writeFile("art/rot.raw", {1, 2, 3, 4, 5, 6});
    uint8_t* turned = loadRotatedBitmap("rot.raw", nullptr, 3, 2, 0, 0);
    EXPECT_EQ(Bytes(turned, turned + 6), (Bytes{4, 1, 5, 2, 6, 3}));
    DEBUG_FREE(turned);

    uint8_t image[6] = {1, 2, 3, 4, 5, 6};
    rotateBitmap(image, 3, 2, 1);
    EXPECT_EQ(Bytes(image, image + 6), (Bytes{4, 1, 5, 2, 6, 3}));
    uint16_t wide[4] = {1, 2, 3, 4};   // 2 x 2 of two-byte pixels
    rotateBitmap(reinterpret_cast<uint8_t*>(wide), 2, 2, 2);
    EXPECT_EQ(std::vector<uint16_t>(wide, wide + 4), (std::vector<uint16_t>{3, 1, 4, 2}));

    uint8_t rows[6] = {1, 2, 3, 4, 5, 6};
    mirrorBitmapRows(rows, 3, 2, 1);
    EXPECT_EQ(Bytes(rows, rows + 6), (Bytes{3, 2, 1, 6, 5, 4}));
    flipBitmapRows(rows, 3, 2, 1);
    EXPECT_EQ(Bytes(rows, rows + 6), (Bytes{6, 5, 4, 3, 2, 1}));
}

TEST(Spans, RowsAreTracedIntoAtMostSixteenSpans) {
    // Row 0: spans [1..2] and [5..5]; row 1: open to the right edge.
    const uint8_t image[] = {0, 3, 3, 0, 0, 4, 0, 0,
                             0, 0, 0, 0, 0, 0, 9, 9};
    SSpanRow spans[2];
    traceSpans(image, "img", spans, 8, 2, 0);
    EXPECT_EQ(spans[0].count, 2);
    EXPECT_EQ(spans[0].start[0], 1);
    EXPECT_EQ(spans[0].length[0], 2);
    EXPECT_EQ(spans[0].start[1], 5);
    EXPECT_EQ(spans[0].length[1], 1);
    EXPECT_EQ(spans[1].count, 1);
    EXPECT_EQ(spans[1].length[0], 2);

    // 16 spans are accepted when the last reaches the right edge; 16 closed spans stop.
    Bytes sixteen;
    for (int i = 0; i < 16; ++i) sixteen.insert(sixteen.end(), {5, 0});
    sixteen.pop_back();   // the 16th span ends at the edge
    SSpanRow row;
    traceSpans(sixteen.data(), "edge", &row, int(sixteen.size()), 1, 0);
    EXPECT_EQ(row.count, 16);
    sixteen.push_back(0);
    EXPECT_EXIT(traceSpans(sixteen.data(), "closed", &row, int(sixteen.size()), 1, 0),
                testing::ExitedWithCode(1),
                HasSubstr("Too many spans: bitmap closed, spans 16, scanline 0"));
    EXPECT_EXIT(traceSpans(image, "img", spans, 8, 2, 256), testing::ExitedWithCode(1),
                HasSubstr("Invalid transparent color index: 256"));
}

TEST(Edges, TracingFollowsTheEndsOfTheSpans) {
    // A staircase widening to the left and right:
    //   row 0: columns 4..5
    //   row 1: columns 2..7
    const uint8_t image[] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0,
                             0, 0, 1, 1, 1, 1, 1, 1, 0, 0};
    SSpanRow spans[2];
    traceSpans(image, "stairs", spans, 10, 2, 0);
    int32_t count = 0;
    SEdge* edges = traceEdges(1, spans, nullptr, &count, 10, 2, 4, 4, 8);
    ASSERT_EQ(count, 2);
    // Left end: the row below starts further left: (4, 0) -> (2, 1), side 0.
    EXPECT_EQ(edges[0].x0, 4);
    EXPECT_EQ(edges[0].y0, 0);
    EXPECT_EQ(edges[0].x1, 2);
    EXPECT_EQ(edges[0].y1(), 1);
    EXPECT_EQ(edges[0].side(), 0);
    // Right end: the row below ends further right: (5, 0) -> (7, 1), side 0.
    EXPECT_EQ(edges[1].x0, 5);
    EXPECT_EQ(edges[1].x1, 7);
    EXPECT_EQ(edges[1].side(), 0);

    // The reverse staircase gives side-1 edges, limited by maxRun; appending keeps the old ones.
    const uint8_t narrowing[] = {0, 0, 1, 1, 1, 1, 1, 1, 0, 0,
                                 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    traceSpans(narrowing, "narrowing", spans, 10, 2, 0);
    edges = traceEdges(1, spans, edges, &count, 10, 2, 4, 4, 8);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(edges[2].x0, 2);
    EXPECT_EQ(edges[2].x1, 4);
    EXPECT_EQ(edges[2].y1(), 1);
    EXPECT_EQ(edges[2].side(), 1);
    EXPECT_EQ(edges[3].x0, 7);
    EXPECT_EQ(edges[3].x1, 5);
    EXPECT_EQ(edges[3].side(), 1);
    int32_t limited = 0;
    SEdge* none = traceEdges(1, spans, nullptr, &limited, 10, 2, 4, 4, 2);
    EXPECT_EQ(limited, 0);   // runs of 3 exceed maxRun 2
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(traceEdges(0, spans, edges, &count, 10, 2, 4, 4, 8), edges);
    EXPECT_EQ(count, 4);

    // Rotated a quarter turn for a bitmap of width 10: (x, y) -> (y, 9 - x), ends by y.
    // (4, 0) -> (0, 5) and (2, 1) -> (1, 7); edge 3, (7, 0) -> (5, 1), turns to (0, 2) -> (1, 4)
    // and edge 2, (2, 0) -> (4, 1), to (0, 7) -> (1, 5), whose ends are swapped.
    rotateEdges(edges, 4, 10);
    EXPECT_EQ(edges[0].x0, 0);
    EXPECT_EQ(edges[0].y0, 5);
    EXPECT_EQ(edges[0].x1, 1);
    EXPECT_EQ(edges[0].y1(), 7);
    EXPECT_EQ(edges[2].x0, 1);
    EXPECT_EQ(edges[2].y0, 5);
    EXPECT_EQ(edges[2].x1, 0);
    EXPECT_EQ(edges[2].y1(), 7);
    EXPECT_EQ(edges[2].side(), 1);
    DEBUG_FREE(edges);
}

TEST(Edges, TooManyEdgesStop) {
    // Rows of short spans over rows of long ones: every span end makes an edge.
    std::vector<SSpanRow> rows(80);
    for (int r = 0; r < 80; ++r) {
        rows[size_t(r)].count = 8;
        for (int k = 0; k < 8; ++k) {
            rows[size_t(r)].start[k] = k * 10 + (r % 2 ? 0 : 3);
            rows[size_t(r)].length[k] = r % 2 ? 8 : 2;
        }
    }
    EXPECT_EXIT(
        {
            int32_t n = 0;
            traceEdges(1, rows.data(), nullptr, &n, 100, 80, 9, 9, 9);
        },
        testing::ExitedWithCode(1), HasSubstr("Reached max trace edges: edges 512, scanline"));
}

std::string edgeFile(const std::vector<std::vector<std::vector<int>>>& lists) {
    std::string out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
    };
    auto put16 = [&out](uint32_t v) {
        out += char(v);
        out += char(v >> 8);
    };
    put32(uint32_t(lists.size()));
    for (const auto& list : lists) {
        put32(uint32_t(list.size()));
        for (const auto& e : list) {
            put16(uint32_t(e[0]));
            put16(uint32_t(e[1]));
            put16(uint32_t(e[2]));
            put16((uint32_t(e[3]) & 0x7FFF) | (e[4] ? 0x8000u : 0u));
        }
    }
    return out;
}

void writeString(const std::string& relative, const std::string& bytes) {
    testhome::writeFile(relative, Bytes(bytes.begin(), bytes.end()));
}

TEST(EdgeLists, ReadWriteAndTheExactDump) {
    writeString("art/two.edg", edgeFile({{{1, 2, 3, 4, 0}, {10, 20, 300, 400, 1}}, {}}));
    SEdgeList lists[2];
    readEdgeLists("two.edg", lists, 2);
    ASSERT_EQ(lists[0].count, 2);
    EXPECT_EQ(lists[1].count, 0);
    EXPECT_EQ(lists[0].edges[1].x1, 300);
    EXPECT_EQ(lists[0].edges[1].y1(), 400);
    EXPECT_EQ(lists[0].edges[1].side(), 1);
    writeEdgeLists("two.txt", lists, 2);
    EXPECT_EQ(testhome::readFile("art/two.txt"), "2\n2\n  1   2   3   4 0\n 10  20 300 400 1\n0\n");
    EXPECT_FALSE(testhome::exists("art/two.txt.tmp"));
    // Reading again frees the old edges first (the leak checker would see them otherwise).
    readEdgeLists("two.edg", lists, 2);
    SEdgeList one;
    writeString("art/one.edg", edgeFile({{{5, 6, 7, -2, 1}}}));
    readEdgeList("one.edg", &one);
    EXPECT_EQ(one.edges[0].y1(), -2);   // sign-extended from bit 14
    for (SEdgeList* l : {&lists[0], &lists[1], &one})
        if (l->edges) DEBUG_FREE(l->edges);
    EXPECT_EXIT(writeEdgeLists("x.txt", nullptr, 1), testing::ExitedWithCode(1),
                HasSubstr("Edge list array is empty!"));
    EXPECT_EXIT(writeEdgeLists("../x.txt", lists, 0), testing::ExitedWithCode(1),
                HasSubstr("Could not create output file (../x.txt)."));
}

TEST(EdgeLists, DamagedFilesStopWithTheirMessages) {
    const std::string good = edgeFile({{{1, 2, 3, 4, 0}}, {{5, 6, 7, 8, 1}}});
    std::string hugeCount = good;
    hugeCount[4] = char(0xFF), hugeCount[5] = char(0xFF), hugeCount[6] = char(0xFF),
    hugeCount[7] = 0x0F;
    std::string negative = good;
    negative[7] = char(0x80);
    struct SCase {
        std::string bytes;
        const char* message;
    };
    const SCase cases[] = {
        {edgeFile({{}, {}, {}}), "Invalid number of edge lists in file (bad.edg)."},
        {good.substr(0, 2), "Unable to read number of edge lists (bad.edg)."},
        {good.substr(0, 6), "Unable to read number of edges (bad.edg)."},
        {good.substr(0, 12), "Unable to read edge list (bad.edg)."},
        {hugeCount, "Unable to read edge list (bad.edg)."},
        {negative, "Unable to read edge list (bad.edg)."},
    };
    for (const SCase& c : cases) {
        writeString("art/bad.edg", c.bytes);
        EXPECT_EXIT(
            {
                SEdgeList lists[2];
                readEdgeLists("bad.edg", lists, 2);
            },
            testing::ExitedWithCode(1), HasSubstr(c.message));
    }
    EXPECT_EXIT(
        {
            SEdgeList lists[2];
            readEdgeLists("none.edg", lists, 2);
        },
        testing::ExitedWithCode(1), HasSubstr("Unable to open edge list file (none.edg)."));
}

TEST(EdgeLists, MarksAndPlainLines) {
    SEdge edges[2];
    setEdge(edges, 0, 1, 1, 3, 2, 0);
    setEdge(edges, 1, 0, 0, 4, 3, 1);
    Bytes buffer(5 * 4, 0);
    markEdgeEnds(buffer.data(), edges, 2, 5, 4);
    EXPECT_EQ(buffer[1 * 5 + 1], 251);
    EXPECT_EQ(buffer[2 * 5 + 3], 251);
    EXPECT_EQ(buffer[3 * 5 + 4], 251);
    EXPECT_EXIT(markEdgeEnds(buffer.data(), edges, 2, 4, 4), testing::ExitedWithCode(1),
                HasSubstr("Edge out of range: edge 1"));

    CScreen screen(20, 10, 8);
    setWindow(2, 2, 15, 7);
    drawEdgeLines(edges, 2, 10, 0);   // the second edge's ends are limited to the window
    setWindow(0, 0, 19, 9);
    EXPECT_TRUE(screen.is(11, 2, 251));
    EXPECT_TRUE(screen.is(14, 3, 251));
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{10, 2, 14, 3}));
}

TEST(Lines, WindowLineSolidCasesAndRejection) {
    for (int bits : {8, 16, 32}) {
        CScreen screen(40, 30, bits);
        drawWindowLine(0, 0, 10, 0, 5);
        EXPECT_EQ(screen.countNot(0), 11) << bits;
        for (int x = 0; x <= 10; ++x) EXPECT_TRUE(screen.is(x, 0, 5)) << bits;
        screen.fill(0);
        drawWindowLine(3, 9, 3, 2, 5);       // vertical, end points in either order
        EXPECT_EQ(screen.countNot(0), 8) << bits;
        screen.fill(0);
        drawWindowLine(0, 0, 6, 6, 5);       // exact diagonal
        EXPECT_EQ(screen.countNot(0), 7) << bits;
        screen.fill(0);
        setWindow(10, 0, 39, 29);
        drawWindowLine(0, 0, 8, 20, 5);      // wholly left of the window
        EXPECT_EQ(screen.countNot(0), 0) << bits;
        setWindow(0, 0, 39, 29);
    }
}

// A line whose two ends are one pixel draws that pixel and returns, in both line modes and
// through the draw surface's antialiased line, also on the window's edges.
TEST(Lines, LineFromAPixelToItselfIsOnePixel) {
    struct SCase {
        int x, y, mode;
    };
    const SCase cases[] = {{5, 5, 0}, {0, 0, 0}, {39, 29, 0}, {12, 7, 1}, {39, 0, 1}};
    for (int bits : {8, 16, 32}) {
        CScreen screen(40, 30, bits);
        for (const SCase& c : cases) {
            setLineNoReject(c.mode);
            screen.fill(0);
            drawWindowLine(c.x, c.y, c.x, c.y, 5);
            EXPECT_EQ(screen.countNot(0), 1) << bits << " " << c.x << "," << c.y;
            EXPECT_TRUE(screen.is(c.x, c.y, 5)) << bits << " " << c.x << "," << c.y;
        }
        setLineNoReject(0);
        screen.fill(0);
        CDrawSurface surface;
        surface.init(10, 10, 20, 10, nullptr);
        CDrawSurface::setColor(5);
        surface.drawAALine(3, 4, 3, 4);
        EXPECT_EQ(screen.countNot(0), 1) << bits;
        EXPECT_TRUE(screen.is(13, 14, 5)) << bits;
    }
}

TEST(Lines, AntialiasedLinesBlendBesideTheirPath) {
    {
        CScreen screen(40, 30, 8);
        drawWindowLine(1, 1, 20, 8, 5);   // at 8 bpp only the two end points
        EXPECT_EQ(screen.countNot(0), 2);
    }
    CScreen screen(40, 30, 32);
    drawWindowLine(1, 1, 21, 6, 250);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{1, 1, 21, 6}));
    EXPECT_TRUE(screen.is(1, 1, 250));
    EXPECT_TRUE(screen.is(21, 6, 250));
    // The two pixels of an inner column share the colour: their weights sum to 1.
    const uint32_t c = gScreen.colorTable32[250];
    for (int x = 2; x < 21; ++x) {
        uint32_t sum = 0;
        for (int y = 0; y < 30; ++y) sum += (screen.pixel(x, y) >> 16) & 0xFF;
        EXPECT_NEAR(double(sum), double((c >> 16) & 0xFF), 2.0) << x;
    }
    // A line from outside the window on one side to outside on another draws its inside
    // part, in either line mode.
    for (int mode : {0, 1}) {
        setWindow(10, 5, 29, 24);
        setLineNoReject(mode);
        screen.fill(0);
        drawWindowLine(0, 0, 39, 29, 250);
        const std::vector<int> box = screen.boundsNot(0);
        EXPECT_GE(box[0], 10);
        EXPECT_GE(box[1], 5);
        EXPECT_LE(box[2], 29);
        EXPECT_LE(box[3], 24);
        EXPECT_GT(screen.countNot(0), 15);
        EXPECT_EQ(getLineNoReject(), mode);
    }
    setLineNoReject(0);
    setWindow(0, 0, 39, 29);
}

TEST(Lines, BlendWeightsAreTheShareOfTheScreen) {
    CScreen screen(4, 4, 32);
    screen.setPixel(1, 1, 0x00C86432);
    gTextureColors32[9] = 0x00204060;
    blendPixelIndex(1, 1, 0.25f, 9);
    // channel = colour x 0.75 + screen x 0.25, truncated.
    const uint32_t r = uint32_t(0x20 * 0.75f + 0xC8 * 0.25f),
                   g = uint32_t(0x40 * 0.75f + 0x64 * 0.25f),
                   b = uint32_t(0x60 * 0.75f + 0x32 * 0.25f);
    EXPECT_EQ(screen.pixel(1, 1), r << 16 | g << 8 | b);
    setWindow(2, 2, 3, 3);
    blendPixelIndex(1, 1, 0.0f, 9);      // outside the window
    EXPECT_EQ(screen.pixel(1, 1), r << 16 | g << 8 | b);
    setWindow(0, 0, 3, 3);
}

TEST(Lines, AntialiasedEdgesBlendOnOneSide) {
    CScreen screen(30, 20, 32);
    drawAAEdge(2, 2, 22, 7, 100, 200, 0);   // x-major, side 0: blends on the walked rows only
    int count = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) count += screen.pixel(x, y) != 0;
    EXPECT_EQ(count, 19);   // one pixel per inner column, none at the ends
    screen.fill(0);
    drawAAEdge(2, 2, 12, 2, 100, 200, 1);   // horizontal: the pixels strictly between, solid
    EXPECT_EQ(screen.countNot(0), 9);
    EXPECT_EQ(screen.pixel(3, 2), gTextureColors32[100]);
    screen.fill(0);
    drawAAEdge(5, 9, 5, 2, 100, 200, 0);    // upwards: nothing
    EXPECT_EQ(screen.countNot(0), 0);
}

TEST(Blits, SpansAreDrawnAndCutToTheWindow) {
    const uint8_t image[] = {0, 3, 3, 0, 0, 4, 0, 0,
                             7, 7, 7, 7, 7, 7, 7, 7};
    SSpanRow spans[2];
    traceSpans(image, "img", spans, 8, 2, 0);
    for (int bits : {8, 16, 32}) {
        CScreen screen(20, 6, bits);
        drawSpanBitmap(image, spans, 4, 1, 8, 2);
        EXPECT_EQ(screen.countNot(0), 3 + 8) << bits;
        EXPECT_TRUE(screen.is(5, 1, 3));
        EXPECT_TRUE(screen.is(9, 1, 4));
        screen.fill(0);
        setWindow(6, 0, 9, 5);
        drawSpanBitmapAt(image, spans, 4, 1, 8, 2);
        setWindow(0, 0, 19, 5);
        EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{6, 1, 9, 2})) << bits;
        EXPECT_EQ(screen.countNot(0), 2 + 4) << bits;
        screen.fill(0);
        drawBitmapRowsClipped(image, -3, 3, 8, 2);
        EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{0, 3, 4, 4})) << bits;
    }
}

TEST(Blits, RowConvertersAndTheirChoice) {
    const uint8_t src[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 256; ++i) gTextureColors16[i] = uint16_t(i * 3);
    alignas(4) uint16_t pairs[8] = {};
    convertRow16Pairs(pairs + 1, src, 5);   // unaligned start, pairs, odd end
    EXPECT_EQ(std::vector<uint16_t>(pairs, pairs + 7),
              (std::vector<uint16_t>{0, 3, 6, 9, 12, 15, 0}));
    CScreen eight(2, 2, 8);
    EXPECT_TRUE(getRowConverter() == copyRow8MMX || getRowConverter() == copyRow8);
}

TEST(ScrollHeights, WindowMaximaOfColumnHeights) {
    // 5 columns, 4 rows; colour 9 lowest at rows: col0 none, col1 0, col2 3, col3 1, col4 none.
    const uint8_t image[] = {0, 9, 0, 0, 0,
                             0, 0, 0, 9, 0,
                             0, 0, 9, 0, 0,
                             0, 0, 9, 0, 0};
    int32_t heights[4];
    buildScrollHeightTable(image, 5, 4, 2, heights, 4, 9);
    EXPECT_EQ(std::vector<int32_t>(heights, heights + 4), (std::vector<int32_t>{1, 4, 4, 2}));
    EXPECT_EXIT(buildScrollHeightTable(image, 5, 4, 2, heights, 3, 9), testing::ExitedWithCode(1),
                HasSubstr("Invalid height array size."));
}

} // namespace

namespace {

TEST(Blits, WindowsWedgesAndScreenSizedBitmaps) {
    CScreen screen(16, 8, 8);
    // A screen-sized bitmap of index 1 + column, no transparency.
    Bytes full(16 * 8);
    for (int i = 0; i < 16 * 8; ++i) full[size_t(i)] = uint8_t(1 + i % 16);
    std::vector<SSpanRow> spans(8);
    traceSpans(full.data(), "full", spans.data(), 16, 8, 0);

    // Rows 2..4 of the bitmap at screen row 0, moved left by 3, cut to columns 4..9.
    setWindow(4, 0, 9, 7);
    drawSpanBitmapWindow(full.data(), spans.data(), 0, 2, 3, 0, 16, 5);
    setWindow(0, 0, 15, 7);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{4, 0, 9, 2}));
    EXPECT_EQ(screen.pixel(4, 0), 1u + 4 + 3);   // screen column c shows bitmap column c + 3

    // The wedge widens by one column a side per row from the screen's centre column.
    screen.fill(0);
    drawSpanBitmapWedge(full.data(), spans.data(), 0, 0, 0, 0, 16, 3);
    std::vector<int> widths;
    for (int y = 0; y < 3; ++y) {
        int n = 0;
        for (int x = 0; x < 16; ++x) n += screen.pixel(x, y) != 0;
        widths.push_back(n);
    }
    EXPECT_EQ(widths, (std::vector<int>{2, 4, 6}));
    EXPECT_TRUE(screen.is(8, 0, 9));
    EXPECT_TRUE(screen.is(9, 0, 10));

    // The screen-sized forms: only the clip window's rows, and a region at the same place.
    screen.fill(0);
    setWindow(0, 3, 15, 4);
    drawSpanBitmapScreen(full.data(), spans.data());
    setWindow(0, 0, 15, 7);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{0, 3, 15, 4}));
    screen.fill(0);
    drawBitmapRegion(full.data(), 2, 5, 3, 7);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{2, 5, 3, 6}));
    screen.fill(0);
    drawBitmapCentredStrip(full.data(), 0, 1, 1, 2, -6, 0, 16);   // columns 0..1 from 2..3
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(screen.pixel(0, 0), 3u);
}

TEST(Blits, ByteBufferHelpers) {
    CScreen screen(6, 4, 8);   // the screen width is the source stride of these helpers
    Bytes source(6 * 4);
    for (int i = 0; i < 24; ++i) source[size_t(i)] = uint8_t(100 + i);
    Bytes dest = {0, 5, 0, 0, 0, 7};   // 3 x 2, zeros taken from the source at (2, 1)
    fillTransparentFrom(dest.data(), 3, 2, 2, source.data(), 1);
    EXPECT_EQ(dest, (Bytes{108, 5, 110, 114, 115, 7}));
    Bytes rect(4);
    copyScreenRect(rect.data(), 4, source.data(), 2, 2, 2);
    EXPECT_EQ(rect, (Bytes{116, 117, 122, 123}));
    Bytes canvas(5 * 3, 0);
    copyBitmapRows8(canvas.data(), 5, rect.data(), 2, 2, 3, 1);
    EXPECT_EQ(canvas[1 * 5 + 3], 116);
    EXPECT_EQ(canvas[2 * 5 + 4], 123);
}

TEST(BitmapFiles, LoadersTraceSpansAndInstallPalettes) {
    screentest::restoreScreenAfterThisTest();
    for (int i = 0; i < 32768; ++i) gScreen.quickMap[i] = uint8_t(i & 255);
    Bytes act(768, 0);
    for (int i = 0; i < 256; ++i) act[size_t(i) * 3 + 2] = uint8_t(i * 8);   // blue = 8i
    testhome::writeFile("art/spr.act", act);
    testhome::writeFile("art/spr.raw", {0, 2, 2, 0, 3, 0});
    SSpanRow spans[2];
    uint8_t* pixels = loadBitmapFile("spr.raw", 3, 2, spans, nullptr, 0);
    // Index i has blue 8i: the quick map entry (b >> 3) = i for i < 32.
    EXPECT_EQ(Bytes(pixels, pixels + 6), (Bytes{0, 2, 2, 0, 3, 0}));
    EXPECT_EQ(spans[0].count, 1);
    EXPECT_EQ(spans[1].start[0], 1);
    reloadBitmapFile("spr.raw", pixels, 6, 0);
    DEBUG_FREE(pixels);

    CScreen screen(4, 4, 32);
    installCockpitPalette(act.data());
    EXPECT_EQ(gTextureColors32[3], 24u);
    const uint8_t row[3] = {1, 2, 3};
    convertRow32(reinterpret_cast<uint32_t*>(gScreen.rowTable[0]), row, 3);
    EXPECT_EQ(screen.pixel(2, 0), 24u);
}

} // namespace
