// replay_main.cpp - the replay driver of a fuzz target without libFuzzer: runs the target's seeds
// and every file of the folders (or the files) named on the command line through
// LLVMFuzzerTestOneInput, in name order, one process for all. A crash, a sanitizer report or an
// abort of the target ends the run with its report; otherwise it says how many inputs ran and
// exits 0.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

void runOne(const std::string& bytes, const std::string& what) {
    std::fprintf(stdout, "replaying %s (%zu bytes)\n", what.c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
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
