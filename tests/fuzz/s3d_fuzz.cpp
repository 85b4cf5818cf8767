// s3d_fuzz.cpp - fuzz target of the keyframed model's S3D scene import: each input is
// models\case.s3d. The import's question about the textures is answered with Enter (the first
// choice: the textures are not copied) on the headless display. A scene that imports goes
// through the editor's work (s3d_exercise.h: the export and its import again to the same counts,
// the model tools, a save and the shape editor's hand-over); a refused one stops with its report
// (the end of that input).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/scene/models/s3d_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::putFile("models/case.s3d", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        plat::headless::reset();
        plat::headless::setFrameHook(s3dexercise::pressEnter, nullptr);
        fuzz::CToolkit toolkit;
        const std::string broken = s3dexercise::importAndExercise("case.s3d");
        if (!broken.empty()) {
            std::fprintf(stderr, "s3d_fuzz: %s\n", broken.c_str());
            std::abort();
        }
    });
    return 0;
}

// Two frames of a quad and a triangle beyond the texture list, with a light, a camera, notes
// and opacities; and a one-frame triangle.
std::vector<std::string> fuzzSeeds() {
    return {s3dexercise::goodScene(),
            "//\n102\n//\n1,1,3,1,1,0,0\n//\n0,3,0,1,\"t\"\n//\nwood.tga\n//\n"
            "0, 0,0,0, 1,1,0, 2,0,1\n//\n0,0,0\n1,0,0\n0,1,0\n"};
}
