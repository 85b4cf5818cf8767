// fonttable_fuzz.cpp - fuzz target of the font table's start-up. Input: which of the six font
// bitmaps it replaces (a byte, taken modulo 6), then that bitmap's bytes; the other five are
// the sample folder's. initFonts loads all six on a 32-bit screen, each draws a line, and
// releaseFonts takes them down again.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzzsupport.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"

namespace {

const char* const FILES[6] = {"zyrfont.raw",  "zyrsmall.raw", "menufont.raw",
                              "fnte_pfd.RAW", "fnte_f.RAW",   "micro.raw"};

// Puts the sample's bitmap back where an earlier input replaced it.
int sReplaced = -1;

void restore(int index) {
    fuzz::putFile(std::string("art/") + FILES[index],
                  fuzz::sampleFile(std::string("art/") + FILES[index]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (sReplaced < 0) {
        for (int i = 0; i < 6; ++i) {
            restore(i);
            const std::string act =
                std::string(FILES[i]).substr(0, std::string(FILES[i]).find('.'));
            fuzz::putFile("art/" + act + ".act", fuzz::sampleFile("art/" + act + ".act"));
        }
    } else {
        restore(sReplaced);
    }
    fuzz::CInput input(data, size);
    sReplaced = input.u8() % 6;
    fuzz::putFile(std::string("art/") + FILES[sReplaced], input.rest());
    fuzz::runInput(
        [] {
            fuzz::CScreen screen(100, 60, 32);
            initFonts();
            for (CBitFont* font :
                 {gMediumFont, gTinyFont, gThemeFont, gDebugFont, gConsoleFont, gMicroFont})
                font->drawText("Fonts 0123 \xC5", 2, 2, -1, 3);
            releaseFonts();
        },
        releaseFonts);
    return 0;
}

// Each of the six sample bitmaps as the replaced one.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (int i = 0; i < 6; ++i)
        seeds.push_back(fuzz::COutput()
                            .u8(uint32_t(i))
                            .rest(fuzz::sampleFile(std::string("art/") + FILES[i]))
                            .bytes());
    return seeds;
}
