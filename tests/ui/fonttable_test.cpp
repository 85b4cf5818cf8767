// fonttable_test.cpp - the program's font table: the six fonts loaded with their settings from
// font bitmaps of the table's sizes, the editor font, the OS fonts attached when the message
// table asks for them, release, and the fatal text of a missing font file.
#include "tests/ui/ui_testutil.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "foundation/msgtable.h"
#include "foundation/osfont.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"

namespace {

using testing::HasSubstr;
using uitest::CScreen;

// Checks that the font table loads six bitmap fonts with the right settings and lets go of them
// again. The fixture writes a generated bitmap for each table row before a test, and initFonts
// then fills the global font pointers from those files. The OS font flag has to be set before
// initFonts, which acts on it, and the fixture clears it on both sides of a test. One test
// replaces the generated files with the sample folder's, and the last removes one to reach the
// fatal exit.
struct SFontFile {
    const char* name;
    int width, height, background;
};

// The rows follow the order of the fonts array in the settings test. The fifth, the console font,
// is the only one with background 255, which is why that test treats i == 4 separately.
const SFontFile FILES[] = {
    {"zyrfont.raw", 310, 430, 0},  {"zyrsmall.raw", 248, 344, 0}, {"menufont.raw", 250, 575, 0},
    {"fnte_pfd.RAW", 148, 236, 0}, {"fnte_f.RAW", 148, 236, 255}, {"micro.raw", 148, 236, 0},
};

class FontTableTest : public testing::Test {
protected:
    void SetUp() override {
        for (const SFontFile& f : FILES) {
            // The ink is the opposite end of the grey range from the background, 0 on 255 and 255
            // on 0, so that the glyphs differ from it in both kinds of file.
            const uitest::STestFont font =
                uitest::makeMarkerFont(f.width, f.height, 33, 255, f.background, 1,
                                       f.background ? 0 : 255, -1, uitest::greyPalette());
            ASSERT_FALSE(font.pixels.empty()) << f.name;
            uitest::writeFont(f.name, font);
        }
        gOsFontFlag = 0;
    }
    void TearDown() override {
        // Runs also after tests that have already released the fonts, so a second release must do
        // nothing.
        releaseFonts();
        gOsFontFlag = 0;
    }
};

TEST_F(FontTableTest, SixFontsWithTheirSettings) {
    CScreen screen(16, 16, 32);
    initFonts();
    CBitFont* const fonts[] = {gMediumFont, gTinyFont,    gThemeFont,
                               gDebugFont,  gConsoleFont, gMicroFont};
    // This array and the two after it run parallel to fonts: index 1, the tiny font, has space
    // width 5, shadow 2 and offset 2.
    const int spaces[] = {8, 5, 8, 4, 4, 4};
    const int shadows[] = {2, 2, 2, 1, 1, 1};
    const int offsets[] = {3, 2, 3, 3, 3, 1};
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(fonts[i], nullptr) << i;
        EXPECT_EQ(fonts[i]->glyphWidth[' '], spaces[i]) << i;
        EXPECT_EQ(fonts[i]->shadowX, shadows[i]) << i;
        EXPECT_EQ(fonts[i]->shadowY, 1) << i;
        EXPECT_EQ(fonts[i]->partialClip, 1) << i;
        EXPECT_EQ(fonts[i]->getCharYOffset('A'), offsets[i]) << i;
        EXPECT_EQ(fonts[i]->blend, i == 4 ? 0 : 1) << i;
        EXPECT_EQ(fonts[i]->background, i == 4 ? 255 : 0) << i;
        EXPECT_EQ(fonts[i]->useOSFont, 0) << i;
        EXPECT_NE(fonts[i]->glyphPixels['X'], nullptr) << i;
    }
    // The name is kept in capitals, although the file is called zyrfont.raw.
    EXPECT_STREQ(gMediumFont->bitmapName[0], "ZYRFONT.RAW");
    // Offsets are held per character, not per font: in the medium font 'A' has 3 and character 200
    // has 1.
    EXPECT_EQ(gMediumFont->getCharYOffset(200), 1);
    EXPECT_EQ(gThemeFont->getCharYOffset(200), 0);
    EXPECT_EQ(gThemeFont->getCharYOffset(230), 1);
    // The editor font is a second pointer to the debug font and not a seventh object, so the
    // release has to clear both pointers but free the font once.
    EXPECT_EQ(gEdFont, gDebugFont);

    releaseFonts();
    EXPECT_EQ(gMediumFont, nullptr);
    EXPECT_EQ(gMicroFont, nullptr);
    EXPECT_EQ(gEdFont, nullptr);
    releaseFonts();   // twice is harmless
}

TEST_F(FontTableTest, OsFontsAreAttachedWhenTheMessageTableAsks) {
    CScreen screen(16, 16, 32);
    gOsFontFlag = 1;
    initFonts();
    EXPECT_NE(gMediumOSFont, nullptr);
    EXPECT_EQ(gMediumFont->osFont, gMediumOSFont);
    EXPECT_EQ(gMediumFont->useOSFont, 1);
    EXPECT_EQ(gThemeFont->osFont, gThemeOSFont);
    EXPECT_EQ(gTinyFont->osFont, gTinyOSFont);
    EXPECT_EQ(gDebugFont->osFont, gDebugOSFont);
    // The flag does not reach these two: the console and micro fonts stay with their bitmaps.
    EXPECT_EQ(gConsoleFont->useOSFont, 0);
    EXPECT_EQ(gMicroFont->useOSFont, 0);
    releaseFonts();
    EXPECT_EQ(gMediumOSFont, nullptr);
    EXPECT_EQ(gDebugOSFont, nullptr);
}

TEST_F(FontTableTest, TheSampleFolderFontsLoad) {
    namespace fs = std::filesystem;
    const fs::path sampleArt = fs::path(GRIM_TEST_SAMPLE) / "art";
    // The sample folder is a separate build product, so its absence skips the test and does not
    // fail it.
    if (!fs::exists(sampleArt / "zyrfont.raw")) GTEST_SKIP() << "the sample folder is not built";
    for (const SFontFile& f : FILES) {
        std::string act = std::string(f.name);
        // Swaps the extension to get the palette's name: fnte_f.RAW gives fnte_f.act. Bitmap and
        // palette are copied together, over the generated files that SetUp wrote.
        act = act.substr(0, act.rfind('.')) + ".act";
        for (const std::string& name : {std::string(f.name), act})
            fs::copy_file(sampleArt / name, testhome::hostFile("art/" + name),
                          fs::copy_options::overwrite_existing);
    }
    CScreen screen(16, 16, 32);
    initFonts();
    for (CBitFont* font :
         {gMediumFont, gTinyFont, gThemeFont, gDebugFont, gConsoleFont, gMicroFont}) {
        ASSERT_NE(font, nullptr);
        EXPECT_NE(font->glyphPixels['X'], nullptr) << font->bitmapName[0];
        EXPECT_GT(font->getCharBottom('X'), 0) << font->bitmapName[0];
        EXPECT_GT(font->getTextWidth("Press any key to continue..."), 0) << font->bitmapName[0];
    }
}

TEST_F(FontTableTest, AMissingFontFileStops) {
    std::remove(testhome::hostFile("art/menufont.raw").c_str());
    // The statement runs in a child process, so the fonts loaded before the exit never reach this
    // one. A file that is missing is reported with the text for a wrong size.
    EXPECT_EXIT(
        {
            CScreen screen(16, 16, 32);
            initFonts();
        },
        testing::ExitedWithCode(1), HasSubstr("Invalid font file size (menufont.raw)."));
}

} // namespace
