// replay_main.cpp - the replay driver of the fuzz targets without libFuzzer:
//     fuzz_replay TARGET [FOLDER | FILE]...
// runs the seeds of the target named first (tests/fuzz/TARGET.cpp) and every file of the
// folders (or the files) named after it through its LLVMFuzzerTestOneInput, in name order, one
// process for all. A crash, a sanitizer report or an abort of the target ends the run with its
// report; otherwise it says how many inputs ran and exits 0 (2 for an unknown target).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/replaytargets.h"
#include "tests/support/testhome.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The target this run replays.
const SFuzzTarget* sTarget = nullptr;

void runOne(const std::string& bytes, const std::string& what) {
    std::fprintf(stdout, "replaying %s (%zu bytes)\n", what.c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

// The entries the support (LLVMFuzzerInitialize) and runOne call: the chosen target's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return sTarget->testOneInput(data, size);
}

std::vector<std::string> fuzzSeeds() { return sTarget->seeds(); }

int main(int argc, char** argv) {
    for (const SFuzzTarget* t = gFuzzTargets; argc > 1 && t->name; ++t)
        if (std::string(t->name) == argv[1]) sTarget = t;
    if (!sTarget) {
        std::fprintf(stderr,
                     "usage: %s TARGET [FOLDER | FILE]... (TARGET: a tests/fuzz/*_fuzz.cpp "
                     "name)\n",
                     argv[0]);
        return 2;
    }
    --argc;
    ++argv;
    LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    const std::vector<std::string> seeds = fuzzSeeds();
    for (size_t i = 0; i < seeds.size(); ++i, ++count)
        runOne(seeds[i], "seed " + std::to_string(i));
    for (int a = 1; a < argc; ++a) {
        namespace fs = std::filesystem;
        std::vector<fs::path> files;
        std::error_code error;
        if (fs::is_directory(argv[a], error)) {
            for (const fs::directory_entry& e : fs::directory_iterator(argv[a], error))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(argv[a]);
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            runOne(testhome::readFile(f.string()), f.string());
            ++count;
        }
    }
    const fuzz::SRunCounts runs = fuzz::runCounts();
    std::printf("%d inputs replayed: %d runs to the end, %d ended by a fatal stop\n", count,
                runs.finished, runs.stopped);
    return 0;
}
