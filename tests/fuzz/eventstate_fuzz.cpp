// eventstate_fuzz.cpp - fuzz target of the event list's saved-game block: each input is read as
// one block. A block that loads saves, loads again and saves again to the same text; a refused
// one stops with its report (the end of that input).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "foundation/debugmem.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/textdamage.h"

namespace {

void loadFrom(const char* path) {
    fuzz::readText(path, [](std::FILE* in) { gEventList.loadState(in); });
}

std::string saveTo(const char* path) {
    return fuzz::writtenText(path, [](std::FILE* out) { gEventList.saveState(out); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("case.txt", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        gEventList.init();
        loadFrom("case.txt");
        const std::string first = saveTo("out.txt");
        gEventList.init();
        loadFrom("out.txt");
        if (saveTo("out.txt") != first) std::abort();
    });
    gEventList.init();
    return 0;
}

// A block of every part, an empty one, an old version 3 block and the first with CRLF ends.
std::vector<std::string> fuzzSeeds() {
    const std::string full = "// CEventList version\n5\n// eventCount, list\n2\nOPEN\nCLOSE\n"
                             "// currentEventCount, list\n1\nSHUT\n"
                             "// persistentEventCount, list\n1\nDOOR\n"
                             "// timerCount, list(duration, name)\n1\n1.500000, alarm\n"
                             "// counterCount, list(value, name)\n2\n3, keys\n-7, debt\n"
                             "// actorVarCount, list(varName, actorName)\n1\n\"@g\", \"guard\"\n"
                             "// gameFlagCount, list\n1\nMETBOB\n";
    const std::string empty = "// CEventList version\n5\n// eventCount, list\n0\n"
                              "// currentEventCount, list\n0\n// persistentEventCount, list\n0\n"
                              "// timerCount, list(duration, name)\n0\n"
                              "// counterCount, list(value, name)\n0\n"
                              "// actorVarCount, list(varName, actorName)\n0\n"
                              "// gameFlagCount, list\n0\n";
    const std::string old =
        "// v\n3\n// e\n1\nA\n// c\n0\n// p\n0\n// t\n1\n2.0, t\n// n\n1\n4, n\n";
    const std::string crlf = textdamage::withCrlf(full);
    return {full, empty, old, crlf};
}
