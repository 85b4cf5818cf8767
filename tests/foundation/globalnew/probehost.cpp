// probehost.cpp - a stand-in host library: its static object is built when the library loads,
// before the program's own static objects (and so before the program's leak checker), and
// destroyed after them; it keeps a cache until the process ends and trades blocks with the
// program. None of this is the program's to report.
#include "tests/foundation/globalnew/probehost.h"

namespace {

// The sizes of the blocks a host library once left in the report.
struct SLoadTimeTables {
    char* first = new char[120];
    char* second = new char[72];
    ~SLoadTimeTables() {
        delete[] first;
        delete[] second;
    }
};

SLoadTimeTables gTables;
char* gCache = nullptr;

} // namespace

char* probeHostMake(std::size_t size) { return new char[size]; }

void probeHostDestroy(char* block) { delete[] block; }

void probeHostKeep(std::size_t size) {
    if (!gCache) gCache = new char[size];
}
