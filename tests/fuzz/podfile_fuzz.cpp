// podfile_fuzz.cpp - fuzz target of the archive reader: each input is an archive file, written
// once as a .pod and once as an .epd (so the first version, "POD2", "POD3" and .epd all come
// from the same bytes), and run through the open, every lookup, member information, member
// streams, records and the CRC checks (podfile_exercise.h).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/foundation/podfile_exercise.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"fuzz.pod", "fuzz.epd"}) {
        std::string problem;
        fuzz::runInput([&] { problem = podexercise::exercise(bytes, name); });
        if (!problem.empty()) std::abort();   // an opened archive broke an invariant
    }
    return 0;
}

// The sample folder's archive and one archive of every version.
std::vector<std::string> fuzzSeeds() {
    using namespace podwriter;
    const std::vector<SMember> members = sampleMembers();
    const SAudit audit{"editor", 1234, 1, "ART\\DOOR.RAW", 1, 2, 3, 4};
    return {fuzz::sampleFile("enemy.pod"), buildPod1(members), buildPod2(members, {audit}),
            buildPod3(members, 5, {{"OTHER.POD", 1, 1}}, {audit}), buildEpd(members)};
}
