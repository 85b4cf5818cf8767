// texturelist_test.cpp - texture lists: the .tex file read and written, binding by id, the
// selection operations and their fatal reports, the master list built from the art folder, and
// the texture browser driven through the key-down table, with golden images of its two views.
#include "tests/scene/scenerig.h"
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/winproc.h"
#include "scene/texturelist.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

using testing::ExitedWithCode;
using testing::HasSubstr;

// The caller owns the list. In newList()->load(...) the temporary lives until the end of the full
// expression, so the call can finish without a named variable.
std::unique_ptr<CTextureList> newList() { return std::make_unique<CTextureList>(); }

// A 64 x 64 texture of art\<name>.raw with a palette of its own: diagonal bands of `hue`.
void writeTexture(const std::string& name, int hue) {
    // Bands are 8 steps of x + 2y wide and 16 palette entries apart. At the far corner (63 + 126)
    // / 8 = 23 gives 368, which the byte cast wraps to 112. The first 8 columns sit 8 entries
    // higher, which marks the left edge of the texture in the golden images.
    std::vector<uint8_t> pixels(64 * 64), palette(768);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels[size_t(y) * 64 + size_t(x)] = uint8_t(((x + 2 * y) / 8) * 16 + (x < 8 ? 8 : 0));
    // Red and blue are the same ramps for every texture, so only the green channel, stepped by hue
    // and wrapped at 256, tells two textures apart.
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t((i * hue) & 255);
        palette[size_t(i) * 3 + 2] = uint8_t(255 - i);
    }
    testhome::writeFile("art/" + name + ".raw", pixels);
    testhome::writeFile("art/" + name + ".act", palette);
}

class TextureListFile : public testing::Test {
protected:
    // Each test begins without files, so a .tex file left by one test cannot satisfy a load in
    // another.
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

TEST_F(TextureListFile, ReadsNamesAndValuesWithAnyLineEnd) {
    // All four texts must load as the same three entries. The last one also has blanks around the
    // count, a blank line between entries and a letter after a number: "-2x" reads as -2, while
    // "x3" in FatalReports, with no leading digit, stops the load.
    struct {
        const char* what;
        const char* text;
    } const cases[] = {
        {"LF", "3\nStone01,3\nGrass\nMUD,-2\n"},
        {"CRLF", "3\r\nStone01,3\r\nGrass\r\nMUD,-2\r\n"},
        {"no final newline", "3\nStone01,3\nGrass\nMUD,-2"},
        {"blanks at the line ends", "  3  \nStone01,3 \t\n\t Grass\n\nMUD,-2x\n"},
    };
    for (const auto& c : cases) {
        testhome::writeFile("data/x.tex", std::string(c.text));
        auto list = newList();
        list->load("x.gnd");
        ASSERT_EQ(list->count, 3) << c.what;
        // The names come back in lower case whatever the file holds, and a line without a comma
        // gets the value 0.
        const char* names[] = {"stone01", "grass", "mud"};
        const int32_t values[] = {3, 0, -2};
        for (int i = 0; i < 3; ++i) {
            EXPECT_STREQ(list->entries[i].name, names[i]) << c.what;
            EXPECT_EQ(list->entries[i].type, TEXTURE_REF_TYPE) << c.what;
            EXPECT_EQ(list->entries[i].hint, 0) << c.what;
            EXPECT_EQ(list->values[i], values[i]) << c.what;
        }
        EXPECT_STREQ(list->entries[3].name, "") << c.what;
    }
}

TEST_F(TextureListFile, TheExtensionFromTheFirstDotBecomesTex) {
    // Only level.tex exists. Cutting the name at its last dot would look for level.part.tex and
    // stop with the bad filename report.
    testhome::writeFile("data/level.tex", std::string("1\nrock,7\n"));
    auto list = newList();
    list->load("level.part.gnd");
    EXPECT_EQ(list->count, 1);
    EXPECT_STREQ(list->entries[0].name, "rock");
    EXPECT_EQ(list->values[0], 7);
}

TEST_F(TextureListFile, SaveThenLoadGivesTheSameEntries) {
    // The last line sits on two limits at once: a name of 15 characters, the longest that load
    // accepts, and the largest 32-bit signed value.
    testhome::writeFile("data/x.tex",
                        std::string("4\nStone01,3\nGrass\nmud,-2\nA23456789012345,2147483647\n"));
    auto list = newList();
    list->load("x.gnd");
    list->entries[1].hint = 77; // a slot hint is not part of the file
    list->save("y.gnd");
    // Saving writes a value for every entry, so "Grass", which had none in the source file, comes
    // out as "grass,0".
    EXPECT_EQ(testhome::readFile("data/y.tex"),
              "4\nstone01,3\ngrass,0\nmud,-2\na23456789012345,2147483647\n");
    // No temporary file may stay beside the saved one.
    EXPECT_FALSE(testhome::exists("data/y.tex.tmp"));
    auto again = newList();
    // Whatever follows the dot is replaced by tex, so this opens the y.tex saved above.
    again->load("y.whatever");
    ASSERT_EQ(again->count, list->count);
    for (int i = 0; i < list->count; ++i) {
        EXPECT_STREQ(again->entries[i].name, list->entries[i].name);
        EXPECT_EQ(again->values[i], list->values[i]);
    }
}

TEST_F(TextureListFile, SaveMakesTheDataFolderWhenMissing) {
    // Nothing has been written in this test, so save has to create the data folder itself before
    // it can write the file.
    auto list = newList();
    list->addTextureSelection("sand");
    list->save("new.gnd");
    EXPECT_EQ(testhome::readFile("data/new.tex"), "1\nsand,0\n");
}

TEST_F(TextureListFile, AShortFileLeavesTheEntriesItDidNotReach) {
    testhome::writeFile("data/full.tex", std::string("4\na,1\nb,2\nc,3\nd,4\n"));
    testhome::writeFile("data/short.tex", std::string("4\nx,9\ny\n"));
    auto list = newList();
    list->load("full.gnd");
    // The second load goes into a list that is already filled. The count comes from the header
    // (4), not from the two lines present. Entry 1 is reached but has no number, so its old value
    // 2 becomes 0, while entries 2 and 3 keep c,3 and d,4.
    list->load("short.gnd");
    EXPECT_EQ(list->count, 4);
    const char* names[] = {"x", "y", "c", "d"};
    const int32_t values[] = {9, 0, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(list->entries[i].name, names[i]) << i;
        EXPECT_EQ(list->values[i], values[i]) << i;
    }
    // A new list has empty names and values 0 where the file ends early.
    auto fresh = newList();
    fresh->load("short.gnd");
    EXPECT_EQ(fresh->count, 4);
    EXPECT_STREQ(fresh->entries[2].name, "");
    EXPECT_STREQ(fresh->entries[3].name, "");
    EXPECT_EQ(fresh->values[3], 0);
}

TEST_F(TextureListFile, ValuesOfEntriesPastTheCountBecomeZero) {
    testhome::writeFile("data/big.tex", std::string("3\na,1\nb,2\nc,3\n"));
    testhome::writeFile("data/small.tex", std::string("1\nz,5\n"));
    auto list = newList();
    list->load("big.gnd");
    list->load("small.gnd");
    EXPECT_EQ(list->count, 1);
    // The count falls from 3 to 1, and the values 2 and 3 of the dropped entries must not survive
    // to be picked up by entries added later.
    EXPECT_EQ(list->values[1], 0);
    EXPECT_EQ(list->values[2], 0);
    EXPECT_STREQ(list->entries[1].name, "b"); // names past the count are left
}

TEST_F(TextureListFile, FatalReports) {
    // The accepted counts are 0..1000, so 1001 is the first one refused at the top and -1 the
    // first below.
    testhome::writeFile("data/c1001.tex", std::string("1001\n"));
    testhome::writeFile("data/cneg.tex", std::string("-1\n"));
    testhome::writeFile("data/nocount.tex", std::string("grass\n"));
    testhome::writeFile("data/empty.tex", std::string(""));
    // This name has 16 characters, one over the limit, and it stands in entry 1 so that the report
    // has to name the right entry.
    testhome::writeFile("data/long.tex", std::string("2\nok\nA234567890123456,1\n"));
    // What a list holding "stone 1.raw" or "a,b" would have saved, and two entries on a line.
    testhome::writeFile("data/split.tex", std::string("2\nstone 1.raw,3\ngrass,4\n"));
    testhome::writeFile("data/comma.tex", std::string("2\na,b,0\ngrass,4\n"));
    // The count must stand alone on its line; entries following it on the same line make the whole
    // file unreadable.
    testhome::writeFile("data/words.tex", std::string("2 stone,3 grass,4\n"));
    testhome::writeFile("data/noval.tex", std::string("1\nstone,x3\n"));
    struct {
        const char* name;
        const char* message;
    } const cases[] = {
        {"noextension", "CTextureList::load - No extension found"},
        {"missing.gnd", "CTextureList::load - Bad filename!"},
        {"..\\x.gnd", "CTextureList::load - Bad filename!"},
        {"c1001.gnd", "data\\c1001.tex: entry count 1001 is outside 0..1000"},
        {"c1001.gnd", "CTextureList::load - Bad texture list data\\c1001.tex"},
        {"cneg.gnd", "entry count -1 is outside"},
        {"nocount.gnd", "does not begin with the entry count"},
        {"empty.gnd", "CTextureList::load - Bad texture list data\\empty.tex"},
        {"long.gnd", "entry 1: the name \"A234567890123456\" is longer than 15 characters"},
        {"split.gnd", "data\\split.tex: entry 0: the line \"stone 1.raw,3\" holds more than one "
                      "word"},
        {"split.gnd", "CTextureList::load - Bad texture list data\\split.tex"},
        {"comma.gnd", "data\\comma.tex: entry 0: the line \"a,b,0\" is not a name and a number"},
        {"words.gnd", "data\\words.tex: the file does not begin with the entry count"},
        {"noval.gnd", "entry 0: the line \"stone,x3\" is not a name and a number"},
    };
    // EXPECT_EXIT runs each load in a child process and matches the text against its stderr, so
    // the exit ends only the child. A file listed twice is checked for two messages of the same
    // failure: the detail and the closing report.
    for (const auto& c : cases) {
        EXPECT_EXIT(newList()->load(c.name), ExitedWithCode(1), HasSubstr(c.message)) << c.name;
    }
    EXPECT_EXIT(newList()->save("noextension"), ExitedWithCode(1),
                HasSubstr("CTextureList::save - No extension found"));
    // A name with a folder in it is refused, as load refuses "..\x.gnd"; lists are read and
    // written directly in the data folder.
    EXPECT_EXIT(newList()->save("sub\\x.gnd"), ExitedWithCode(1),
                HasSubstr("CTextureList::save - Bad filename!"));
}

TEST_F(TextureListFile, BindingByIdSelectsTheEntryOrNothing) {
    // Binding goes through the global texture cache, so the cache has to exist before the first
    // bind and is freed at the end of the test.
    rastertest::resetRasterState();
    allocTextureCache();
    writeTexture("first", 3);
    writeTexture("second", 5);
    auto list = newList();
    list->addTextureSelection("first.raw");
    list->addTextureSelection("second.raw");
    list->bindTextureId(0x7001); // the low 12 bits: entry 1
    ASSERT_GE(gCurrentTextureSlot, 0);
    EXPECT_STREQ(gTextureCache->names[gCurrentTextureSlot], "second.raw");
    // Binding stores the cache slot in the entry's hint, which is why the hint changes at run time
    // and is not saved.
    EXPECT_EQ(list->entries[1].hint, gCurrentTextureSlot);
    // Kept to show below that the two textures occupy different slots.
    const int32_t slot = gCurrentTextureSlot;
    list->bindTextureId(2);      // not below the count: nothing
    list->bindTextureId(0x1000); // entry 0
    EXPECT_STREQ(gTextureCache->names[gCurrentTextureSlot], "first.raw");
    // With two entries, id 2 is the first one out of range. The binding made just before has to
    // stay current; the call neither clears it nor stops the program.
    list->bindTextureId(2);
    EXPECT_STREQ(gTextureCache->names[gCurrentTextureSlot], "first.raw");
    EXPECT_NE(slot, gCurrentTextureSlot);

    // The entries still carry hints from before the flush, so selectAll must bring both textures
    // in again by name.
    flushTextureCache();
    list->selectAll();
    EXPECT_GE(gTextureCache->find(-1, "first.raw"), 0);
    EXPECT_GE(gTextureCache->find(-1, "second.raw"), 0);
    freeTextureCache();
}

// ---------------------------------------------------------------------------------------------
// Selections
// ---------------------------------------------------------------------------------------------

TEST(TextureListSelection, AddFindsOrAppends) {
    // The result is the entry's index whether it was found or appended, so callers need not tell
    // the two cases apart.
    auto list = newList();
    EXPECT_EQ(list->addTextureSelection("grass.raw"), 0);
    EXPECT_EQ(list->addTextureSelection("rock.raw"), 1);
    EXPECT_EQ(list->addTextureSelection("grass.raw"), 0);
    EXPECT_EQ(list->addTextureSelection("Grass.raw"), 2); // exact, case-sensitive
    EXPECT_EQ(list->count, 3);

    // The master names are filled in by hand, so this test needs neither the art folder nor a
    // toolkit window.
    std::strcpy(list->masterNames[0], "aaa.raw");
    std::strcpy(list->masterNames[1], "rock.raw");
    std::strcpy(list->masterNames[2], "zzz.raw");
    list->masterCount = 3;
    list->setMasterTextureSelection("zzz.raw");
    EXPECT_EQ(list->masterSelection, 2);
    // The result is an index into the list's own entries, not into the master list: zzz.raw is
    // master name 2 but becomes entry 3.
    EXPECT_EQ(list->addMasterSelection(), 3);
    // The upper bits of the id are dropped as in bindTextureId, so 0x7001 selects master name 1,
    // rock.raw, which is already entry 1.
    list->setMasterIndex(0x7001);
    EXPECT_EQ(list->masterSelection, 1);
    EXPECT_EQ(list->addMasterSelection(), 1);
    EXPECT_EQ(list->addTextureSelection(), 1);
    // Three names added directly plus zzz.raw; rock.raw was found both times and added nothing.
    EXPECT_EQ(list->count, 4);
}

TEST(TextureListSelection, FatalReports) {
    // The lambda fills the list inside the child process. A name already present is looked up
    // before the limit is applied, so a full list of 1000 still answers for t999 and stops only at
    // a new name.
    auto full = [] {
        auto list = newList();
        for (int i = 0; i < 1000; ++i)
            EXPECT_EQ(list->addTextureSelection(("t" + std::to_string(i)).c_str()), i);
        EXPECT_EQ(list->addTextureSelection("t999"), 999); // present: no new entry
        list->addTextureSelection("one.too.many");
    };
    EXPECT_EXIT(full(), ExitedWithCode(1),
                HasSubstr("CTextureList::addTextureSelection - Too many textures!"));
    // At 16 characters this is one over the limit that load applies to names in a file.
    EXPECT_EXIT(newList()->addTextureSelection("a234567890123456"), ExitedWithCode(1),
                HasSubstr("Texture name too long : a234567890123456"));
    // Names the file would split are refused where they enter.
    for (const char* name : {"stone 1.raw", "a,b", "tab\there"})
        EXPECT_EXIT(
            newList()->addTextureSelection(name), ExitedWithCode(1),
            HasSubstr(std::string("CTextureList::addTextureSelection - Bad texture name : ") +
                      name));
    EXPECT_EXIT(newList()->setMasterTextureSelection("nowhere.raw"), ExitedWithCode(1),
                HasSubstr("CTextureList::setMasterTextureSelection - Texture nowhere.raw not "
                          "found!"));
}

// ---------------------------------------------------------------------------------------------
// The master list (shown in a toolkit window while it is built)
// ---------------------------------------------------------------------------------------------

class MasterList : public edtest::CToolkitTest {};

TEST_F(MasterList, ListsTexturesOfTheTwoSizesInLowerCaseSorted) {
    std::filesystem::remove_all(testhome::hostFile("art")); // the font is loaded already
    // Accepted sizes are 64 x 64 = 4096 and 256 x 256 = 65536 bytes; 4095, 65537 and 1024 are left
    // out. So are the .act file, the names with a space or a comma, and a234567890123.raw, whose
    // 17 characters exceed the limit of 15, which a2345678901.raw just meets.
    const struct {
        const char* name;
        size_t size;
    } files[] = {
        {"ABC.RAW", 4096},    {"short.raw", 4095},         {"Zed.raw", 65536},
        {"mid.raw", 4096},    {"big.raw", 65537},          {"tiny.raw", 1024},
        {"_under.raw", 4096}, {"a234567890123.raw", 4096}, {"a2345678901.raw", 4096},
        {"other.act", 4096},  {"stone 1.raw", 4096},       {"a,b.raw", 4096},
    };
    for (const auto& f : files)
        testhome::writeFile(std::string("art/") + f.name, std::string(f.size, 'x'));
    auto list = newList();
    const uint32_t frames = plat::frameCount();
    list->buildMasterList();
    EXPECT_GT(plat::frameCount(), frames); // the window was shown
    EXPECT_EQ(gEdToolsState.windowCount, 0);
    // The order is by byte value after lowering the case: an underscore sorts before the letters,
    // and "a2" before "ab". Sorted before lowering, ABC.RAW would come first.
    const std::vector<std::string> expected = {"_under.raw", "a2345678901.raw", "abc.raw",
                                               "mid.raw", "zed.raw"};
    ASSERT_EQ(list->masterCount, int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list->masterNames[i], expected[i]);

    // The moved selection and the extra file would both show a second build: the selection would
    // be reset or the count would grow to 6.
    list->masterSelection = 3;
    testhome::writeFile("art/new.raw", std::string(4096, 'x'));
    list->buildMasterList(); // once per list
    EXPECT_EQ(list->masterCount, int(expected.size()));
    EXPECT_EQ(list->masterSelection, 3);
}

TEST_F(MasterList, ManyNamesAndTheFatalReports) {
    std::filesystem::remove_all(testhome::hostFile("art")); // the font is loaded already
    EXPECT_EXIT(newList()->buildMasterList(), ExitedWithCode(1),
                HasSubstr("Unable to build list of *.raw files!"));
    // Numbering from 100 keeps every name at three digits, so the sorted order is the numeric one
    // and index 64 is t164.raw.
    for (int i = 0; i < 70; ++i)
        testhome::writeFile("art/t" + std::to_string(100 + i) + ".raw", std::string(4096, 'x'));
    auto list = newList();
    const uint32_t frames = plat::frameCount();
    list->buildMasterList();
    EXPECT_GE(plat::frameCount() - frames, 3u); // "[%4d] %s" at names 0, 32 and 64
    // The status text is refreshed at every 32nd name, so with 70 names the last message left
    // standing is the one for index 64, not 69.
    EXPECT_STREQ(gEdToolsState.messages[eEdWindowStatus], "[  64] t164.raw");
    EXPECT_EQ(list->masterCount, 70);
    EXPECT_STREQ(list->masterNames[69], "t169.raw");
}

// ---------------------------------------------------------------------------------------------
// The browser
// ---------------------------------------------------------------------------------------------

class TextureBrowser : public testing::Test {
protected:
    // The key table and the browser state are globals, so both are reset here before each test.
    // The textures are real files because browse draws them; the master names are set directly
    // instead of being built from the folder.
    void SetUp() override {
        resetWindowProcState();
        gTextureBrowser = STextureBrowser{};
        list = newList();
        for (int i = 0; i < 12; ++i) {
            const std::string name = "tex" + std::to_string(10 + i);
            writeTexture(name, i * 2 + 1);
            copyString(list->masterNames[i], MASTER_NAME_SIZE, (name + ".raw").c_str());
        }
        list->masterCount = 12;
    }
    void TearDown() override { gTextureBrowser = STextureBrowser{}; }

    // Holds the keys for one browser step, then lets them go.
    void step(const std::vector<int>& keys) {
        // browse clears the keys it acts on but leaves a held Control down, so every key is
        // released afterwards and cannot leak into the next step.
        for (int k : keys) gKeyDown[k] = 1;
        list->browse();
        for (int k : keys) gKeyDown[k] = 0;
    }

    // Members are built before SetUp runs and destroyed in reverse order, so the screen's texture
    // cache exists before the first browse and outlives the list.
    scenerig::CScreen screen{280, 210, 32};
    std::unique_ptr<CTextureList> list;
};

TEST_F(TextureBrowser, ControlZTogglesZSwitchesTheView) {
    // The keys are set by hand here because step() would release them before the checks could see
    // which ones browse had taken.
    gKeyDown[29] = 1;
    gKeyDown[44] = 1;
    list->browse();
    EXPECT_EQ(gTextureBrowser.on, 1);
    EXPECT_EQ(gKeyDown[44], 0); // Z is taken, Control is left
    EXPECT_EQ(gKeyDown[29], 1);
    EXPECT_EQ(gTextureBrowser.fullView, 0);
    // With Control still down the next Z would switch the browser off instead of changing the
    // view.
    gKeyDown[29] = 0;
    step({44});
    EXPECT_EQ(gTextureBrowser.fullView, 1);
    step({44});
    EXPECT_EQ(gTextureBrowser.fullView, 0);
    step({29, 44});
    EXPECT_EQ(gTextureBrowser.on, 0);
    step({44}); // while off, Z does nothing
    EXPECT_EQ(gTextureBrowser.fullView, 0);
    EXPECT_EQ(windowStackDepth(), 0);
}

TEST_F(TextureBrowser, BracketsStepAndWrap) {
    step({27}); // off: nothing moves
    EXPECT_EQ(list->masterSelection, 0);
    step({29, 44});
    // Each step starts from the selection the one before left. With 42 held the step is 10 instead
    // of 1. Passing an end goes to the opposite end, not round by the remainder: with 12 names, 1
    // - 10 = -9 selects 11 rather than 3, and 11 + 10 = 21 selects 0 rather than 9.
    struct {
        std::vector<int> keys;
        int32_t selection;
    } const steps[] = {
        {{27}, 1},      {{27, 42}, 11}, {{27}, 0},  {{26}, 11}, {{26, 42}, 1},
        {{26, 42}, 11}, {{27, 42}, 0},  {{26}, 11}, {{27}, 0},
    };
    for (const auto& s : steps) {
        step(s.keys);
        EXPECT_EQ(list->masterSelection, s.selection);
        EXPECT_EQ(gKeyDown[27] | gKeyDown[26], 0);
    }
}

TEST_F(TextureBrowser, AnEmptyMasterListDrawsNothing) {
    // With no names there is no last entry to wrap back to, so a backward step has to leave the
    // selection at 0 and not at -1.
    list->masterCount = 0;
    step({29, 44});
    step({26});
    EXPECT_EQ(list->masterSelection, 0);
    EXPECT_EQ(screen.countNonZero(), 0);
}

TEST_F(TextureBrowser, GoldenCornerAndFullViews) {
    step({29, 44}); // on, in the corner view
    step({27});     // draws tex10, then steps to tex11
    // A step draws the old selection before it moves, so the frame is wiped to keep tex10 out of
    // the golden image.
    std::fill(screen.pixels().begin(), screen.pixels().end(), uint8_t(0));
    list->browse(); // tex11 in the corner
    list->drawBrowserLabel();
    golden::expectImage("scene/texbrowser_corner", 280, 210, screen.rgb());
    EXPECT_EQ(windowStackDepth(), 0);

    std::fill(screen.pixels().begin(), screen.pixels().end(), uint8_t(0));
    // The view key takes effect before the drawing and the bracket after it, so this frame holds
    // tex11 and is wiped too; the golden image of the full view shows tex10.
    step({44, 26}); // the full view of tex11, then back to tex10
    std::fill(screen.pixels().begin(), screen.pixels().end(), uint8_t(0));
    list->browse();
    list->drawBrowserLabel();
    golden::expectImage("scene/texbrowser_full", 280, 210, screen.rgb());
    // Browsing and labelling must leave the ambient light at 0xFFFF for whatever is drawn next.
    EXPECT_EQ(getAmbientLight(), 0xFFFF);
}

} // namespace
