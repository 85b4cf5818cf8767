// geofile_test.cpp - the world geometry file: version 4 written and read back byte for byte, old
// versions (from a test-side writer built from the format's tables) converted, what load does
// with a converted loose file and with one inside a mounted archive (the editor toolkit's
// question answered through the headless input script), the archive patch, the refusals of
// damaged files, and the old files' part records.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "scene/world/cubepart.h"
#include "scene/world/raytrace.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

using geotest::CBytes;
using geotest::SOldCell;
using geotest::STri;

namespace {

// The toolkit's test display and font: old files show progress windows, and a converted file
// inside an archive asks whether to patch it.
class GeoFile : public edtest::CToolkitTest {
protected:
    // Mounted archives and the file information hooks are program-wide, so both are reset here as
    // well as in TearDown; otherwise a test could find an archive mounted by an earlier one. Both
    // hooks are registered again because these tests look up archive members as well as loose
    // files.
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        gPod->dismountAll();
        resetFileInfoHooksForTest();
        addGetFileInfoHook(podFileInfoHook);
        addGetFileInfoHook(getDiskFileInfo);
    }
    void TearDown() override {
        gPod->dismountAll();
        resetFileInfoHooksForTest();
        CToolkitTest::TearDown();
    }

    // Loads an old file from a mounted archive, answering the question with the typed text.
    // The conversion's progress windows present a few frames first; the question waits for
    // the answer.
    void loadAnswering(const char* name, const char* answer) {
        // The answer is queued before load, because load does not return until the question has
        // been answered.
        script({{20, std::string("char ") + answer}});
        // A failed ASSERT returns from this helper only; the calling test carries on with its own
        // checks.
        ASSERT_EQ(gRaytrace.load(name), 1);
        EXPECT_EQ(gEdToolsState.windowCount, 0);
    }
};

// Takes the name as save does, relative to the data folder, and adds that folder itself to read
// the file back. The file stays there, so a test can load it again under the same name.
std::string savedBytes(const char* name) {
    gRaytrace.save(name);
    return testhome::readFile(std::string("data/") + name);
}

CMorvexTriangle tri(const CVector& a, const CVector& b, const CVector& c) {
    CMorvexTriangle t;
    t.set(a, b, c);
    return t;
}

// Two cells of 10 x 10 x 10 along x: cell 0 with two triangles, cell 1 with three (one shared
// corner with another one so the weld has work), both with voxel bytes of their own.
std::vector<SOldCell> twoCells(bool groundTypes) {
    std::vector<SOldCell> cells(2);
    cells[0].tris = {tri({1, 1, 1}, {4, 1, 1}, {1, 1, 4}), tri({1, 5, 1}, {1, 5, 4}, {6, 5, 1})};
    // Without ground types cell 0 gets zeros, but cell 1 keeps 3, 4 and 5 either way, so a version
    // 1 test must zero its expected values itself.
    cells[0].ground = {groundTypes ? uint8_t(6) : uint8_t(0),
                       groundTypes ? uint8_t(9) : uint8_t(0)};
    cells[1].tris = {tri({11, 2, 2}, {15, 2, 2}, {11, 2, 6}),
                     tri({15, 2, 2}, {15, 2, 6}, {11, 2, 6}),
                     tri({12, 8, 8}, {13, 9, 8}, {12, 8, 9})};
    cells[1].ground = {3, 4, 5};
    for (SOldCell& c : cells) {
        // The stored count is a field of its own beside the triangle list, so it has to be set
        // after the list is filled; -1 or a damaged value can then be stored without touching the
        // list.
        c.count = int32_t(c.tris.size());
        // The sum wraps modulo 256: in cell 0 (count 2) byte 7 is 259 + 2 = 261, stored as 5.
        // Adding the count makes the two cells' patterns differ in every byte, so exchanged voxel
        // blocks would be noticed.
        for (int i = 0; i < 64; ++i) c.voxels[i] = uint8_t(i * 37 + c.count);
    }
    return cells;
}

// Every converted cube against its old cell: the ground type of every triangle and the area per
// ground type, the voxel bytes, and the planes recomputed.
void expectConverted(const std::vector<SOldCell>& cells) {
    // Stops before the loop indexes cubes that do not exist. The vertex count at the end is fixed
    // to the cells of twoCells, so this helper fits that grid and no other.
    ASSERT_EQ(gRaytrace.cellCount(), int64_t(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) {
        const CMorvexCube& cube = gRaytrace.cubes[i];
        // Areas are summed per ground type rather than compared triangle by triangle, so the order
        // of the triangles in a cube does not matter. For cell 0 with types 6 and 9 the sums are 3
        // x 3 / 2 = 4.5 and 3 x 5 / 2 = 7.5.
        std::map<int, double> want, got;
        for (size_t k = 0; k < cells[i].tris.size(); ++k)
            want[cells[i].ground[k]] += geotest::area(
                cells[i].tris[k].corner[0], cells[i].tris[k].corner[1], cells[i].tris[k].corner[2]);
        for (int32_t t = 0; t < cube.triangleCount; ++t)
            got[cube.groundTypes[t]] +=
                geotest::area(*cube.triangles[t].corner[0], *cube.triangles[t].corner[1],
                              *cube.triangles[t].corner[2]);
        // The sizes are compared before the loop below, because got[g] inserts a zero entry for a
        // type that is not there and would change the size.
        EXPECT_EQ(got.size(), want.size()) << "cell " << i;
        for (const auto& [g, a] : want) EXPECT_NEAR(got[g], a, 1e-4) << "cell " << i;
        // A cube without triangles has null voxel pointers, so the bytes may be compared only when
        // there are triangles.
        if (cube.triangleCount) {
            EXPECT_EQ(std::memcmp(cube.voxelBits, cells[i].voxels, 64), 0);
            EXPECT_EQ(std::memcmp(cube.staticVoxelBits, cells[i].voxels, 64), 0);
        }
        EXPECT_FLOAT_EQ(cube.minimum.x, 10.0f * float(i));
        EXPECT_FLOAT_EQ(cube.maximum.x, 10.0f * float(i + 1));
    }
    // Cell 1's first two triangles share two corners: welded, 3 + 2 + 3 = 7 vertices... the
    // square's four corners and the third triangle's three.
    EXPECT_EQ(gRaytrace.cubes[1].vertexCount, 7);
}

// Lays the cells in a row along x from the origin, each 10 units wide, so cell i covers x from 10
// i to 10 (i + 1), as expectConverted checks.
std::string oldFile(int32_t version, const std::vector<SOldCell>& cells) {
    return geotest::oldFile(version, int32_t(cells.size()), 1, 1, CVector(0, 0, 0),
                            CVector(10, 10, 10), cells);
}

// For use inside EXPECT_EXIT: if load returns at all, whatever its result, the death test fails.
void loadExpectingStop(const char* name) { gRaytrace.load(name); }

// The file information of data\name as the file layer answers it.
SFileInfo memberInfo(const char* name) {
    // Zeroed first so that a field the lookup leaves alone reads as 0 and not as stack garbage.
    // The lookup takes the path from info.name and fills in the same structure.
    SFileInfo info;
    std::memset(&info, 0, sizeof info);
    joinPath(info.name, "data", name);
    // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. After a
    // failure the caller still gets the structure, so the offset and container path in it mean
    // nothing.
    EXPECT_EQ(fileExists(&info), 1) << name;
    return info;
}

} // namespace

TEST_F(GeoFile, VersionFourSizesAndRoundTrip) {
    geotest::build({});
    // 84 bytes are the 52-byte header and one 32-byte cube record. With no triangles there are
    // neither ground type bytes nor the 64 voxel bytes.
    EXPECT_EQ(savedBytes("empty.geo").size(), 84u);

    geotest::build({{{CVector(0, 0, 0), CVector(3, 0, 0), CVector(0, 2, 1)}, 7}});
    ASSERT_EQ(gRaytrace.cellCount(), 1);
    const CMorvexCube& c = gRaytrace.cubes[0];
    const std::string one = savedBytes("one.geo");
    // A cube is stored as 32 fixed bytes, 12 for each vertex, 32 for each triangle, one ground
    // type byte for each triangle and 64 voxel bytes. With 3 vertices and 1 triangle the ground
    // types start at 52 + 32 + 36 + 32 = 152 and the file ends at 217.
    const size_t afterTriangles =
        52 + 32 + 12 * size_t(c.vertexCount) + 32 * size_t(c.triangleCount);
    ASSERT_EQ(one.size(), afterTriangles + c.triangleCount + 64);
    EXPECT_EQ(uint8_t(one[afterTriangles]), 7);
    EXPECT_EQ(std::memcmp(one.data() + afterTriangles + c.triangleCount, c.voxelBits, 64), 0);

    const std::vector<STri> level = geotest::randomTriangles(400, -20, 30, 5, 9);
    geotest::build(level);
    // Cube 3 must hold a triangle in this level, because voxelBits is null in a cube without any.
    gRaytrace.cubes[3].voxelBits[5] ^= 0x10; // the current bits are what is written
    const std::string first = savedBytes("level.geo");
    ASSERT_EQ(gRaytrace.load("level.geo"), 1);
    EXPECT_EQ(gGeometryConverted, 0);
    // Comparing whole files also covers the order of vertices and triangles, which a comparison by
    // area would let through.
    EXPECT_EQ(savedBytes("again.geo"), first);
    EXPECT_EQ(gRaytrace.load("missing.geo"), 0);
    EXPECT_EQ(savedBytes("again.geo"), first); // a failed load changes nothing
}

TEST_F(GeoFile, OldVersionsConvert) {
    for (int32_t version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        std::vector<SOldCell> cells = twoCells(version != 1);
        // Written anew for each version: loading a loose old file replaces it with its version 4
        // form, so the next pass would otherwise find nothing to convert.
        testhome::writeFile("data/old.geo", oldFile(version, cells));
        // The frame counter is not restarted between passes, so each pass measures the difference.
        const int framesBefore = framesShown();
        ASSERT_EQ(gRaytrace.load("old.geo"), 1);
        EXPECT_EQ(gGeometryConverted, 1);
        // The progress windows: consolidating (versions 1 and 2: 0, 50 and 100 %), converting
        // (0 and 50 %: every 16th cell).
        EXPECT_GE(framesShown() - framesBefore, version == 3 ? 2 : 5);
        EXPECT_EQ(gEdToolsState.windowCount, 0);
        // Version 1 triangles come out with ground type 0. Cell 1 then expects a single entry for
        // type 0 with the area of its three triangles, 8 + 8 + 0.707 = 16.707.
        if (version == 1)
            for (SOldCell& c : cells) std::fill(c.ground.begin(), c.ground.end(), 0);
        expectConverted(cells);
    }
}

TEST_F(GeoFile, VersionThreeCellWithoutTrianglesTakesFourBytes) {
    std::vector<SOldCell> cells = twoCells(true);
    SOldCell none;
    // In version 3 a count of -1 marks a cell without triangles. It is put between the two others
    // so that a cell follows it.
    none.count = -1;
    cells.insert(cells.begin() + 1, none);
    // Three cells along x: the empty one in the middle.
    std::vector<SOldCell> stored = cells;
    testhome::writeFile("data/gap.geo", geotest::oldFile(3, 3, 1, 1, CVector(0, 0, 0),
                                                         CVector(10, 10, 10), stored));
    ASSERT_EQ(gRaytrace.load("gap.geo"), 1);
    EXPECT_EQ(gRaytrace.cubes[1].triangleCount, 0);
    EXPECT_EQ(gRaytrace.cubes[1].voxelBits, nullptr);
    // If the reader took the wrong number of bytes for the empty cell, this cell would be read
    // from the wrong offset; its count and last ground type show that it was not. expectConverted
    // cannot be used here, as it wants 7 vertices in cube 1.
    EXPECT_EQ(gRaytrace.cubes[2].triangleCount, 3);
    EXPECT_EQ(gRaytrace.cubes[2].groundTypes[2], 5);
}

TEST_F(GeoFile, ALooseOldFileIsRewrittenAsVersionFour) {
    testhome::writeFile("data/old.geo", oldFile(3, twoCells(true)));
    ASSERT_EQ(gRaytrace.load("old.geo"), 1);
    EXPECT_EQ(gGeometryConverted, 1);
    const std::string rewritten = testhome::readFile("data/old.geo");
    ASSERT_GE(rewritten.size(), 4u);
    // The version is the first 32-bit field, lowest byte first, so byte 0 alone tells it.
    EXPECT_EQ(rewritten[0], 4);
    ASSERT_EQ(gRaytrace.load("old.geo"), 1);
    // Cleared by the second load, which shows that the rewritten file was read directly; the cells
    // are then compared to show that the rewrite lost nothing.
    EXPECT_EQ(gGeometryConverted, 0);
    expectConverted(twoCells(true));
}

TEST_F(GeoFile, AnOldFileInAnArchiveIsNotWrittenWhenTheAnswerIsNo) {
    const std::string v3 = oldFile(3, twoCells(true));
    const std::string pod =
        podwriter::buildPod2({{"DATA\\OTHER.TXT", "hello"}, {"DATA\\OLD.GEO", v3}});
    testhome::writeFile("levels.pod", pod);
    gPod->mountPod("levels.pod");
    // Looked up before the load because the expected question quotes the container path.
    const SFileInfo info = memberInfo("old.geo");
    loadAnswering("old.geo", "n");
    EXPECT_GT(framesShown(), 20); // the question waited for its answer
    EXPECT_EQ(std::string(gEdToolsState.messages[eEdYesNo]),
              "Old .GEO file old.geo exists in file:\n" + std::string(info.containerPath) +
                  "\nShall I patch it?\nIf you're not sure what this means, type N.");
    EXPECT_EQ(gGeometryConverted, 1);
    expectConverted(twoCells(true));
    EXPECT_EQ(testhome::readFile("levels.pod"), pod);
    EXPECT_FALSE(testhome::exists("data/old.geo"));
    // The message buffer keeps its last text, so it is emptied here; text found in it after the
    // second load proves that the question was put again.
    gEdToolsState.messages[eEdYesNo][0] = 0;
    loadAnswering("old.geo", "n");
    EXPECT_EQ(gGeometryConverted, 1); // converted again, and asked again
    EXPECT_NE(gEdToolsState.messages[eEdYesNo][0], 0);
    EXPECT_EQ(testhome::readFile("levels.pod"), pod);
}

TEST_F(GeoFile, ThePatchAfterYesKeepsTheArchiveValid) {
    const std::string v3 = oldFile(3, twoCells(true));
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        // The previous pass left levels.pod mounted, and it is about to be overwritten with
        // another archive format.
        gPod->dismountAll();
        const std::vector<podwriter::SMember> members = {
            {"DATA\\A.TXT", "first member"}, {"DATA\\OLD.GEO", v3}, {"DATA\\Z.TXT", "last member"}};
        const std::string pod = variant == 0   ? podwriter::buildPod2(members)
                                : variant == 1 ? podwriter::buildPod3(members, 1000)
                                               : podwriter::buildPod1(members);
        testhome::writeFile("levels.pod", pod);
        gPod->mountPod("levels.pod");
        const SFileInfo info = memberInfo("old.geo");
        ASSERT_EQ(info.inArchive, 1);
        loadAnswering("old.geo", "y");
        EXPECT_EQ(gGeometryConverted, 1);
        std::vector<uint8_t> v4;
        // Encodes the grid just converted, which gives the exact bytes the patch should have put
        // at the member's offset.
        gRaytrace.encodeBinary(v4);
        // The patch works in place, so the new form must fit into the old member. The archive
        // keeps its size, and member bytes beyond the new form stay as they were.
        ASSERT_LE(v4.size(), v3.size());

        const std::string patched = testhome::readFile("levels.pod");
        ASSERT_EQ(patched.size(), pod.size());
        EXPECT_EQ(std::memcmp(patched.data() + info.offset, v4.data(), v4.size()), 0);
        // Every other byte is as it was, but the CRCs.
        std::vector<size_t> changed;
        for (size_t i = 0; i < pod.size(); ++i)
            if (pod[i] != patched[i] &&
                !(i >= size_t(info.offset) && i < size_t(info.offset) + v4.size()))
                changed.push_back(i);
        for (size_t i : changed) {
            // The checksum of the whole archive lies at bytes 80 to 83 in the buildPod1 format and
            // at bytes 4 to 7 in the other two. Only those two have a member checksum as well.
            const bool wholeCrc = variant == 2 ? (i >= 80 && i < 84) : (i >= 4 && i < 8);
            const bool memberCrc = variant != 2 && !wholeCrc;
            EXPECT_TRUE(wholeCrc || memberCrc) << "byte " << i;
        }
        // At most one 4-byte checksum changes for buildPod1 and two for the others, 4 + 4 = 8. It
        // is an upper limit because a byte of a new checksum may happen to equal the old one.
        EXPECT_LE(changed.size(), variant == 2 ? 4u : 8u);
        EXPECT_EQ(verifyPodFile("levels.pod"), 1);
        gPod->remountPod();
        ASSERT_EQ(gRaytrace.load("old.geo"), 1);
        // The member now holds version 4, so loading it from the archive converts nothing and asks
        // nothing.
        EXPECT_EQ(gGeometryConverted, 0);
        expectConverted(twoCells(true));
    }

    // A version-4 form longer than the member: nothing is written.
    gPod->dismountAll();
    // A cube without triangles still takes 32 bytes in version 4, so the 29 empty cells alone need
    // 29 x 32 = 928 bytes, and the converted form outgrows the member.
    std::vector<SOldCell> sparse(30);
    sparse[0] = twoCells(true)[0];
    const std::string small =
        geotest::oldFile(3, 30, 1, 1, CVector(0, 0, 0), CVector(10, 10, 10), sparse);
    const std::string pod = podwriter::buildPod2({{"DATA\\SPARSE.GEO", small}});
    testhome::writeFile("sparse.pod", pod);
    gPod->mountPod("sparse.pod");
    loadAnswering("sparse.geo", "y");
    const SFileInfo info = memberInfo("sparse.geo");
    EXPECT_EQ(testhome::readFile("sparse.pod"), pod);
    // Called directly to see the refusal itself: load succeeds even when the patch is not made, so
    // its result does not tell.
    EXPECT_EQ(gRaytrace.patchArchiveMember(info.containerPath, info.offset, info.size), 0);
    EXPECT_EQ(testhome::readFile("sparse.pod"), pod);
}

TEST_F(GeoFile, ACellOfSixThousandSixHundredSixtySixTrianglesConverts) {
    auto crowded = [](int count) {
        std::vector<SOldCell> cells(1);
        for (int i = 0; i < count; ++i) {
            // The triangles stand 0.1 apart with legs of 0.05, so no two share a corner and
            // welding cannot lower the vertex count. The last one, i = 6665, starts at x = 2.5, z
            // = 8.3, still inside the 10-unit cell.
            const float x = float(i % 80) * 0.1f, z = float(i / 80) * 0.1f;
            cells[0].tris.push_back(tri({x, 1, z}, {x + 0.05f, 1, z}, {x, 1, z + 0.05f}));
            cells[0].ground.push_back(uint8_t(i % 7));
        }
        cells[0].count = count;
        return cells;
    };
    testhome::writeFile("data/crowded.geo", oldFile(2, crowded(6666)));
    // 6666 triangles have 19998 corners, which fits the limit of 20000 vertices; one more triangle
    // makes 20001, the first number in the report below.
    ASSERT_EQ(gRaytrace.load("crowded.geo"), 1);
    EXPECT_EQ(gRaytrace.cubes[0].triangleCount, 6666);
    testhome::writeFile("data/crowded.geo", oldFile(2, crowded(6667)));
    EXPECT_EXIT(loadExpectingStop("crowded.geo"), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too many! 20001, 6667"));
}

TEST_F(GeoFile, DamagedFilesStopWithTheirReports) {
    geotest::build({{{CVector(0, 0, 0), CVector(12, 0, 0), CVector(0, 2, 1)}, 7}});
    const std::string good = savedBytes("good.geo");
    const CMorvexCube& c0 = gRaytrace.cubes[0];
    const size_t triangles0 = 52 + 32 + 12 * size_t(c0.vertexCount);
    // Overwrites one 32-bit field in a copy of the good file, so each case built with it has a
    // single fault.
    auto with = [&](size_t at, uint32_t value) {
        std::string s = good;
        podwriter::set32(s, at, value);
        return s;
    };
    struct SCase {
        const char* what;
        std::string bytes;
        const char* fatal;
    };
    const char* corrupt = "Fatal: CMorvexRaytrace::loadBinary - corrupt file\ndata\\case.geo";
    const char* readError =
        "Fatal: CMorvexRaytrace::loadBinary - error reading file\ndata\\case.geo";
    std::vector<SOldCell> negative = twoCells(true);
    negative[1].tris.clear();
    std::string v1Negative = oldFile(1, negative);
    // Walks to cell 1's count: header 52, cell 0's count 4, two triangles of 56, then its part
    // with 96 fixed bytes, 24 for each of 3 vertices and 32 more, then 64 voxel bytes, in total
    // 432. A negative count is refused in version 1, unlike the -1 of version 3.
    podwriter::set32(v1Negative, 52 + 4 + 2 * 56 + 96 + 24 * 3 + 32 + 64, uint32_t(-2));
    geotest::SPartRecord manyTextures = geotest::smallPart();
    manyTextures.textures = 33;
    geotest::SPartRecord noFrames = geotest::smallPart();
    noFrames.frames = 0;
    // A grid whose cell count passes 64 bits: refused, not overflowed.
    std::string hugeGrid = good;
    // The product of the three sizes is close to 2 to the power 93, so multiplying them unchecked
    // would wrap to some other count.
    for (size_t at : {4, 8, 12}) podwriter::set32(hugeGrid, at, 0x7FFFFFFF);
    // A version 3 file of one cell, where the part follows the cell's count directly. The filler
    // behind the part keeps the file from ending there, so the refusal comes from the part's own
    // bad count.
    auto partFile = [](const geotest::SPartRecord& part) {
        CBytes b;
        geotest::putHeader(b, 3, 1, 1, 1, CVector(0, 0, 0), CVector(1, 1, 1), CVector(1, 1, 1));
        b.i32(1);
        geotest::putPart(b, part);
        b.fill(64 + 57);
        return b.s;
    };
    // Offset 52 + 28 is the first cube's triangle count. In a triangle, offsets 0 and 4 are its
    // first two vertex indices and 28 is the projection axis, valid from 0 to 2. An index equal to
    // the vertex count is the smallest one out of range. The 30-byte file ends inside the 52-byte
    // header and so gives the read error instead.
    const SCase cases[] = {
        {"version 0", with(0, 0), "Fatal: CMorvexRaytrace::loadBinary - invalid version"},
        {"version 5", with(0, 5), "Fatal: CMorvexRaytrace::loadBinary - file is newer than .exe!"},
        {"nz 0", with(12, 0), corrupt},
        {"more cells than bytes", with(4, 1000), corrupt},
        {"cells beyond 64 bits", hugeGrid, corrupt},
        {"V without T", with(52 + 28, 0), corrupt},
        {"T beyond the file", with(52 + 28, 100000), corrupt},
        {"vertex index", with(triangles0 + 4, uint32_t(c0.vertexCount)), corrupt},
        {"negative index", with(triangles0, uint32_t(-1)), corrupt},
        {"projection axis", with(triangles0 + 28, 3), corrupt},
        {"cube cut short", good.substr(0, good.size() - 1), corrupt},
        {"header only", good.substr(0, 30), readError},
        {"version 1 negative count", v1Negative, corrupt},
        {"33 texture names", partFile(manyTextures), corrupt},
        {"frame count 0", partFile(noFrames), corrupt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        testhome::writeFile("data/case.geo", c.bytes);
        // The load runs in a child process, so its exit ends neither this loop nor the geometry
        // held by the test.
        EXPECT_EXIT(loadExpectingStop("case.geo"), testing::ExitedWithCode(1),
                    testing::HasSubstr(c.fatal));
    }
}

TEST(CubePart, RecordsReadAndWrite) {
    testhome::CTempFolder folder;
    const std::string path = folder.file("part.bin");
    // T = 0, F = 0: 32 + 4 + 4 + 48 + 4 + 4 + 24 V bytes.
    geotest::SPartRecord empty;
    empty.vertices = {1, 2, 3, 4, 5, 6};
    empty.normals = {0, 1, 0, 0, 1, 0};
    CBytes b;
    geotest::putPart(b, empty);
    // Each vertex takes 24 bytes, 12 for its position and 12 for its normal, so two vertices make
    // 96 + 48 = 144 bytes.
    EXPECT_EQ(b.s.size(), size_t(32 + 4 + 4 + 48 + 4 + 4 + 24 * 2));

    // An old layout: a 72-byte triangle face gets -1 as its fourth index, a quad keeps it.
    geotest::SPartRecord old = geotest::smallPart();
    old.name = "oldname";
    // Adds a fourth vertex so that the quad's corner index 3 exists.
    old.vertices.insert(old.vertices.end(), {256, 0, 256});
    old.normals.insert(old.normals.end(), {0, 65535, 0});
    std::vector<int32_t> triangle(18, 0), quad(18, 0);
    // In these 18-integer faces element 1 is the number of corners, and the corner indices stand
    // at elements 6, 9, 12 and 15.
    triangle[1] = 3;
    quad[1] = 4;
    const int32_t corners[4] = {0, 1, 2, 3};
    for (int k = 0; k < 4; ++k) {
        // The triangle's unused fourth slot gets 99, so a reader that copied it would not yield
        // the -1 expected below. The quad's corners are stored in reverse, 3, 2, 1, 0, to show
        // that their order is kept.
        triangle[6 + 3 * k] = k < 3 ? corners[k] : 99;
        quad[6 + 3 * k] = corners[3 - k];
    }
    old.faces = {triangle, quad};
    old.textures = 2;
    CBytes ob;
    geotest::putPart(ob, old);
    std::FILE* f = std::fopen(path.c_str(), "wb+");
    ASSERT_TRUE(f);
    std::fwrite(ob.s.data(), 1, ob.s.size(), f);
    // C requires a repositioning call between writing and reading on the same stream; this one
    // also goes back to the start of the record.
    std::rewind(f);
    CMorvexPart part;
    const CVector corner(1, 0, 0);
    part.read(f, &corner);
    std::fclose(f);
    ASSERT_EQ(part.faceCount, 2);
    // In memory a face has 8 integers, the last four being its corner indices, so the quad's begin
    // at 8 + 4.
    EXPECT_EQ(part.faces[7], -1);
    EXPECT_EQ(part.faces[8 + 4], 3);
    EXPECT_EQ(part.faces[8 + 7], 0);
    EXPECT_EQ(part.vertices[3], 0); // 256 - trunc(256 x 1)
    EXPECT_EQ(part.textureCount, 2);
    EXPECT_NE(part.faces[1], 0); // the planes are computed

    // write then read gives the same part.
    f = std::fopen(path.c_str(), "wb+");
    ASSERT_TRUE(part.write(f));
    EXPECT_EQ(std::ftell(f), part.recordSize());
    std::rewind(f);
    CMorvexPart back;
    // With a null corner the vertices stay as stored. They were already shifted by the first read,
    // and a second shift would break the comparison.
    back.read(f, nullptr);
    std::fclose(f);
    EXPECT_STREQ(back.name, "newformat");
    // The counts must agree before the memory comparisons, whose lengths come from the first part
    // and could run past a smaller second one.
    ASSERT_EQ(back.vertexCount, part.vertexCount);
    ASSERT_EQ(back.faceCount, part.faceCount);
    EXPECT_EQ(std::memcmp(back.vertices, part.vertices, 12 * size_t(part.vertexCount)), 0);
    EXPECT_EQ(std::memcmp(back.normals, part.normals, 12 * size_t(part.vertexCount)), 0);
    EXPECT_EQ(std::memcmp(back.faces, part.faces, 32 * size_t(part.faceCount)), 0);
    EXPECT_EQ(std::memcmp(back.textures[1].name, part.textures[1].name, 16), 0);
}

TEST(CubePart, BuildsFromTrianglesThroughTheWorkspace) {
    // A unit square of two triangles: welded to four points and merged into one quad.
    const float triangles[18] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    CMorvexPart part;
    part.buildFromTriangles(2, triangles);
    EXPECT_EQ(part.vertexCount, 4);
    ASSERT_EQ(part.faceCount, 1);
    EXPECT_NE(part.faces[7], -1);
    // The absolute value is taken because the sign of the normal's y component depends on the
    // winding, and only the direction along y matters here.
    EXPECT_EQ(std::abs(part.faces[1]), 65535);
}

// The suite name ends in DeathTest, which makes GoogleTest run it ahead of the other suites.
TEST(CubePartDeathTest, WholeFileOperationsStop) {
    CMorvexPart part;
    EXPECT_EXIT(part.load(), testing::ExitedWithCode(1),
                testing::HasSubstr("CMorvexPart::load is no longer needed"));
    EXPECT_EXIT(part.save(), testing::ExitedWithCode(1),
                testing::HasSubstr("CMorvexPart::save is no longer needed"));
    // Nine floats for each triangle, 60003 in all. The corners are all the same point, yet the
    // stop comes from the raw corner count of 3 x 6667 = 20001, before any welding could reduce
    // it.
    std::vector<float> many(9 * 6667, 1.0f);
    EXPECT_EXIT(part.buildFromTriangles(6667, many.data()), testing::ExitedWithCode(1),
                testing::HasSubstr("Too many! 20001, 6667"));
}
