// geofile_replay_test.cpp - replays corpora of damaged world geometry files of every version
// and damaged part records through their readers. Each input runs in this process, as the fuzz
// targets run theirs, and must either load (and then answer voxel queries and save without
// fault) or stop through the fatal report (which then ends only that input), never crash and
// never trip a sanitizer.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scene/world/cubepart.h"
#include "scene/world/raytrace.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/replay.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"
#include "tests/ui/edtools_headless.h"
#include "ui/edtools.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// Every byte value may be written by the damage.
const std::string ANY_BYTE = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += char(i);
    return s;
}();

// Damaged copies: each count field set to the values that break readers, then seeded edits.
std::vector<std::string> damage(const std::string& good, const std::vector<size_t>& fields,
                                uint32_t seed, int edits) {
    std::vector<std::string> inputs = {"", good.substr(0, 3), good.substr(0, good.size() / 2)};
    const uint32_t values[] = {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x10000, 3, 0x80000000};
    for (size_t at : fields) {
        if (at + 4 > good.size()) continue;
        for (uint32_t v : values) {
            std::string s = good;
            for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
            inputs.push_back(s);
        }
    }
    const textdamage::SDamage how{ANY_BYTE, 4, 16, 64, '\xff', true};
    for (const std::string& s : textdamage::damagedCopies(good, how, edits, seed))
        inputs.push_back(s);
    return inputs;
}

// A loaded geometry must answer voxel queries and save.
void exercise() {
    const CVector lo = gRaytrace.minimum, hi = gRaytrace.maximum;
    const CVector mid((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    (void)gRaytrace.getVoxelFloorHeight(mid);
    (void)gRaytrace.segmentHitsVoxels(lo, hi);
    gRaytrace.addVoxelBox(mid, CVector(0, 0, 0), CVector(-1, -1, -1), CVector(1, 1, 1));
    gRaytrace.resetVoxels();
    gRaytrace.save("out.geo");
}

std::vector<geotest::SOldCell> fixtureCells() {
    std::vector<geotest::SOldCell> cells(3);
    auto tri = [](float x, float y, float z) {
        CMorvexTriangle t;
        t.set(CVector(x, y, z), CVector(x + 2, y, z), CVector(x, y + 1, z + 2));
        return t;
    };
    cells[0].tris = {tri(1, 1, 1), tri(3, 4, 2)};
    cells[0].ground = {1, 2};
    cells[2].tris = {tri(21, 2, 2)};
    cells[2].ground = {9};
    for (geotest::SOldCell& c : cells) {
        c.count = int32_t(c.tris.size());
        for (int i = 0; i < 64; ++i) c.voxels[i] = uint8_t(i * 13);
    }
    cells[1].count = -1;
    return cells;
}

// What a stopped load left: the conversion's progress windows, and the grid's lists.
void letGo() {
    while (gEdToolsState.windowCount > 0) gEdTools->popWindow();
    gRaytrace.freeCubeList();
    gRaytrace.freeNewCubeList();
    gRaytrace.freeTriList();
}

void replayCorpus(const std::string& good, const std::vector<size_t>& fields, uint32_t seed,
                  const char* what) {
    // Old versions show progress windows while they convert: the display and the font are set
    // once, before the first input, and live for the replay.
    edtest::useHeadlessToolkit();
    const replay::SOutcomes outcomes =
        replay::replayFiles(what, "data/case.geo", damage(good, fields, seed, 60),
                            [] {
                                if (gRaytrace.load("case.geo")) exercise();
                            },
                            {.afterStop = letGo, .report = {}});
    std::printf("%s: %d inputs loaded, %d stopped\n", what, outcomes.finished, outcomes.stopped);
    EXPECT_GT(outcomes.finished, 0) << what;
    EXPECT_GT(outcomes.stopped, 20) << what;
}

} // namespace

TEST(GeoFileReplay, DamagedVersionFourFiles) {
    geotest::build(geotest::randomTriangles(30, 0, 25, 5, 4));
    gRaytrace.save("good.geo");
    const std::string good = testhome::readFile("data/good.geo");
    // The header's counts and the first cubes' counts and first triangle's indices.
    std::vector<size_t> fields = {0, 4, 8, 12};
    size_t at = 52;
    for (int64_t i = 0; i < gRaytrace.cellCount() && i < 4; ++i) {
        const CMorvexCube& c = gRaytrace.cubes[i];
        fields.push_back(at + 24);
        fields.push_back(at + 28);
        const size_t triangles = at + 32 + 12 * size_t(c.vertexCount);
        if (c.triangleCount) {
            fields.push_back(triangles);
            fields.push_back(triangles + 28);
        }
        at = triangles + 32 * size_t(c.triangleCount) +
             (c.triangleCount ? size_t(c.triangleCount) + 64 : 0);
    }
    replayCorpus(good, fields, 21, "version 4");
}

TEST(GeoFileReplay, DamagedOldFiles) {
    for (int32_t version : {1, 2, 3}) {
        std::vector<geotest::SOldCell> cells = fixtureCells();
        if (version != 3) cells[1].count = 0;
        const std::string good =
            geotest::oldFile(version, 3, 1, 1, CVector(0, 0, 0), CVector(10, 10, 10), cells);
        // Header counts, the first cell's count, its first triangle's axis and its part's
        // counts.
        const size_t part = version == 3 ? 56 : 56 + 2 * 56;
        const std::vector<size_t> fields = {0,
                                            4,
                                            8,
                                            12,
                                            52,
                                            56 + 52,
                                            part + 32,
                                            part + 36,
                                            part + 88,
                                            part + 92,
                                            part + 96 + 72 + 16};
        replayCorpus(good, fields, 30 + uint32_t(version),
                     ("version " + std::to_string(version)).c_str());
    }
}

TEST(GeoFileReplay, DamagedPartRecords) {
    geotest::SPartRecord part = geotest::smallPart();
    part.textures = 2;
    part.name = "oldlayout";
    std::vector<int32_t> face(18, 0);
    face[1] = 4;
    for (int k = 0; k < 4; ++k) face[6 + 3 * k] = k % 3;
    part.faces = {face, face};
    geotest::CBytes b;
    geotest::putPart(b, part);
    // Host files, closed also when a stop ends the input.
    using CFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    const replay::SOutcomes outcomes = replay::replayFiles(
        "part", "part.bin", damage(b.s, {32, 36, 88, 92 + 32, 96 + 32}, 41, 60), [] {
            const CFile in(std::fopen(testhome::hostFile("part.bin").c_str(), "rb"), std::fclose);
            ASSERT_TRUE(in);
            CMorvexPart p;
            const CVector corner(1, 2, 3);
            p.read(in.get(), &corner);
            const CFile out(std::fopen(testhome::hostFile("back.bin").c_str(), "wb"), std::fclose);
            ASSERT_TRUE(out);
            p.write(out.get());
        });
    std::printf("part records: %d inputs read, %d stopped\n", outcomes.finished, outcomes.stopped);
    EXPECT_GT(outcomes.finished, 0);
    EXPECT_GT(outcomes.stopped, 10);
}
