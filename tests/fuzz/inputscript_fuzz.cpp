// inputscript_fuzz.cpp - fuzz target of the headless backend's input script parser: each input
// is a script. The events must come back in frame order with frames from 1, and the bad lines
// must be counted once each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/inputscript.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    fuzz::runInput([&] {
        plat::HostVector<plat::SScriptEvent> events;
        const int bad = plat::parseInputScript(
            std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt", sink, events);
        if (bad < 0) std::abort();
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].frame < 1) std::abort();
            if (i > 0 && events[i].frame < events[i - 1].frame) std::abort();
            if (events[i].verb < plat::eVerbDown || events[i].verb > plat::eVerbShot) std::abort();
        }
    });
    return 0;
}

// Every verb once, with comments, CRLF lines and a bad line (the sample folder has no script).
std::vector<std::string> fuzzSeeds() {
    return {"# frame verb arguments\n1  key 28          # Enter\n5  down 29\n6  key 32\n7  up 29\n"
            "10 char hello # not a comment\n12 mouse 320 240\n12 press 1\n13 release 1\n"
            "20 activate 0\n25 activate 1\n30 shot title.png\n31 close\n",
            "1 key 1\r\n2 mouse -5 99999999999\r\nbad line\r\n0 key 1\r\n"};
}
