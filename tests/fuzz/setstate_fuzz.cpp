// setstate_fuzz.cpp - fuzz target of the set's saved-game block: the first byte of the input is
// the set's camera count (0..250), the rest is read as one block, the changed-count warning
// answered with Enter from the headless frame hook. A block that loads saves and loads again to
// the same flags; a refused version stops with its report (the end of that input).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "platform/headless.h"
#include "sets/set.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

constexpr int ENTER_KEY = 28;

// Every frame a box shows gets Enter.
void pressEnter(uint32_t, void*) {
    plat::headless::injectKey(ENTER_KEY, true);
    plat::headless::injectKey(ENTER_KEY, false);
}

void loadFrom(const char* path) {
    std::FILE* in = DEBUG_FOPEN(path, "rt");
    if (!in) std::abort();
    gSet.loadState(in);
    DEBUG_FCLOSE(in);
}

void saveTo(const char* path) {
    std::FILE* out = DEBUG_FOPEN(path, "wt");
    if (!out) std::abort();
    gSet.saveState(out);
    DEBUG_FCLOSE(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    if (size < 1) return 0;
    const int32_t cameras = data[0] % (MAX_SET_CAMERAS + 1);
    fuzz::putFile("case.txt", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    fuzz::runInput([cameras] {
        plat::headless::reset();
        plat::headless::setFrameHook(pressEnter, nullptr);
        fuzz::CToolkit toolkit;
        gSet.cameraCount = cameras;
        for (int32_t i = 0; i < MAX_SET_CAMERAS; ++i) gSet.cameras[i].directorEnabled = 0;
        loadFrom("case.txt");
        int32_t flags[MAX_SET_CAMERAS];
        for (int32_t i = 0; i < cameras; ++i) flags[i] = gSet.cameras[i].directorEnabled;
        saveTo("out.txt");
        loadFrom("out.txt");
        for (int32_t i = 0; i < cameras; ++i)
            if (gSet.cameras[i].directorEnabled != flags[i]) std::abort();
    });
    plat::headless::setFrameHook(nullptr, nullptr);
    gSet.cameraCount = 0;
    return 0;
}

// A set of three cameras with its own block, one that gained and one that lost a camera.
std::vector<std::string> fuzzSeeds() {
    const std::string head = "// Set state version\n1\n// Camera count, enabled list\n";
    return {std::string(1, char(3)) + head + "3\n1\n0\n1\n",
            std::string(1, char(4)) + head + "3\n1\n1\n0\n",
            std::string(1, char(2)) + head + "3\n0\n1\n1\n"};
}
