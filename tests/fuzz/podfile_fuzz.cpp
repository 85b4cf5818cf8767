// podfile_fuzz.cpp - libFuzzer target of the archive reader: each input is written as an archive
// (once named .pod, once .epd) and run through every archive reader (podfile_exercise.h).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/foundation/podfile_exercise.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"fuzz.pod", "fuzz.epd"}) {
        std::string problem = podexercise::exercise(bytes, name);
        if (!problem.empty()) std::abort();   // an opened archive broke an invariant
    }
    return 0;
}
