// podbuild_bench.cpp - building a "POD2" archive of 1,000 files (the archive writer: each file
// read, checksummed and copied, the trail and the whole-file CRC written, the temporary file
// renamed into place) against copying the same files into one file with 64 KB reads and writes.
// Both run in every iteration; "ratio" is the copy's time over the build's (1: the build costs
// no more than the copy).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/timepair.h"
#include "foundation/podbuild.h"
#include "tests/support/testhome.h"

namespace {

constexpr int FILE_COUNT = 1000;

// 1,000 files of 1 to 64 KB in a temporary folder, with their archive members.
struct SSources {
    testhome::CTempFolder folder;
    std::vector<SPodBuildMember> members;
    SSources() {
        uint32_t state = 1;
        for (int i = 0; i < FILE_COUNT; ++i) {
            state = state * 1103515245u + 12345u;
            std::string bytes(1024 + (state >> 16) % 64512, '\0');
            for (char& c : bytes) {
                state = state * 1103515245u + 12345u;
                c = char(state >> 16);
            }
            const std::string name = "FILE" + std::to_string(i) + ".DAT";
            testhome::writeFile(folder.file(name), bytes);
            members.push_back({"DATA\\" + name, folder.file(name), int32_t(bytes.size()), 0});
        }
    }
};

const SSources& sources() {
    static SSources s;
    return s;
}

void copyAll(const SSources& s, const std::string& target) {
    static std::vector<char> block(65536);
    std::FILE* out = std::fopen(target.c_str(), "wb");
    for (const SPodBuildMember& m : s.members) {
        std::FILE* in = std::fopen(m.source.c_str(), "rb");
        for (size_t n; (n = std::fread(block.data(), 1, block.size(), in)) > 0;)
            std::fwrite(block.data(), 1, n, out);
        std::fclose(in);
    }
    std::fclose(out);
}

void BM_BuildAgainstCopy(benchmark::State& state) {
    const SSources& s = sources();
    SPodBuildInput input;
    input.members = s.members;
    input.volumeName = "bench";
    input.userName = "bench";
    input.target = s.folder.file("OUT.POD");
    const SPodBuildIo io = hostPodBuildIo();
    benchpair::timePair(
        state,
        [&] {
            const SPodBuildResult result = writePod2Archive(input, io, nullptr);
            if (result.error != ePodBuildDone) state.SkipWithError("the build failed");
        },
        [&] { copyAll(s, s.folder.file("COPY.DAT")); });
}
BENCHMARK(BM_BuildAgainstCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
