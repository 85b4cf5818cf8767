// probe.cpp - a program with grimedit's global operators and a host library, run by
// globalnew_test in a program folder of its own. The first argument names what it does:
//   clean        blocks pass between the program and the host library, all released
//   leak         as clean, and the program leaks a 40-byte block
//   hostoverrun  a byte is written past a host block before the program deletes it
//   hostcall     as clean, and code of the program keeps a block it allocated inside a host
//                call (as a driver's static objects do through the program's std::string)
//   hostthread   as clean, and a thread the program did not start keeps a block
//   programthread  as clean, and a thread the program started leaks a 40-byte block
#include <atomic>
#include <cstring>
#include <pthread.h>
#include <string>

#include "platform/hostalloc.h"
#include "platform/platform.h"
#include "tests/foundation/globalnew/probehost.h"

namespace {

// Keeps the leaked block from being optimised away.
char* volatile gLeaked = nullptr;
// What a host keeps until the process ends.
std::string* volatile gHostKept = nullptr;
std::atomic<bool> gThreadDone{false};

void* keepOnHostThread(void*) {
    gHostKept = new std::string(300, 'h');
    return nullptr;
}

void leakOnProgramThread(void*) {
    gLeaked = new char[40];
    gThreadDone = true;
}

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
    } else if (std::strcmp(what, "hostcall") == 0) {
        plat::CHostCall host;
        gHostKept = new std::string(300, 'c');
    } else if (std::strcmp(what, "hostthread") == 0) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, keepOnHostThread, nullptr) != 0) return 3;
        pthread_join(thread, nullptr);
    } else if (std::strcmp(what, "programthread") == 0) {
        if (!plat::createThread(leakOnProgramThread, nullptr)) return 3;
        while (!gThreadDone) plat::sleepMilliseconds(1);
    }
    return 0;
}
