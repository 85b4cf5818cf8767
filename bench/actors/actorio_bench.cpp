// actorio_bench.cpp - reading actor blocks: a file of 2,000 blocks of the test class (a value of
// every kind, tests/actors/widget.h) read whole into memory and loaded block by block from a
// stream over it, as the mission load reads its file, against reading the same file line by line
// with std::getline (what any text reader must do at least). Ratio: reference time / our time (1
// would be as fast as the reference).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/timepair.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "tests/actors/widget.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int BLOCKS = 2000;

void BM_LoadBlocksAgainstGetline(benchmark::State& state) {
    widgettest::CWidget widget;
    copyString(widget.name, sizeof widget.name, "w1");
    const std::string path = testhome::hostFile("blocks.txt");
    {
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (!out) {
            state.SkipWithError("cannot write the blocks");
            return;
        }
        for (int i = 0; i < BLOCKS; ++i) widget.save(out);
        std::fclose(out);
    }
    widgettest::CWidget back;
    std::vector<char> text;
    size_t lines = 0;
    benchpair::timePair(
        state,
        [&] {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (!file) return;
            text.resize(size_t(streamBytesLeft(file)));
            const size_t size = std::fread(text.data(), 1, text.size(), file);
            std::fclose(file);
            std::FILE* in = openMemoryStream(text.data(), size);
            if (!in) return;
            for (int i = 0; i < BLOCKS; ++i) back.load(in);
            std::fclose(in);
        },
        [&] { lines = benchpair::getlineCount(path); });
    if (std::string(back.name) != "w1" || lines == 0)
        state.SkipWithError("the blocks did not load");
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_LoadBlocksAgainstGetline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
