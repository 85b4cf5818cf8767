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

} // namespace
