// bon_fuzz.cpp - fuzz target of the bone structure's .BON import: each input is case.bon, read
// with importBON. A structure that loads must hold its order: parents before children, the order
// map a permutation, the hierarchy equal to itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/skeletal/bonestructure.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/bon_testutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("case.bon", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        CBoneStructure bones;
        bones.importBON("case.bon");
        bool taken[MAX_BONE_STRUCTURE_BONES] = {};
        for (int32_t b = 0; b < bones.boneCount; ++b) {
            if (bones.bones[b].parent >= b || bones.bones[b].parent < -1) std::abort();
            const int32_t at = bones.orderMap[b];
            if (at < 0 || at >= bones.boneCount || taken[at]) std::abort();
            taken[at] = true;
        }
        if (!bones.sameHierarchy(bones)) std::abort();
    });
    return 0;
}

// The three-bone chain over two frames, and bones listed children first.
std::vector<std::string> fuzzSeeds() {
    return {bontest::bonText(bontest::chainBones(), bontest::chainFrames(2, 1.0f)),
            bontest::bonText({{"hand", 2}, {"ARM", 2}, {"body", -1}},
                             {bontest::SBonFrame(3)})};
}
