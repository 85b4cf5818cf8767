// buildproject_fuzz.cpp - fuzz target of the model build's project header and batch lines.
// Input fields (CInput): part() a precompute file's project header, rest() a batch list whose
// lines are parsed one by one. Every path read must end within its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/skeletal/modelbuild.h"
#include "foundation/debugmem.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

void checkPaths(const SModelBuildProject& p) {
    for (const char* path : {p.posFilename, p.sklFilename, p.s3dFilename})
        if (std::memchr(path, 0, MODEL_BUILD_PATH_SIZE) == nullptr) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput in(data, size);
    fuzz::putFile("case.lod", in.part());
    const std::string lines = in.rest();
    fuzz::runInput([&] {
        fuzz::readText("case.lod", [](std::FILE* file) {
            SModelBuildProject p;
            p.read(file);
            checkPaths(p);
            if (p.buildMode != 0 || p.lodFaceTarget != 0) std::abort();
        });
        size_t start = 0;
        while (start < lines.size()) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            const std::string line = lines.substr(start, end - start);
            SModelBuildProject p;
            if (p.parseBatchLine(line.c_str())) {
                checkPaths(p);
                if (!p.posFilename[0] || !p.sklFilename[0]) std::abort();
            }
            start = end + 1;
        }
    });
    return 0;
}

std::vector<std::string> fuzzSeeds() {
    const std::string header = "// version\n1\n// posFilename\n\"models\\orc.pos\"\n"
                               "// sklFilename\n\"orc.skl\"\n// s3dFilename\n\"\"\n"
                               "// forShadows\n1\n";
    return {fuzz::COutput()
                .part(header)
                .rest("\"a.pos\", \"b.skl\", \"c.s3d\", 300, 40\n\"a.pos\", \"b.skl\"\nnone\n")
                .bytes()};
}
