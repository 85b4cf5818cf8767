// probe.cpp - a program with grimedit's global operators and a host library, run by
// globalnew_test in a program folder of its own. The first argument names what it does:
//   clean        blocks pass between the program and the host library, all released
//   leak         as clean, and the program leaks a 40-byte block
//   hostoverrun  a byte is written past a host block before the program deletes it
#include <cstring>
#include <string>

#include "tests/foundation/globalnew/probehost.h"

namespace {

// Keeps the leaked block from being optimised away.
char* volatile gLeaked = nullptr;

// Blocks cross the boundary both ways, and the C++ library's own code grows a string.
void tradeBlocks() {
    delete[] probeHostMake(16);
    probeHostDestroy(new char[24]);
    probeHostKeep(64);
    std::string grown(200, 'x');
    grown += grown;
}

} // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    tradeBlocks();
    if (std::strcmp(what, "leak") == 0) {
        gLeaked = new char[40];
    } else if (std::strcmp(what, "hostoverrun") == 0) {
        char* block = probeHostMake(16);
        block[16] = 1;
        delete[] block;
    }
    return 0;
}
