// firestate_fuzz.cpp - fuzz target of the fire system's "Fire state" block: each input is read as
// one block. A block that loads saves, loads again and saves again to the same text; a refused
// one leaves no crater active.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/textdamage.h"
#include "weapons/firesystem.h"

namespace {

int loadFrom(const char* path) {
    int result = 0;
    fuzz::readText(path, [&](std::FILE* in) { result = gFire.loadState(in); });
    return result;
}

std::string saveTo(const char* path) {
    return fuzz::writtenText(path, [](std::FILE* out) { gFire.saveState(out); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("case.txt", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        if (!loadFrom("case.txt")) {
            for (const CCrater& c : gFire.craters)
                if (c.active) std::abort();
            return;
        }
        const std::string first = saveTo("out.txt");
        if (!loadFrom("out.txt") || saveTo("out.txt") != first) std::abort();
    });
    gFire.reset();
    return 0;
}

// An empty block, one with two craters, and the second with CRLF ends.
std::vector<std::string> fuzzSeeds() {
    std::string empty = "Fire state\n1\n";
    std::string two = "Fire state\n1\n";
    for (int i = 0; i < 20; ++i) {
        const char* head = i == 0
                               ? "1,1,0.100000,0.500000\n"
                               : (i == 7 ? "1,0,0.000000,2.250000\n" : "0,0,0.000000,0.000000\n");
        empty += "0,0,0.000000,0.000000\n";
        two += head;
        for (int k = 0; k < 8; ++k) {
            empty += "0.000000,0.000000,0.000000\n";
            two +=
                i == 0 || i == 7 ? "1.500000,-2.000000,3.250000\n" : "0.000000,0.000000,0.000000\n";
        }
    }
    return {empty, two, textdamage::withCrlf(two)};
}
