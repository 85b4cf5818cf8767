// font_fuzz.cpp - fuzz target of the bitmap font readers. Input: a mode byte. Mode 0: a 16-bit
// width and height, the first character, the background index, then the font bitmap; it is
// loaded (with the sample's medium font palette beside it). Mode 1: a font description naming
// "font.raw" or any other bitmap. Whatever loads draws, measures and wraps text at 8, 16 and 32
// bits per pixel, with and without partial clipping, and near the ends of the int range.
#include <climits>
#include <cstdint>
#include <string>

#include "raster/pipeline3d.h"
#include "tests/fuzz/fuzzsupport.h"
#include "ui/bitfont.h"

namespace {

constexpr int64_t MAX_PIXELS = 1 << 20;
const char* const TEXT = "Hello, world!\r\nA\tB \xC5\xFF\n\n  x";

void exercise(CBitFont& font) {
    for (int bits : {8, 16, 32}) {
        fuzz::CScreen screen(80, 40, bits);
        setShadeLevel(0xC000);
        font.remapPalette();
        for (int partial : {0, 1}) {
            font.setPartialClip(partial);
            font.drawText(TEXT, -7, -3, -1, 3);
            font.drawText(TEXT, 40, 20, -2, -1);
            font.drawTextRight(79, 30, -3, 5, TEXT);
            font.drawTextCentered(INT_MAX, INT_MIN, 7, 2, TEXT);
            font.drawTextInWindow(10, 9, -1, TEXT);
        }
    }
    (void)font.getTextWidth(TEXT);
    (void)font.getTextHeight(TEXT);
    char lines[4][64];
    font.wrapText(TEXT, &lines[0][0], 4, 64, 30);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool written = false;
    if (!written) {
        written = true;
        fuzz::putFile("art/font.act", fuzz::sampleFile("art/zyrfont.act"));
        fuzz::putFile("art/zyrfont.raw", fuzz::sampleFile("art/zyrfont.raw"));
        fuzz::putFile("art/zyrfont.act", fuzz::sampleFile("art/zyrfont.act"));
    }
    fuzz::CInput input(data, size);
    if (input.u8() & 1) {
        fuzz::putFile("art/font.txt", input.rest());
        fuzz::runInput([] {
            CBitFont font;
            font.loadDescription("font.txt");
            exercise(font);
        });
        return 0;
    }
    const int width = input.u16(), height = input.u16(), first = input.u8();
    const int background = input.u8();
    if (int64_t(width) * height > MAX_PIXELS) return 0;
    fuzz::putFile("art/font.raw", input.rest());
    fuzz::runInput([&] {
        CBitFont font;
        font.loadChars("font.raw", width, height, first, 255, background);
        font.enableBlending();
        exercise(font);
    });
    return 0;
}

// The sample folder's six font bitmaps, and a description of the medium font.
std::vector<std::string> fuzzSeeds() {
    const struct {
        const char* file;
        int width, height, background;
    } fonts[] = {{"zyrfont.raw", 310, 430, 0},  {"zyrsmall.raw", 248, 344, 0},
                 {"menufont.raw", 250, 575, 0}, {"fnte_pfd.RAW", 148, 236, 0},
                 {"fnte_f.RAW", 148, 236, 255}, {"micro.raw", 148, 236, 0}};
    std::vector<std::string> seeds;
    for (const auto& f : fonts)
        seeds.push_back(fuzz::COutput()
                            .u8(0)
                            .u16(f.width)
                            .u16(f.height)
                            .u8(33)
                            .u8(f.background)
                            .rest(fuzz::sampleFile(std::string("art/") + f.file))
                            .bytes());
    seeds.push_back(fuzz::COutput()
                        .u8(1)
                        .rest("Bitmap\nzyrfont.raw\nSize\n310,430\nRange\n32,255\nBackground\n0\n"
                              "Space\n8\nShadow\n2,1\n")
                        .bytes());
    return seeds;
}
