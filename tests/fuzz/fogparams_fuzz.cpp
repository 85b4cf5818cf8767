// fogparams_fuzz.cpp - fuzz target of the fog block reader of the set and camera files: the
// input's first byte chooses the set version (25 without the temperature line, 26 with it), the
// rest is the block. A block read in whole is written back and must read again to the same
// colour indices.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "scene/fogparams.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const int version = input.u8() & 1 ? 26 : 25;
    fuzz::putFile("fog.txt", input.rest());
    fuzz::runInput([version] {
        std::FILE* in = DEBUG_FOPEN("fog.txt", "rt");
        if (!in) std::abort();
        SFogParams record;
        const int read = readFogParams(record, in, version);
        DEBUG_FCLOSE(in);
        if (read == 0) return;
        if (read != 1) std::abort();
        std::FILE* out = DEBUG_FOPEN("back.txt", "wt");
        if (!out) std::abort();
        writeFogParams(record, out);
        DEBUG_FCLOSE(out);
        std::FILE* back = DEBUG_FOPEN("back.txt", "rt");
        if (!back) std::abort();
        SFogParams again;
        const int reread = readFogParams(again, back, 26);
        DEBUG_FCLOSE(back);
        if (reread != 1) std::abort();
        for (int i = 0; i < 3; ++i)
            if (again.colorIndex[i] != record.colorIndex[i]) std::abort();
    });
    return 0;
}

// Blocks of both set versions as the set editor writes them, with CRLF lines.
std::vector<std::string> fuzzSeeds() {
    return {std::string(1, '\1') + "fogR,fogG,fogB\n12,34,56\nfogVel\n0.500000,-1.250000,0.000000\n"
                                   "128.000000,0.750000\n50.000000\n",
            std::string(1, '\0') + "fogR,fogG,fogB\r\n1,2,3\r\nfogVel\r\n0,0,0\r\n0,0\r\n"};
}
