// scriptstate_fuzz.cpp - fuzz target of the script's saved-game block: each input is read as one
// block for a loaded test script. A block that loads saves, loads again and saves again to the
// same text; a refused one stops with its report (the end of that input); the changed-script
// warning is answered with Escape.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/script.h"
#include "foundation/debugmem.h"
#include "platform/headless.h"
#include "tests/actors/scripttest.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/textdamage.h"

namespace {

constexpr int ESCAPE_KEY = 1;
const char* const SCRIPT = "gosub a\nend\n:a\ngosub b\nreturn\n:b\nwait(5)\nreturn\n";

void pressEscape(uint32_t, void*) {
    plat::headless::injectKey(ESCAPE_KEY, true);
    plat::headless::injectKey(ESCAPE_KEY, false);
}

void loadFrom(const char* path) {
    fuzz::readText(path, [](std::FILE* in) { gScript.loadState(in); });
}

std::string saveTo(const char* path) {
    return fuzz::writtenText(path, [](std::FILE* out) { gScript.saveState(out); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::putFile("case.txt", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::putFile("world/state.scr", SCRIPT);
    auto* world = new scripttest::CScriptWorld();
    gScript.load("state.scr", 1); // outside the input: its blocks outlive a stop
    fuzz::runInput([] {
        plat::headless::reset();
        plat::headless::setFrameHook(pressEscape, nullptr);
        fuzz::CToolkit toolkit;
        loadFrom("case.txt");
        if (gScript.nextCmd < 0 || gScript.nextCmd >= gScript.statementCount()) std::abort();
        const std::string first = saveTo("out.txt");
        loadFrom("out.txt");
        if (saveTo("out.txt") != first) std::abort();
    });
    plat::headless::setFrameHook(nullptr, nullptr);
    delete world;
    return 0;
}

// A block saved two gosubs deep, a version 3 block and the first with CRLF ends.
std::vector<std::string> fuzzSeeds() {
    const std::string full =
        "// CScript version\n6\n// gGame->letterboxMode\n1\n// gGame->allowDamageFlag\n0\n"
        "// gGame->allowEnemyAttackFlag\n0\n// letterBoxBlackT\n0.5\n// nextCmd\n6\n"
        "// currentMessage\n\"Hello, 'you'\"\n// cmdTimer\n2.5\n// dialogWavTime\n-1\n"
        "// whoIsSpeaking\n\"bob\"\n// focusActor\n\"hero\"\n// focusActorLocked\n1\n"
        "// callStack count, list\n2\n1\n4\n// CRC\n12345\n";
    const std::string old = "// v\n3\n// l\n0\n// d\n1\n// e\n1\n// t\n0\n// n\n1\n// m\n\"\"\n"
                            "// c\n-1\n// w\n-1\n// s\n\"(none)\"\n// f\n\"nobody\"\n";
    const std::string crlf = textdamage::withCrlf(full);
    return {full, old, crlf};
}
