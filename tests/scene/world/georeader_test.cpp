// georeader_test.cpp - the binary scene reader read through windows of a few bytes against the
// whole file at once: the same values, the same stream position afterwards, and the same stops
// with the same reasons; and a level much larger than the load's window and its cube blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "scene/world/georeader.h"
#include "scene/world/raytrace.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

struct SStop {};

// What a run of reads through a reader gave: the values, the stop's message and reason (empty
// when it ran to the end) and where the stream stood after the reader.
struct SOutcome {
    std::vector<int32_t> values;
    std::string fatal, reason;
    long after = -1;

    bool operator==(const SOutcome&) const = default;
};

void PrintTo(const SOutcome& o, std::ostream* out) {
    *out << "{values";
    for (int32_t v : o.values) *out << ' ' << v;
    *out << "; fatal \"" << o.fatal << "\"; reason \"" << o.reason << "\"; after " << o.after
         << '}';
}

std::string intsFile(int32_t count, size_t cut) {
    std::string bytes;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = uint32_t(i) * 2654435761u;
        for (int b = 0; b < 4; ++b) bytes += char(v >> (8 * b));
    }
    return bytes.substr(0, bytes.size() - cut);
}

// Opens data\r.bin, reads 3 bytes with the stream (unbuffered: as the model loader reads, so
// that reads ahead go to the descriptor), then runs reads through a reader of the given window.
SOutcome run(const std::string& bytes, size_t window,
             const std::function<void(CGeoReader&, std::vector<int32_t>&)>& reads,
             bool unbuffered = false) {
    testhome::writeFile("data/r.bin", bytes);
    std::FILE* file = openInDir("data", "r.bin", "rb");
    EXPECT_NE(file, nullptr);
    if (unbuffered) std::setvbuf(file, nullptr, _IONBF, 0);
    SOutcome out;
    char skip[3];
    EXPECT_EQ(std::fread(skip, 1, 3, file), 3u);
    static std::string* fatal = nullptr;
    fatal = &out.fatal;
    setFatalTestHook([](const char* message) {
        *fatal = message;
        throw SStop{};
    });
    try {
        CFailReasonFile scope("data", "r.bin");
        CGeoReader reader(file, "data\\r.bin", "read error", "corrupt", window);
        reads(reader, out.values);
    } catch (const SStop&) {
        out.reason = pendingFailReason();
        clearFailReason();
    }
    setFatalTestHook(nullptr);
    out.after = std::ftell(file);
    DEBUG_FCLOSE(file);
    return out;
}

TEST(GeoReader, WindowsGiveWhatTheWholeFileGives) {
    testhome::startWithEmptyProgramFolder();
    const struct {
        const char* what;
        std::string bytes;
        std::function<void(CGeoReader&, std::vector<int32_t>&)> reads;
    } cases[] = {
        {"ints and takes across pieces, stopping short of the end", intsFile(40, 0),
         [](CGeoReader& r, std::vector<int32_t>& v) {
             v.push_back(r.readInt("first"));
             const uint8_t* p = r.take(13, "thirteen");
             v.push_back(geoGetI32(p + 9));
             v.push_back(r.readInt("third"));
             std::vector<int32_t> block(9);
             r.readInts(block.data(), 9, 2, "block");
             v.insert(v.end(), block.begin(), block.end());
             v.push_back(int32_t(r.position()));
             v.push_back(int32_t(r.bytesLeft()));
         }},
        {"an array past the end names its first piece that is not whole", intsFile(30, 2),
         [](CGeoReader& r, std::vector<int32_t>& v) {
             v.push_back(r.readInt("first"));
             std::vector<int32_t> block(40);
             r.readInts(block.data(), 40, 4, "block");
         }},
        {"a take past the end", intsFile(6, 1),
         [](CGeoReader& r, std::vector<int32_t>& v) {
             v.push_back(r.readInt("first"));
             r.take(30, "record");
         }},
        {"a whole array to the last byte", intsFile(25, 0),
         [](CGeoReader& r, std::vector<int32_t>& v) {
             r.take(1, "odd byte");
             v.resize(24);
             r.readInts(v.data(), 24, 5, "rest");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SOutcome whole = run(c.bytes, 0, c.reads);
        for (size_t window : {1, 4, 7, 16, 1024}) {
            SCOPED_TRACE(window);
            EXPECT_EQ(run(c.bytes, window, c.reads), whole);
        }
    }
    // The stops themselves, as the whole-file reader gives them.
    EXPECT_EQ(run(intsFile(30, 2), 8, cases[1].reads).reason,
              "data\\r.bin: block: 16 bytes at byte 100, only 15 could be read");
    EXPECT_EQ(run(intsFile(6, 1), 8, cases[2].reads).fatal, "read error\ndata\\r.bin");
}

// Arrays read ahead in one read (through the descriptor of an unbuffered stream, or through a
// buffered stream) give what reading each on its own gives: the values, the records after them,
// the stream's position afterwards, and the stop of a short array or record with its reason.
TEST(GeoReader, ArraysReadAheadGiveWhatReadingEachGives) {
    testhome::startWithEmptyProgramFolder();
    // An int, arrays of 5, 0 and 7 values, then two records of 8 bytes (the tail).
    const auto reads = [](bool ahead) {
        return [ahead](CGeoReader& r, std::vector<int32_t>& v) {
            v.push_back(r.readInt("count"));
            std::vector<int32_t> a(5), b(7);
            if (ahead) r.readAhead({{a.data(), 5}, {nullptr, 0}, {b.data(), 7}}, 16);
            r.readInts(a.data(), 5, 2, "first");
            r.readInts(b.data(), 7, 3, "second");
            v.insert(v.end(), a.begin(), a.end());
            v.insert(v.end(), b.begin(), b.end());
            for (int k = 0; k < 2; ++k) v.push_back(geoGetI32(r.take(8, "record") + 4));
            v.push_back(int32_t(r.position()));
        };
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"everything there, and more after it", intsFile(30, 0)},
        {"to the last byte", intsFile(17, 1)},
        {"cut inside the second array", intsFile(10, 3)},
        {"cut inside the first array", intsFile(4, 2)},
        {"cut inside the records", intsFile(15, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SOutcome whole = run(c.bytes, 0, reads(false));
        for (bool unbuffered : {false, true})
            for (size_t window : {1, 4, 16, 1024}) {
                SCOPED_TRACE(testing::Message()
                             << "window " << window << ", unbuffered " << unbuffered);
                EXPECT_EQ(run(c.bytes, window, reads(true), unbuffered), whole);
                EXPECT_EQ(run(c.bytes, window, reads(false), unbuffered), whole);
            }
    }
    EXPECT_EQ(run(intsFile(10, 3), 4, reads(true), true).reason,
              "data\\r.bin: second: 12 bytes at byte 24, only 10 could be read");
}

// A large piece lands half a page from its bytes' place in their file page (where the system's
// copy runs fastest): so does every take that reads one, and each gives the file's bytes.
TEST(GeoReader, LargePiecesArePlacedWithinTheirPages) {
    testhome::startWithEmptyProgramFolder();
    const std::string bytes = intsFile(100000, 0);
    testhome::writeFile("data/r.bin", bytes);
    std::FILE* file = openInDir("data", "r.bin", "rb");
    ASSERT_NE(file, nullptr);
    char skip[3];
    ASSERT_EQ(std::fread(skip, 1, 3, file), 3u);
    {
        CGeoReader reader(file, "data\\r.bin", "read error", "corrupt", 128 * 1024);
        for (int k = 0; k < 5; ++k) {
            const int64_t at = 3 + reader.position();
            const uint8_t* p = reader.take(70000, "block");
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, readDestinationPageOffset(at)) << k;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 70000),
                      bytes.substr(size_t(at), 70000))
                << k;
        }
    }
    DEBUG_FCLOSE(file);
}

// A level of some hundred kilobytes: read in many pieces into many cube blocks, it saves back
// byte for byte, also when it replaces a loaded level; cut short, it stops as a corrupt file.
TEST(GeoReader, ALevelLargerThanTheWindowLoadsWhole) {
    testhome::startWithEmptyProgramFolder();
    geotest::build(geotest::randomTriangles(2500, 0, 120, 4, 23));
    gRaytrace.save("big.geo");
    const std::string saved = testhome::readFile("data/big.geo");
    ASSERT_GT(saved.size(), 600000u);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(gRaytrace.load("big.geo"), 1);
        gRaytrace.save("again.geo");
        EXPECT_EQ(testhome::readFile("data/again.geo"), saved);
    }
    testhome::writeFile("data/cut.geo", saved.substr(0, saved.size() - 100));
    EXPECT_EXIT(
        gRaytrace.load("cut.geo"), testing::ExitedWithCode(1),
        testing::HasSubstr("Fatal: CMorvexRaytrace::loadBinary - corrupt file\ndata\\cut.geo"));
    gRaytrace.freeNewCubeList();
}

// Every field of every cube, as raw bytes: the box, the counts, the vertices, each triangle's
// corners (as vertex numbers), plane and axis, the ground types and both voxel blocks (a missing
// block as a mark). staticFromCurrent takes the current bits for the static ones (a saved file
// holds the current bits, and a load starts both from them).
std::string cubeFields(const CMorvexCube& c, bool staticFromCurrent) {
    std::string out;
    auto raw = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    auto voxels = [&](const uint8_t* bits) {
        if (bits)
            raw(bits, VOXEL_BYTES);
        else
            out += "none";
    };
    raw(&c.minimum, sizeof c.minimum);
    raw(&c.maximum, sizeof c.maximum);
    raw(&c.vertexCount, 4);
    raw(&c.triangleCount, 4);
    raw(c.vertices, sizeof(CVector) * size_t(c.vertexCount));
    for (int32_t k = 0; k < c.triangleCount; ++k) {
        const SCubeTriangle& t = c.triangles[k];
        for (const CVector* corner : t.corner) {
            const int64_t index = corner - c.vertices;
            raw(&index, sizeof index);
        }
        raw(&t.normal, sizeof t.normal);
        raw(&t.distance, 4);
        raw(&t.axis, 4);
    }
    raw(c.groundTypes, size_t(c.triangleCount));
    voxels(c.voxelBits);
    voxels(staticFromCurrent ? c.voxelBits : c.staticVoxelBits);
    return out;
}

// A level read in many pieces into many cube blocks holds, field for field, what was saved.
TEST(GeoReader, ALoadedLevelHoldsEveryFieldItWasSavedWith) {
    testhome::startWithEmptyProgramFolder();
    geotest::build(geotest::randomTriangles(2500, 0, 120, 4, 31));
    // Current bits that differ from the static ones: the file holds the current ones.
    for (int64_t i = 0; i < gRaytrace.cellCount(); i += 5)
        if (gRaytrace.cubes[i].voxelBits) gRaytrace.cubes[i].voxelBits[i % 64] ^= 0x21;
    std::vector<std::string> saved;
    for (int64_t i = 0; i < gRaytrace.cellCount(); ++i)
        saved.push_back(cubeFields(gRaytrace.cubes[i], true));
    gRaytrace.save("fields.geo");
    ASSERT_GT(testhome::readFile("data/fields.geo").size(), 600000u);
    ASSERT_EQ(gRaytrace.load("fields.geo"), 1);
    ASSERT_EQ(gRaytrace.cellCount(), int64_t(saved.size()));
    for (int64_t i = 0; i < gRaytrace.cellCount(); ++i)
        EXPECT_EQ(cubeFields(gRaytrace.cubes[i], false), saved[size_t(i)]) << "cube " << i;
    gRaytrace.freeNewCubeList();
}

// A cube's first unsound triangle record is the one the reason names, whichever of its checks
// fails; sound records on the limits pass.
TEST(GeoReader, TheFirstUnsoundTriangleIsTheOneNamed) {
    testhome::startWithEmptyProgramFolder();
    // Three triangles on three planes inside the one cell.
    geotest::build({{{CVector(1, 1, 1), CVector(4, 1, 1), CVector(1, 1, 4)}, 2},
                    {{CVector(6, 2, 2), CVector(6, 5, 2), CVector(6, 2, 5)}, 3},
                    {{CVector(2, 6, 8), CVector(5, 6, 8), CVector(2, 9, 8)}, 4}});
    ASSERT_EQ(gRaytrace.cellCount(), 1);
    const int32_t v = gRaytrace.cubes[0].vertexCount;
    ASSERT_GE(gRaytrace.cubes[0].triangleCount, 3);
    gRaytrace.save("good.geo");
    const std::string good = testhome::readFile("data/good.geo");
    const size_t records = 52 + 32 + 12 * size_t(v);
    // Field f (0..2 the corners, 7 the axis) of triangle k.
    auto field = [&](int k, int f) { return records + 32 * size_t(k) + 4 * size_t(f); };
    struct SCase {
        const char* what;
        std::vector<std::pair<size_t, uint32_t>> edits;
        int named; // -1: the file loads
    };
    const SCase cases[] = {
        {"an index at the count, then an axis", {{field(1, 1), uint32_t(v)}, {field(2, 7), 3}}, 1},
        {"an axis of -1, then an index of -1",
         {{field(1, 7), 0xFFFFFFFF}, {field(2, 0), 0xFFFFFFFF}},
         1},
        {"the first corner of the first triangle", {{field(0, 0), 0x80000000}}, 0},
        {"the last corner of the last triangle", {{field(2, 2), uint32_t(v)}}, 2},
        {"the limits themselves are sound",
         {{field(0, 2), uint32_t(v - 1)}, {field(1, 0), 0}, {field(1, 7), 2}, {field(2, 7), 0}},
         -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        for (const auto& [at, value] : c.edits)
            for (int b = 0; b < 4; ++b) bytes[at + size_t(b)] = char(value >> (8 * b));
        testhome::writeFile("data/case.geo", bytes);
        if (c.named < 0) {
            EXPECT_EQ(gRaytrace.load("case.geo"), 1);
            continue;
        }
        const std::string reason = "data\\case.geo: cube 0, triangle " + std::to_string(c.named) +
                                   ": a vertex index outside 0.." + std::to_string(v - 1) +
                                   " or a projection axis outside 0..2\n"
                                   "Fatal: CMorvexRaytrace::loadBinary - corrupt file\n"
                                   "data\\case.geo";
        EXPECT_EXIT(gRaytrace.load("case.geo"), testing::ExitedWithCode(1),
                    testing::HasSubstr(reason));
    }
    gRaytrace.freeNewCubeList();
}

} // namespace
