// settings_fuzz.cpp - fuzz target of the settings file: each input is system\grimholt.ini; it
// is loaded, saved, loaded again and saved again, and the second save must leave the file as
// the first wrote it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/settings.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("system/grimholt.ini", std::string(reinterpret_cast<const char*>(data), size));
    std::string first, second;
    const bool finished = fuzz::runInput([&] {
        loadSettings();
        saveSettings();
        first = testhome::readFile("system/grimholt.ini");
        loadSettings();
        saveSettings();
        second = testhome::readFile("system/grimholt.ini");
    });
    if (finished && first != second) std::abort(); // what was saved did not load back
    return 0;
}

// The sample folder's settings file, and one with a value in every section.
std::vector<std::string> fuzzSeeds() {
    return {fuzz::sampleFile("system/grimholt.ini"),
            "[Graphics]\ngamePIXX=800\ngamePIXY=600\nrendererDLLPath=bwxd3d.dll\n[Sound]\n"
            "DeviceName=Primary\n[Control]\ngameControl=1\nkeyJump=57\n[Debug]\n"
            "logConsoleFlag=1\n[Editor]\ngroundTypeDirectory=.\\GroundTypes\n"};
}
